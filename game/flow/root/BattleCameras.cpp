/*
 * Frames the fighters during a battle and puts the battle's views on the scene camera stack when
 * it is set up. At each update FighterFramingView hands its settings to FighterFramingCamera,
 * which reads the scene through IFighterViewSource; Place then turns the result into a camera
 * pose. The computed height and distance are kept in the view and are the starting values of the
 * next update. BattleCameraPresentation wraps the presentation that was current, calls it first
 * and then adds its own camera work; InstallBattleCameras puts that wrapper in place.
 */
#include "game/flow/root/BattleCameras.h"

#include <cstdio>
#include <memory>
#include <vector>

#include <algorithm>
#include <exception>

#include "engine-api/Object.h"
#include "engine-api/Quaternion.h"
#include "engine-api/Transform.h"
#include "game/effects/SceneCameraManager.h"
#include "game/flow/GameDebug.h"
#include "game/flow/battle/BattleSession.h"
#include "game/flow/root/GameRoot.h"
#include "game/scene/SceneQuery.h"
#include "game/simulation/kernel/Fixed.h"
#include "game/simulation/kernel/FixedVector.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitCompanions.h"
#include "game/simulation/units/UnitRegistry.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{
// A pointer can be non-null while the engine object behind it is already destroyed, so the
// engine's own test follows the null check. The cast is there because that test takes a non-const
// pointer.
bool Alive(const ZazavEngine::Object* o)
{
    return o != nullptr && ZazavEngine::Object::op_Implicit(const_cast<ZazavEngine::Object*>(o));
}

GameRoot* LiveRoot()
{
    GameRoot* root = GameRoot::GetRoster();
    return Alive(root) ? root : nullptr;
}
} // namespace

bool SceneFighterViewSource::HasRegistry()
{
    return UnitRegistry::InstanceIfExists() != nullptr;
}

// Empty if there is no registry, no active unit for the team, or the unit is destroyed. Without a
// motor, bodyRadius keeps its default.
std::optional<FighterFrame> SceneFighterViewSource::ActiveFighter(int team)
{
    UnitRegistry* registry = UnitRegistry::InstanceIfExists();
    Unit* unit = registry != nullptr ? registry->GetActiveUnit(team) : nullptr;
    if (!Alive(unit))
        return std::nullopt;
    FighterFrame f;
    f.position = unit->get_transform()->get_position();
    // The scale and radius are the simulation's fixed-point values, turned into floats for the
    // view and never written back; the position comes from the transform.
    const FixedVector3 s = unit->GetScale();
    f.shape = ZazavEngine::Vector3{Fixed::ToFloat(s.x), Fixed::ToFloat(s.y), Fixed::ToFloat(s.z)};
    if (UnitMotor* motor = unit->GetMotor())
        f.bodyRadius = Fixed::ToFloat(motor->GetRadius());
    // The child the framing needs: the fighter's view child.
    f.hasChild = Alive(unit->GetAnchor());
    return f;
}

bool SceneFighterViewSource::HasGameRoot()
{
    return LiveRoot() != nullptr;
}

std::optional<ZazavEngine::Vector3> SceneFighterViewSource::RosterPosition(int slot)
{
    GameRoot* root = LiveRoot();
    Unit* unit = root != nullptr ? root->GetRosterUnit(slot) : nullptr;
    if (!Alive(unit))
        return std::nullopt;
    return unit->get_transform()->get_position();
}

ZazavEngine::Vector3 SceneFighterViewSource::HorizontalAxis()
{
    return SceneQuery::GetDirectionFromAngle();
}

// Without a live root the bounds lie so far out that ordinary positions stay inside them.
float SceneFighterViewSource::ArenaLower()
{
    GameRoot* root = LiveRoot();
    return root != nullptr ? root->GetLeftEdge() : -99999.0f;
}

float SceneFighterViewSource::ArenaUpper()
{
    GameRoot* root = LiveRoot();
    return root != nullptr ? root->GetRightEdge() : 99999.0f;
}

