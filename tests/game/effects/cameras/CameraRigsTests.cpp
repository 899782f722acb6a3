/*
 * Checks the camera pieces mostly as arithmetic, with a recording set of services answering in
 * place of the scene. The mount tests follow a focus from the ground ray through the rig's chain
 * of children to the delayed scale and pop; the orbit tests step the angle, place the camera and
 * clamp it. Later tests use a real GameRoot and a fake physics binding to show where the clamp's
 * limits and the ground hit come from. The services are global and keep the first one set, so each
 * fixture clears them before installing its own and again afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/effects/cameras/CameraRigs.h"
#include "game/flow/root/GameRoot.h"
#include "game/scene/SceneQuery.h"
#include "game/network/encoding/KernelErrors.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/FakeUnitScene.h"
#include "engine-api/RaycastHit.h"

namespace zz::game
{
namespace
{
using ZazavEngine::Transform;
using ZazavEngine::Vector3;

// Makes distinct, aligned, non-null pointers that serve as identities: Fake(1) is address 16 and
// Fake(50) is 800. They may be compared and passed on but must not be dereferenced.
Transform* Fake(intptr_t n) { return reinterpret_cast<Transform*>(n * 16); }

// Answers from fields the test sets and records what was asked. The defaults describe a 16:9
// screen with no ground, no children and no UI root, so a test states only what differs.
struct RecordingServices : CameraRigServices
{
    std::vector<std::pair<Transform*, Transform*>> children;  // parent, first child
    bool ground = false;
    Vector3 groundHit{0, 0, 0};
    Vector3 rayOrigin{}, rayDirection{};
    float rayLength = 0;
    int32_t rayMask = 0;
    std::vector<std::string> errors;
    std::vector<std::string> lookups;
    std::vector<std::string> existing;
    float aspect = 16.0f / 9.0f;
    float viewValue = 0.75f;
    int gives = 0;

    // Each pair is one link of the hierarchy. A transform without a pair has no child, which is
    // how a test cuts the chain at a chosen depth.
    Transform* FirstChild(Transform* t) override
    {
        for (auto& [parent, child] : children)
            if (parent == t)
                return child;
        return nullptr;
    }
    bool GroundRay(const Vector3& origin, const Vector3& direction, float maxDistance, int32_t mask,
                   Vector3& hit) override
    {
        rayOrigin = origin, rayDirection = direction, rayLength = maxDistance, rayMask = mask;
        // The point is written even when the ray reports no ground, so code that used it without
        // looking at the result would move the rig to the origin and fail the test.
        hit = groundHit;
        return ground;
    }
    int32_t LayerNumber(const char*) override { return 9; }
    void LogError(const std::string& m) override { errors.push_back(m); }
    float GetViewValue() override { return viewValue; }
    void GiveCamera(ZazavEngine::GameObject*, ZazavEngine::Camera*) override { ++gives; }
    ZazavEngine::GameObject* FindObject(const std::string& name) override
    {
        lookups.push_back(name);
        // The pointer is made from the index plus one, so the first name is not mistaken for null,
        // and asking for the same name again gives an equal pointer.
        for (size_t i = 0; i < existing.size(); ++i)
            if (existing[i] == name)
                return reinterpret_cast<ZazavEngine::GameObject*>((i + 1) * 16);
        return nullptr;
    }
    float ScreenAspect() override { return aspect; }
    std::vector<float> scales;
    std::vector<CameraControl*> pops;
    void SetViewScale(float scale) override { scales.push_back(scale); }
    void PopTo(CameraControl* view) override { pops.push_back(view); }
    // Has no camera for any tag and notes which were asked for, so a test can see where the search
    // stopped.
    struct Root : IUiSceneRoot
    {
        std::vector<int32_t> kinds;
        ZazavEngine::Camera* GetTaggedCamera(int32_t kind) override
        {
            kinds.push_back(kind);
            return nullptr;
        }
    } root;
    bool hasRoot = false;
    IUiSceneRoot* GetUiSceneRoot() override { return hasRoot ? &root : nullptr; }
    Transform* OwnTransform(ZazavEngine::Component*) override { return Fake(1); }
    std::string NameOf(ZazavEngine::Component*) override { return "HeroCamera"; }
};

class CameraRigs : public testing::Test
{
protected:
    void SetUp() override
    {
        CameraRigServices::Set(nullptr); // the installer keeps the first
        CameraRigServices::Set(&services);
    }
    void TearDown() override { CameraRigServices::Set(nullptr); }
    RecordingServices services;
};

TEST_F(CameraRigs, RigStaysAtTheTargetWithoutGround)
{
    const Vector3 p{2, 1, -3};
    Vector3 rig = CameraMount::RigPosition(p);
    EXPECT_EQ(rig.x, 2);
    EXPECT_EQ(rig.y, 1);
    EXPECT_EQ(rig.z, -3);
    // The ray starts 20 above the target, 1 + 20 = 21, and points straight down for 100, so it
    // finds ground somewhat above the target as well as below it.
    EXPECT_EQ(services.rayOrigin.y, 21.0f);
    EXPECT_EQ(services.rayDirection.y, -1.0f);
    EXPECT_EQ(services.rayLength, 100.0f);
    EXPECT_EQ(services.rayMask, 1 << 9);

    services.ground = true;
    services.groundHit = {2, -0.5f, -3};
    // With ground under it the rig takes the height of the hit, -0.5, instead of the target's 1.
    EXPECT_EQ(CameraMount::RigPosition(p).y, -0.5f);
}

TEST_F(CameraRigs, MountWithoutRigOrMountPointLogsOneErrorAndMovesNothing)
{
    CameraMount mount;
    EXPECT_FALSE(mount.FocusOn(Fake(50)));
    // The target is remembered even though the focus failed for want of a rig.
    EXPECT_EQ(mount.GetTarget(), Fake(50));
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_NE(services.errors[0].find("HeroCamera"), std::string::npos);

    services.errors.clear();
    // The chain runs from the mount's own transform, Fake(1), to the rig, Fake(2), and its arm,
    // Fake(3), and ends there. The missing step is the mount point, and the error has to say so.
    services.children = {{Fake(1), Fake(2)}, {Fake(2), Fake(3)}};  // the rig's arm has no child
    EXPECT_FALSE(mount.FocusOn(Fake(50)));
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_NE(services.errors[0].find("mount point"), std::string::npos);

    EXPECT_THROW(mount.FocusOn(nullptr), NullReferenceError);
}

// The delay is handed out as a boxed script value, so these tests need the script world that the
// plain CameraRigs fixture does not start.
class CameraMountRoutine : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        CameraRigServices::Set(nullptr); // the image's one: the installer keeps the first
        CameraRigServices::Set(&services);
    }
    void TearDown() override
    {
        CameraRigServices::Set(nullptr);
        GameTestWorld::TearDown();
    }
    RecordingServices services;
};

TEST_F(CameraMountRoutine, FinishFocusWaitsTheDelayThenScalesAndPops)
{
    CameraMount mount;
    mount.ViewScale = 2.5f;
    mount.delayValue = Fixed::FromRaw(150);  // 1.5 s
    script::IEnumerator routine = mount.FinishFocus();
    EXPECT_TRUE(services.scales.empty());  // nothing before the first step
    ASSERT_TRUE(routine.MoveNext());
    script::Object* current = routine.Current();
    ASSERT_NE(current, nullptr);
    // The routine yields the delay in ticks: raw 150 is 1.5 seconds, and 1.5 * 60 = 90. The second
    // step then does the scaling and the pop and ends the routine.
    EXPECT_EQ(*static_cast<int32_t*>(script::Unbox(current)), 90);
    EXPECT_TRUE(services.pops.empty());
    EXPECT_FALSE(routine.MoveNext());
    EXPECT_EQ(services.scales, std::vector<float>{2.5f});
    EXPECT_EQ(services.pops, std::vector<CameraControl*>{&mount});
}

TEST(OrbitCamera, StepAngleStopsAtTheTarget)
{
    float a = 6.2f;
    // The step is 1.5 turns per second, about 9.42 here, while only about 0.083 is left to the
    // full turn. It lands exactly on the target and does not overshoot.
    OrbitCamera::StepAngle(a, OrbitCamera::twoPi, 1.0f);
    EXPECT_EQ(a, OrbitCamera::twoPi);
    a = 1.0f;
    OrbitCamera::StepAngle(a, 0.0f, 0.01f);
    EXPECT_FLOAT_EQ(a, 1.0f - OrbitCamera::twoPi * 0.015f);
    // The angle is passed as its own target: with nothing left to cover, even a long step leaves
    // it alone.
    OrbitCamera::StepAngle(a, a, 5.0f);
    EXPECT_FLOAT_EQ(a, 1.0f - OrbitCamera::twoPi * 0.015f);
    EXPECT_FLOAT_EQ(OrbitCamera::DegToRad(90.0f), 1.5707964f);
    EXPECT_EQ(OrbitCamera::Abs(-2.5f), 2.5f);
}

TEST(OrbitCamera, WithoutLoopSweepsUpAndBackBetweenTheLimits)
{
    OrbitCamera orbit;
    orbit.loop = false;
    orbit.minimumAngle = 0.0f;
    orbit.maximumAngle = 90.0f;
    const float maxRad = OrbitCamera::DegToRad(90.0f);
    std::vector<bool> reverses;
    float highest = 0.0f;
    int frames = 0;
    // Up to the top, back down, and turning up again.
    while (frames < 10000 && (reverses.size() < 2))
    {
        const bool before = orbit.reverse;
        orbit.AdvanceSweep(1.0f / 30);
        highest = std::max(highest, orbit.orbitAngle);
        EXPECT_GE(orbit.orbitAngle, 0.0f);
        EXPECT_LE(orbit.orbitAngle, maxRad);
        if (orbit.reverse != before)
        {
            reverses.push_back(orbit.reverse);
            // The direction flips in the very frame that reaches a limit, and the angle is then
            // exactly that limit, which is why these are compared without tolerance.
            EXPECT_EQ(orbit.orbitAngle, orbit.reverse ? maxRad : 0.0f);
        }
        ++frames;
    }
    ASSERT_EQ(reverses, (std::vector<bool>{true, false}));
    EXPECT_EQ(highest, maxRad);
    EXPECT_EQ(orbit.angle, orbit.orbitAngle);
    orbit.AdvanceSweep(1.0f / 30);
    EXPECT_GT(orbit.orbitAngle, 0.0f);  // going up again
}

TEST(OrbitCamera, WithLoopWrapsAtTheFullTurn)
{
    OrbitCamera orbit;
    orbit.orbitAngle = OrbitCamera::DegToRad(359.0f);
    orbit.AdvanceSweep(1.0f);  // a step far larger than the 1 degree left
    // The loop is on by default. What the step has beyond the full turn is dropped and not carried
    // into the next one, so the angle is exactly 0.
    EXPECT_EQ(orbit.orbitAngle, 0.0f);  // exactly at 360, less 360
    EXPECT_FALSE(orbit.reverse);
    orbit.AdvanceSweep(0.0f);  // a paused clock moves nothing
    EXPECT_EQ(orbit.orbitAngle, 0.0f);
}

TEST(OrbitCamera, PlacementAndClamp)
{
    OrbitCamera orbit;
    Vector3 position{}, look{};
    // The defaults put the camera 5 behind the focus: z = 1 - 5 = -4. The look value is a
    // direction, from the camera at (1, 4.5, -4) to the focus raised by the height, (1, 1.5, 1),
    // which gives (0, -3, 5).
    orbit.Place({1, 0, 1}, 0.0f, nullptr, position, look);
    EXPECT_FLOAT_EQ(position.x, 1.0f);
    EXPECT_FLOAT_EQ(position.y, 4.5f);  // height 1.5 + elevation 3
    EXPECT_FLOAT_EQ(position.z, -4.0f);
    EXPECT_FLOAT_EQ(look.y, -3.0f);
    EXPECT_FLOAT_EQ(look.z, 5.0f);

    // A quarter turn swings the camera from behind the focus to its +x side. The tolerance is
    // needed because the cosine of a rounded pi / 2 is not exactly 0.
    orbit.Place({0, 0, 0}, OrbitCamera::pi / 2, nullptr, position, look);
    EXPECT_NEAR(position.x, 5.0f, 1e-5f);
    EXPECT_NEAR(position.z, 0.0f, 1e-5f);

    // Along d = +z the camera at z = -5 is below the low bound -2; along
    // the second axis (+x) the camera at x = 0 is above the high bound -1.
    OrbitBounds bounds;
    bounds.direction = {0, 0, 1};
    bounds.low = -2, bounds.high = 10;
    bounds.secondLow = -10, bounds.secondHigh = -1;
    orbit.Place({0, 0, 0}, 0.0f, &bounds, position, look);
    EXPECT_FLOAT_EQ(position.z, -2.0f);
    EXPECT_FLOAT_EQ(position.x, -1.0f);
    EXPECT_FLOAT_EQ(position.y, 4.5f);
}

TEST_F(CameraRigs, NoRosterNoClamp)
{
    OrbitBounds bounds;
    EXPECT_FALSE(OrbitCamera::RosterBounds(bounds));
}

TEST_F(CameraRigs, FindForAspect)
{
    services.existing = {"Backdrop", "Backdrop_4x3", "Sky"};
    EXPECT_NE(SceneObjectFinder::FindForAspect("Backdrop"), nullptr);
    EXPECT_EQ(services.lookups, std::vector<std::string>{"Backdrop"});  // 16:9: no variant looked up

    // Taking the pointers through the fake also records lookups, so the list is cleared before the
    // calls under test.
    ZazavEngine::GameObject* variant = services.FindObject("Backdrop_4x3");
    ZazavEngine::GameObject* sky = services.FindObject("Sky");
    services.lookups.clear();
    // At 4:3 the name with the suffix is tried first and the plain one only if that is missing; at
    // 16:9 the plain name is the single lookup.
    services.aspect = 1024.0f / 768.0f;
    EXPECT_EQ(SceneObjectFinder::FindForAspect("Backdrop"), variant);
    services.lookups.clear();
    EXPECT_EQ(SceneObjectFinder::FindForAspect("Sky"), sky);  // variant missing: the object itself
    EXPECT_EQ(services.lookups, (std::vector<std::string>{"Sky_4x3", "Sky"}));
}

TEST_F(CameraRigs, FocusStateCapturesTheOffsetFromTheViewAxis)
{
    CameraFocusState state;
    EXPECT_EQ(state.ViewValue, 1.0f);
    EXPECT_EQ(state.Active, 1);
    state.CaptureAt({0, 0, 12}, {0, 0, 2}, {0, 0, 1}, 40.0f);
    EXPECT_EQ(state.FocusOffset.x, 0.0f);
    EXPECT_EQ(state.FocusOffset.y, 0.0f);
    EXPECT_EQ(state.FocusOffset.z, 0.0f);
    EXPECT_EQ(state.FieldOfView, 40.0f);

    // The point (3, -1, 7) is 5 ahead of the camera at z = 2, so the axis passes (0, 0, 7) at that
    // depth. The offset is that point less the given one, (-3, 1, 0), with nothing along the axis.
    state.CaptureAt({3, -1, 7}, {0, 0, 2}, {0, 0, 1}, 40.0f);
    EXPECT_EQ(state.FocusOffset.x, -3.0f);
    EXPECT_EQ(state.FocusOffset.y, 1.0f);
    EXPECT_EQ(state.FocusOffset.z, 0.0f);
    EXPECT_EQ(state.CameraPosition.z, 2.0f);
    EXPECT_EQ(state.Spare, 0);

    FixedView view;
    state.SetControl(&view);
    EXPECT_EQ(view.GetRefCount(), 1);
    EXPECT_EQ(state.ViewValue, 0.75f);
    view.MakePersistent();
    state.SetControl(&view);
    // A persistent view is not counted as held, so setting it again leaves the count at 1.
    EXPECT_EQ(view.GetRefCount(), 1);
    EXPECT_THROW(state.SetControl(nullptr), NullReferenceError);
    // The control is cleared before the null is reported. The view is a local declared after state
    // and is destroyed first, so state must not still point at it by then.
    EXPECT_EQ(state.Control, nullptr);
}

TEST_F(CameraRigs, UiAttachWithoutTaggedCameraChangesNothing)
{
    UiCameraAttach attach;
    EXPECT_FALSE(attach.Attach());  // no root yet
    services.hasRoot = true;
    EXPECT_FALSE(attach.Attach());  // a root without a camera of the first tag
    // A single entry for two calls: without a root no tag is asked for, and with one the search
    // stops at the first tag that has no camera.
    EXPECT_EQ(services.root.kinds, std::vector<int32_t>{0});
    EXPECT_EQ(services.gives, 0);
}

// The battle's game root bounds the orbit camera: x (the view direction at
// the default angle) between the stage's edges widened for the screen, z
// between the limits; the mount's ground ray goes to the physics bindings.
class CameraRigsOnTheRoot : public game_test::GameTestWorld
{
protected:
    struct AspectServices : IGameRootServices
    {
        float aspect = 4.0f / 3.0f;
        float GetScreenAspect() override { return aspect; }
    };
    void SetUp() override
    {
        GameTestWorld::SetUp();
        game_test::FakeUnitScene::Install(&keep);
        GameRoot::SetServices(&rootServices);
        // The view angle is a static that other tests may have changed. At 0 the first axis is +x,
        // which the expected edges rely on.
        SceneQuery::s_Angle = 0.0f;
    }
    void TearDown() override
    {
        GameRoot::SetServices(nullptr);
        // The current root is a static pointer, so it is cleared along with the object it refers
        // to. Left set, it would reach tests that expect no root.
        GameRoot::current = nullptr;
        keep.clear();
        GameTestWorld::TearDown();
    }
    std::vector<script::Rooted<script::Object>> keep;
    AspectServices rootServices;
};

TEST_F(CameraRigsOnTheRoot, XStaysBetweenTheWidenedEdgesAndZWithinTheLimits)
{
    GameRoot* root = game_test::FakeUnitScene::Add<GameRoot>(game_test::FakeUnitScene::NewObject("Root"));
    root->minX = -6.0f, root->maxX = 6.0f;
    root->limitLow = -2.0f, root->limitHigh = 3.0f;

    struct Case
    {
        float aspect;
        float edge; // the right edge; the left is its negative
    };
    // A 4:3 screen is narrower than 16:9: each side widens by
    // 12 * (16/9 / (4/3) - 1) / 2 = 2; a 21:9 one narrows.
    const Case screens[] = {{4.0f / 3.0f, 8.0f}, {16.0f / 9.0f, 6.0f}, {21.0f / 9.0f, 6.0f - 6.0f * (1.0f - 16.0f / 21.0f)}};
    // On the 21:9 screen the edge is 6 * 16/21, about 4.57. The limits along z do not depend on
    // the screen and stay -2 and 3 in each case.
    for (const Case& c : screens)
    {
        SCOPED_TRACE(c.aspect);
        rootServices.aspect = c.aspect;
        OrbitBounds bounds;
        ASSERT_TRUE(OrbitCamera::RosterBounds(bounds));
        EXPECT_FLOAT_EQ(bounds.direction.x, 1.0f);
        EXPECT_NEAR(bounds.low, -c.edge, 1e-4f);
        EXPECT_NEAR(bounds.high, c.edge, 1e-4f);
        EXPECT_EQ(bounds.secondLow, -2.0f);
        EXPECT_EQ(bounds.secondHigh, 3.0f);
    }

    // Where the camera goes for focus points in and out of the area (angle
    // 0: the camera 5 behind on z, 4.5 up).
    rootServices.aspect = 4.0f / 3.0f;
    OrbitBounds bounds;
    ASSERT_TRUE(OrbitCamera::RosterBounds(bounds));
    OrbitCamera orbit;
    struct Spot
    {
        Vector3 focus;
        float x, z;
    };
    // On 4:3 the camera may stand between -8 and 8 on x and -2 and 3 on z, and it is the camera
    // that is clamped, not the focus. A focus at z = -10 puts it at -15, moved to -2; one at z =
    // 12 puts it at 7, moved to 3.
    const Spot spots[] = {{{1, 0, 5}, 1, 0}, {{20, 0, 5}, 8, 0}, {{-20, 0, 5}, -8, 0}, {{0, 0, -10}, 0, -2}, {{0, 0, 12}, 0, 3}};
    for (const Spot& s : spots)
    {
        SCOPED_TRACE(s.focus.x);
        Vector3 position{}, look{};
        orbit.Place(s.focus, 0.0f, &bounds, position, look);
        EXPECT_NEAR(position.x, s.x, 1e-4f);
        EXPECT_NEAR(position.z, s.z, 1e-4f);
        EXPECT_FLOAT_EQ(position.y, 4.5f);
    }

    // Unlimited values beyond the cap are capped and written back.
    root->limitHigh = 1e9f;
    ASSERT_TRUE(OrbitCamera::RosterBounds(bounds));
    EXPECT_EQ(bounds.secondHigh, 99999.0f);
    EXPECT_EQ(root->limitHigh, 99999.0f);
}

// Holds what the fake raycast was given and, in hit, what it is to answer. It is a global because
// the binding is a bare function without an object to keep state in.
struct RayRecord
{
    Vector3 origin, direction;
    float length = 0;
    int32_t mask = 0;
    int calls = 0;
    bool hit = false;
};
RayRecord g_Ray;

int32_t FakeRaycast(Vector3* o, Vector3* d, ZazavEngine::RaycastHit* hit, float length, int32_t mask,
                    ZazavEngine::QueryTriggerInteraction)
{
    ++g_Ray.calls;
    g_Ray.origin = *o, g_Ray.direction = *d, g_Ray.length = length, g_Ray.mask = mask;
    if (!g_Ray.hit)
        return 0;
    // The hit lies 22.5 below the origin, so a ray from y = 20 meets ground at -2.5. On a miss the
    // struct is left unwritten.
    hit->m_Point = {o->x, o->y - 22.5f, o->z};
    return 1;
}

TEST_F(CameraRigsOnTheRoot, TheMountsGroundRayAsksThePhysicsBindings)
{
    script::AddInternalCall("ZazavEngine.Physics::INTERNAL_CALL_Internal_Raycast(ZazavEngine.Vector3&,ZazavEngine."
                            "Vector3&,ZazavEngine.RaycastHit&,System.Single,System.Int32,ZazavEngine."
                            "QueryTriggerInteraction)",
                            &FakeRaycast);
    g_Ray = RayRecord();
    // This fixture sets no camera services of its own, so the ray goes through the installed ones
    // down to the binding replaced above.
    CameraRigServices& s = CameraRigServices::Get();
    Vector3 hit{7, 7, 7};
    EXPECT_FALSE(s.GroundRay({1, 20, 2}, {0, -1, 0}, 100.0f, 1 << 9, hit));
    EXPECT_EQ(hit.x, 7.0f) << "no hit leaves the point alone";
    EXPECT_EQ(g_Ray.calls, 1);
    EXPECT_EQ(g_Ray.origin.y, 20.0f);
    EXPECT_EQ(g_Ray.direction.y, -1.0f);
    EXPECT_EQ(g_Ray.length, 100.0f);
    EXPECT_EQ(g_Ray.mask, 1 << 9);

    g_Ray.hit = true;
    ASSERT_TRUE(s.GroundRay({1, 20, 2}, {0, -1, 0}, 100.0f, 1 << 9, hit));
    EXPECT_EQ(hit.x, 1.0f);
    EXPECT_EQ(hit.y, -2.5f);
    EXPECT_EQ(hit.z, 2.0f);
}

} // namespace
} // namespace zz::game
