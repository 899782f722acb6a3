/*
 * Turns stored rows, positions and input into values the combat scene can use: clash rows into hit
 * rules, target and camera positions into view placements, pointer and key input into a turntable
 * spin, and keyed text into small records. The camera classes consult the shared
 * SceneCameraManager and leave their own transform alone when there is none. The turntable needs
 * the camera found in Start before a drag can begin; its drag and key paths share one angular
 * velocity, so a released drag coasts on and fades.
 */
#include "game/combat/presentation/CombatSceneUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine-api/Camera.h"
#include "engine-api/Input.h"
#include "engine-api/PlaneRay.h"
#include "engine-api/Quaternion.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "game/data/tables/DataTables.h"
#include "game/effects/SceneCameraManager.h"
#include "game/shared/TextWriter.h"
#include "game/simulation/AreaParams.h"

namespace zz::game
{
namespace
{
bool Alive(ZazavEngine::Object* object)
{
    return ZazavEngine::Object::op_Implicit(object);
}

ZazavEngine::Vector3 Minus(const ZazavEngine::Vector3& a, const ZazavEngine::Vector3& b)
{
    return ZazavEngine::Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}

ZazavEngine::Vector3 Plus(const ZazavEngine::Vector3& a, const ZazavEngine::Vector3& b)
{
    return ZazavEngine::Vector3{a.x + b.x, a.y + b.y, a.z + b.z};
}

float Length(const ZazavEngine::Vector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
} // namespace

// State clash rule.

StateClashRule::StateClashRule(const PairEffectRecord& row)
{
    // The cell's two halves are not symmetrical: param1 is the first side's value, while param2 is
    // the second side's outcome.
    PairEffectCell cell = row.MakeCell();
    firstOutcome = cell.value;
    firstStatKind = cell.amount1;
    firstStatSet = cell.enabled1;
    firstValue = cell.param1;
    firstFlashColour = cell.color1;
    firstFlashSeconds = cell.time1;
    secondOutcome = cell.param2;
    secondStatKind = cell.amount2;
    secondStatSet = cell.enabled2;
    secondFlashColour = cell.color2;
    secondFlashSeconds = cell.time2;
    // The first side's kind wins and the second is the fallback: kinds 3 and 7 give 3, 0 and 7
    // give 7, and 0 and 0 post no event.
    eventArgument = firstStatKind != 0 ? firstStatKind : secondStatKind;
    postEvent = eventArgument != 0;
}

StateClashRule StateClashRule::Neutral()
{
    StateClashRule r;
    r.firstOutcome = 0;
    r.firstValue = 100;
    r.secondOutcome = 1;
    return r;
}

StateClashRule StateClashRule::Blocked()
{
    StateClashRule r;
    r.firstOutcome = 1;
    r.firstValue = 0;
    r.secondOutcome = 1;
    return r;
}

ExchangeRule StateClashRule::ToExchangeRule() const
{
    // First becomes the target and second the attacker. The two StatSet flags are not carried
    // over, and secondStatKind survives only as eventArgument when firstStatKind is 0.
    ExchangeRule e;
    e.targetOutcome = firstOutcome;
    e.variant = firstStatKind;
    e.damagePercent = firstValue;
    e.targetFlashColour = firstFlashColour;
    e.targetFlashSeconds = firstFlashSeconds;
    e.attackerOutcome = secondOutcome;
    e.attackerFlashColour = secondFlashColour;
    e.attackerFlashSeconds = secondFlashSeconds;
    e.eventValue = eventArgument;
    e.postsEvent = postEvent ? 1 : 0;
    return e;
}

// Camera rig.

ZazavEngine::Vector3 CameraOrbitRig::PlaceBetween(const ZazavEngine::Vector3& targetPosition,
                                                  const ZazavEngine::Vector3& cameraPosition, float distance,
                                                  ZazavEngine::Vector3& lookDirection)
{
    ZazavEngine::Vector3 d = Minus(cameraPosition, targetPosition);
    float length = Length(d);
    // For a length near zero the division has no usable result, so the unit vector becomes zero
    // and the rig lands on the target itself.
    ZazavEngine::Vector3 unit = length > 1e-5f ? ZazavEngine::Vector3{d.x / length, d.y / length, d.z / length}
                                               : ZazavEngine::Vector3{0, 0, 0};
    // Points from the camera to the target and is not normalised. With the target at the origin,
    // the camera at (0, 0, -40) and distance 20, the look is (0, 0, 40) and the position (0, 0,
    // -20); a distance above 40 would put the rig behind the camera.
    lookDirection = ZazavEngine::Vector3{-d.x, -d.y, -d.z};
    return Plus(targetPosition, ZazavEngine::Vector3{unit.x * distance, unit.y * distance, unit.z * distance});
}

void CameraOrbitRig::Place(ZazavEngine::Transform* targetTransform)
{
    target = targetTransform;
    SceneCameraManager* cameras = SceneCameraManager::get_Instance();
    if (!Alive(target) || cameras == nullptr)
        return;
    ZazavEngine::Vector3 look;
    ZazavEngine::Vector3 position =
        PlaceBetween(target->get_position(), cameras->get_transform()->get_position(), distance, look);
    ZazavEngine::Transform* t = get_transform();
    t->set_position(position);
    t->set_rotation(ZazavEngine::Quaternion::LookRotation(look));
}

void SceneCameraFollower::Sync()
{
    DisableCamera();
    SceneCameraManager* cameras = SceneCameraManager::get_Instance();
    if (cameras == nullptr)
        return;
    ZazavEngine::Transform* from = cameras->get_transform();
    ZazavEngine::Transform* t = get_transform();
    t->set_position(from->get_position());
    t->set_rotation(from->get_rotation());
    SetFieldOfView(cameras->GetFieldOfView());
}

const AreaParams* FocusCamera::GetArea()
{
    // The raw pointer belongs to focusArea, which the next successful FocusOn replaces, so fetch
    // it anew rather than keeping it.
    return focusArea ? focusArea.get() : &AreaParams::get_Default();
}

void FocusCamera::FocusOn(ZazavEngine::Transform* targetTransform)
{
    if (SceneCameraManager::get_Instance() == nullptr || !Alive(targetTransform))
        return;
    ZazavEngine::Vector3 at = targetTransform->get_position();
    ZazavEngine::Vector3 position = Plus(at, positionOffset);
    // The target's position cancels out, leaving lookOffset minus positionOffset. Offsets (0, 1,
    // 0) and (0, 1, -5) give (0, 0, 5), so reach is 5, and nearOffset 2 with farOffset 10 puts the
    // fog from 7 to 15.
    ZazavEngine::Vector3 direction = Minus(Plus(at, lookOffset), position);
    ZazavEngine::Transform* t = get_transform();
    t->set_position(position);
    t->set_rotation(ZazavEngine::Quaternion::LookRotation(direction));
    SetFieldOfView(fieldOfView);
    auto area = std::make_shared<AreaParams>();
    area->fogColor = FogColor{areaValue[0], areaValue[1], areaValue[2], areaValue[3]};
    float reach = Length(direction);
    area->fogStart = reach + nearOffset;
    area->fogEnd = reach + farOffset;
    area->fogEnabled = true;
    focusArea = std::move(area);
}

// Turntable.

void ModelTurntable::Start()
{
    SceneCameraManager* cameras = SceneCameraManager::get_Instance();
    camera = cameras != nullptr ? cameras->camera : nullptr;
    if (!Alive(camera))
        camera = GetComponentInParent<ZazavEngine::Camera>();
}

ZazavEngine::Vector3 ModelTurntable::DragPoint()
{
    ZazavEngine::Ray ray = camera->ScreenPointToRay(ZazavEngine::Input::get_mousePosition());
    return camera->get_orthographic() ? ray.m_Origin : ray.m_Direction;
}

void ModelTurntable::SetDragging(bool value)
{
    if (!Alive(camera))
        return;
    dragging = value;
    if (value)
    {
        // Baseline of the drag: Update builds the angles from rotation, not from the transform, so
        // a stale value here would make the model jump.
        lastDragPoint = DragPoint();
        rotation = get_transform()->get_localEulerAngles();
    }
}

void ModelTurntable::Reset()
{
    angularVelocity = ZazavEngine::Vector3{0, 0, 0};
    get_transform()->set_localEulerAngles(ZazavEngine::Vector3{0, 170, 0});
}

void ModelTurntable::StepKeys(bool leftHeld, bool rightHeld, float smoothDeltaTime, ZazavEngine::Vector3& euler)
{
    // keyAcceleration is added per call, not per second, and left wins when both keys are held. At
    // speed 9 a press gives 11, clamped to 10; with a delta of 0.02 the angle moves by 0.2 and
    // damping 0.5 leaves a speed of 9.9.
    if (leftHeld)
        angularVelocity.y = std::clamp(angularVelocity.y + keyAcceleration, -maximumSpeed, maximumSpeed);
    else if (rightHeld)
        angularVelocity.y = std::clamp(angularVelocity.y - keyAcceleration, -maximumSpeed, maximumSpeed);
    if (angularVelocity.y != 0)
    {
        euler = Plus(euler, ZazavEngine::Vector3{angularVelocity.x * smoothDeltaTime, angularVelocity.y * smoothDeltaTime,
                                                 angularVelocity.z * smoothDeltaTime});
        float keep = 1 - damping * smoothDeltaTime;
        angularVelocity = ZazavEngine::Vector3{angularVelocity.x * keep, angularVelocity.y * keep, angularVelocity.z * keep};
    }
}

void ModelTurntable::Update()
{
    float dt = ZazavEngine::Time::get_smoothDeltaTime();
    ZazavEngine::Transform* t = get_transform();
    ZazavEngine::Vector3 euler = t->get_localEulerAngles();
    if (dragging && Alive(camera))
    {
        ZazavEngine::Vector3 p = DragPoint();
        // The clamp keeps asin inside its domain. A z change from 0.95 to 0.90 gives about 2.87
        // degrees at dragFactor 1.
        float a = dragFactor * kRadiansToDegrees * std::asin(std::clamp(lastDragPoint.z - p.z, -1.0f, 1.0f));
        rotation.y += a;
        // The limit applies to this frame's angle, before the division: 2.87 degrees in 0.02 s
        // become about 143 degrees per second, which StepKeys goes on damping after release. A
        // zero delta gives zero speed instead of a division by zero.
        angularVelocity.y = dt > 0 ? std::clamp(a, -maximumSpeed, maximumSpeed) / dt : 0.0f;
        euler = rotation;
        lastDragPoint = p;
        StepKeys(false, false, dt, euler);
    }
    else
        StepKeys(ZazavEngine::Input::GetKeyInt(kLeftArrow), ZazavEngine::Input::GetKeyInt(kRightArrow), dt, euler);
    t->set_localEulerAngles(euler);
}

// Keyed text records.

KeyedTextPair KeyedTextPair::FromText(NullableText text)
{
    KeyedTextPair r;
    KeyValueArchive::Deserialize(text, r);
    return r;
}

void KeyedTextPair::Serialize(KeyValueArchive& archive)
{
    KeyValueArchive::SerializeField(archive, kFirstKey, first);
    KeyValueArchive::SerializeField(archive, kSecondKey, second);
}

KeyedCaption KeyedCaption::FromText(NullableText text)
{
    KeyedCaption r;
    KeyValueArchive::Deserialize(text, r);
    return r;
}

void KeyedCaption::Serialize(KeyValueArchive& archive)
{
    KeyValueArchive::SerializeField(archive, kTitleKey, title);
    KeyValueArchive::SerializeField(archive, kBodyKey, body);
}

KeyedMarker KeyedMarker::FromText(NullableText text)
{
    KeyedMarker r;
    // The record has no fields and its Serialize does nothing, so the result does not depend on
    // the text.
    KeyValueArchive::Deserialize(text, r);
    return r;
}

// Debug line.

void TimedEntryDebug::AppendLine(std::string& text, int32_t depth, float remaining, int32_t value, bool objectGone)
{
    // Written as a negated test so that NaN is skipped too.
    if (!(remaining > 0.0f))
        return;
    char time[32];
    // With 2.5 s left, value 7 and the object gone, the line reads "timed 2.50s value 7 (object
    // gone)" after the indent. snprintf cuts anything beyond 31 characters instead of overrunning
    // the buffer.
    std::snprintf(time, sizeof time, "%.2f", static_cast<double>(remaining));
    text += StringUtil::Indent(depth);
    text += kLabel;
    text += time;
    text += kSeparator;
    text += std::to_string(value);
    if (objectGone)
        text += kGoneMarker;
    text += kEnd;
}

} // namespace zz::game