// Puts the camera height above and distance behind the look-at point. With axis (1, 0, 0), forward
// is (0, 0, 1), so a look-at of (2, 1, 0), distance 10 and height 3 give (2, 4, -10). The axis
// should be horizontal and of unit length, or the clamp would miss its bound.
ViewPose FighterFramingView::Place(const ZazavEngine::Vector3& lookAt, const ZazavEngine::Vector3& axis,
                                   float distance, float height, bool clamp, float lower, float upper)
{
    using ZazavEngine::Vector3;
    // Across the axis on the ground plane: the axis turned a quarter about up.
    const Vector3 forward{-axis.z, 0.0f, axis.x};
    ViewPose pose;
    pose.lookAt = lookAt;
    pose.position = lookAt + Vector3::get_up() * height - forward * distance;
    if (clamp)
    {
        // Only the part along the axis is limited, so depth and height stay. In the example above,
        // bounds of -1 and 1 move x from 2 to 1. The look-at point is not moved, so a clamped
        // camera turns towards it.
        const float t = Vector3::Dot(axis, pose.position);
        if (t < lower)
            pose.position = pose.position + axis * (lower - t);
        else if (t > upper)
            pose.position = pose.position + axis * (upper - t);
    }
    return pose;
}

// Builds a fresh framing object from the view's settings on each call. If the framing throws, it
// returns false before height, distance or pose are touched, so the next call starts from the last
// good values. The error pointer may be null.
bool FighterFramingView::Frame(IFighterViewSource& source, ViewPose& pose, std::string* error)
{
    FighterFramingCamera framing;
    framing.minimumDistance = minimumDistance;
    framing.maximumHorizontalDistance = maximumHorizontalDistance;
    framing.maximumVerticalDistance = maximumVerticalDistance;
    framing.horizontalMargin = horizontalMargin;
    framing.verticalMargin = verticalMargin;
    framing.horizontalSpreadFactor = horizontalSpreadFactor;
    framing.verticalFactor = verticalFactor;
    framing.verticalExtentScale = verticalExtentScale;
    framing.liftDivisor = liftDivisor;
    framing.height = height;
    // A zero distance would scale the height to nothing for good.
    framing.distance = distance > 0.0f ? distance : 1.0f;
    // Without a live target, the framing object's own default target stays in use.
    if (Alive(target))
        framing.defaultTarget = target->get_position();
    ZazavEngine::Vector3 look{};
    try
    {
        look = framing.ComputeFraming(source);
    }
    catch (const std::exception& e)
    {
        if (error != nullptr)
            *error = e.what();
        return false;
    }
    // Stored only after success, as the starting point of the next call.
    height = framing.height;
    distance = framing.distance;
    // The arena bounds are asked for and applied only while a game root is there.
    const bool clamp = source.HasGameRoot();
    // Added after the framing, so it does not affect the computed distance. Place builds the
    // position from this point, so the look-at point and the camera rise together and the tilt
    // stays the same.
    look.y += lookHeight;
    pose = Place(look, source.HorizontalAxis(), distance, height, clamp, clamp ? source.ArenaLower() : 0.0f,
                 clamp ? source.ArenaUpper() : 0.0f);
    return true;
}

void FighterFramingView::UpdateView()
{
    SceneFighterViewSource source;
    ViewPose pose;
    std::string error;
    if (!Frame(source, pose, &error))
    {
        // The view keeps its last pose; said once.
        if (!warned_)
            GameDebug::LogWarning((std::string(kFramingFailedWarning) + error).c_str());
        warned_ = true;
        return;
    }
    ZazavEngine::Transform* self = get_transform();
    self->set_position(pose.position);
    // The view direction runs from the camera to the look-at point, after any clamping of the
    // position.
    self->set_rotation(ZazavEngine::Quaternion::LookRotation(pose.lookAt - pose.position, ZazavEngine::Vector3::get_up()));
}

void BattleCameraPresentation::ResetCameraViews()
{
    inner_->ResetCameraViews();
    if (SceneCameraManager* manager = SceneCameraManager::get_Instance(); Alive(manager))
        manager->ResetViews();
}

// Prefers the unit in the player's slot. If the index is negative or past the slots, or that unit
// is gone, the first live combatant is taken; null if there is none.
Unit* BattleCameraPresentation::FollowedUnit(BattleSession& session)
{
    const int32_t index = session.playerIndex;
    if (index >= 0 && static_cast<size_t>(index) < session.slots.size() && Alive(session.slots[index]))
        return session.slots[index];
    UnitRegistry* registry = UnitRegistry::InstanceIfExists();
    if (registry == nullptr)
        return nullptr;
    for (Unit* unit : registry->get_Combatants())
        if (Alive(unit))
            return unit;
    return nullptr;
}

// The wrapped presentation runs first, even if no camera manager exists and the rest is skipped.
// The follow view is pushed before the overview, so the overview goes on the stack last. Either
// view may be missing; the warning comes only when both are.
void BattleCameraPresentation::SetUpCameras(BattleSession& session)
{
    inner_->SetUpCameras(session);
    Unit* followed = FollowedUnit(session);
    SceneCameraManager* manager = SceneCameraManager::get_Instance();
    if (!Alive(manager))
        return;
    manager->ResetViews();
    GameRoot* root = GameRoot::GetRoster();
    CameraControl* follow = Alive(root) ? root->GetFollowView() : nullptr;
    CameraControl* overview = Alive(root) ? root->GetOverviewView() : nullptr;
    if (!Alive(follow) && !Alive(overview))
    {
        GameDebug::LogWarning(kNoViewsWarning);
        return;
    }
    if (Alive(follow))
    {
        // Aimed before it goes on the stack: the push takes the view's pose.
        follow->SetTarget(Alive(followed) ? followed->get_transform() : nullptr);
        follow->UpdateView();
        manager->PushView(follow, false);
    }
    if (Alive(overview))
    {
        std::vector<ZazavEngine::Transform*> targets;
        if (UnitRegistry* registry = UnitRegistry::InstanceIfExists(); registry != nullptr)
            for (Unit* unit : registry->get_Units())
                if (Alive(unit))
                    targets.push_back(unit->get_transform());
        // With no live unit, the overview keeps the targets it had.
        if (!targets.empty())
            overview->SetTargets(targets);
        // Updated before the push for the same reason as the follow view; the logged position is
        // the one this update gave.
        overview->UpdateView();
        manager->PushView(overview, false);
        const ZazavEngine::Vector3 at = overview->get_transform()->get_position();
        char line[160];
        // A line longer than the buffer is cut at 159 characters and still terminated.
        std::snprintf(line, sizeof line, "%s(%g, %g, %g)", kOverviewLine, double(at.x), double(at.y), double(at.z));
        GameDebug::Log(line);
    }
}

// The script name is FighterFramingCamera, although the C++ class registered is
// FighterFramingView; the C++ FighterFramingCamera is the calculation that Frame uses. The warned_
// flag is run-time state and is not registered.
void RegisterBattleCameraClasses(script::ImageBuilder& image)
{
    using V = FighterFramingView;
    image.Class<V>("", "FighterFramingCamera")
        .Parent<CameraControl>()
        .Field(ZZ_MEMBER(V, target))
        .Field(ZZ_MEMBER(V, minimumDistance))
        .Field(ZZ_MEMBER(V, maximumHorizontalDistance))
        .Field(ZZ_MEMBER(V, maximumVerticalDistance))
        .Field(ZZ_MEMBER(V, horizontalMargin))
        .Field(ZZ_MEMBER(V, verticalMargin))
        .Field(ZZ_MEMBER(V, horizontalSpreadFactor))
        .Field(ZZ_MEMBER(V, verticalFactor))
        .Field(ZZ_MEMBER(V, verticalExtentScale))
        .Field(ZZ_MEMBER(V, liftDivisor))
        .Field(ZZ_MEMBER(V, height))
        .Field(ZZ_MEMBER(V, distance))
        .Field(ZZ_MEMBER(V, lookHeight));
}

// Calling it again does nothing while the wrapper is the current presentation. Only the outermost
// one is checked, so if another has been put over it, a further wrapper is made around that one.
void InstallBattleCameras()
{
    IBattlePresentation& current = BattleFlowHooks::Presentation();
    if (dynamic_cast<BattleCameraPresentation*>(&current) != nullptr)
        return;
    // Kept for the process, as the presentations they wrap are: a wrapper
    // replaced later may still be wrapped itself.
    static std::vector<std::unique_ptr<BattleCameraPresentation>> made;
    // The vector holds pointers, so its growth does not move the wrappers and the raw pointer
    // handed out stays valid.
    made.push_back(std::make_unique<BattleCameraPresentation>(&current));
    BattleFlowHooks::WrapPresentation(made.back().get(), &current);
}

} // namespace zz::game
