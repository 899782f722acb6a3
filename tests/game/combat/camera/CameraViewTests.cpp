// The battle's camera views, the slow-motion moment and the small scene
// behaviours over recording sources and services.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "game/combat/camera/FighterViews.h"
#include "game/combat/camera/SceneBehaviours.h"
#include "game/combat/camera/SlowMotionCamera.h"

namespace zz::game
{
namespace
{
using ZazavEngine::Vector3;

// ---------------------------------------------------------------------------
// Scene behaviours

TEST(VolumeFaderTest, ImmediateAndSmoothFades)
{
    SoundVolume volume;
    VolumeFader fader(volume);
    // With a duration of zero the volume is set inside the call, and no Update is needed.
    fader.FadeTo(0.5f, 0.0f);
    EXPECT_FLOAT_EQ(volume.GetVolume(), 0.5f);
    EXPECT_TRUE(fader.IsIdle());

    struct Case
    {
        float elapsed;
        float expected;
    };
    // The curve is t * t * (3 - 2t), not a straight line: at 0.25 it gives 0.0625 * 2.5 = 0.15625,
    // and at 0.75 it gives 0.5625 * 1.5 = 0.84375.
    for (Case c : {Case{0.5f, 0.5f}, Case{0.25f, 0.15625f}, Case{0.75f, 0.84375f}})
    {
        // Each case must start from silence; the new FadeTo then replaces the unfinished fade of
        // the case before.
        volume.SetVolume(0.0f);
        fader.FadeTo(1.0f, 1.0f);
        fader.Update(c.elapsed);
        EXPECT_FLOAT_EQ(volume.GetVolume(), c.expected) << c.elapsed;
    }
    // The last case stopped at 0.75 s, so this runs to 1.75 s of a one-second fade: the excess is
    // cut off and the volume ends exactly on its target.
    fader.Update(1.0f);
    EXPECT_FLOAT_EQ(volume.GetVolume(), 1.0f);
    EXPECT_TRUE(fader.IsIdle());
    fader.Update(1.0f); // idle: nothing moves
    EXPECT_FLOAT_EQ(volume.GetVolume(), 1.0f);
}

TEST(VolumeFaderTest, FadeToZeroEndsMutedAndAppliesTheUserSetting)
{
    SoundVolume volume;
    volume.userSetting = 0.5f;
    VolumeFader fader(volume);
    fader.FadeIn(2.0f);
    fader.Update(1.0f);
    EXPECT_FALSE(volume.IsMuted());
    // The applied volume is the faded one times the user's setting, which the fade itself leaves
    // alone.
    EXPECT_FLOAT_EQ(volume.GetApplied(), volume.GetVolume() * 0.5f);
    fader.FadeTo(0.0f, 0.5f);
    // Halfway through the fade the sound must still be heard; the mute comes only when the fade to
    // zero is complete.
    fader.Update(0.25f);
    EXPECT_FALSE(volume.IsMuted());
    // 0.25 + 0.3 passes the duration of 0.5, so the fade ends on an exact 0.
    fader.Update(0.3f);
    EXPECT_TRUE(volume.IsMuted());
    EXPECT_EQ(volume.GetVolume(), 0.0f);
}

TEST(SceneBehavioursTest, NamesSpinAndEntries)
{
    EXPECT_EQ(NamedAsset::BaseName("hero_01"), "hero");
    // The name is cut at the first underscore, not the last, and a name without one stays whole.
    EXPECT_EQ(NamedAsset::BaseName("a_b_c"), "a");
    EXPECT_EQ(NamedAsset::BaseName("hero"), "hero");
    EXPECT_EQ(NamedAsset::DerivedName("hero_01"), std::string("hero") + NamedAsset::kDerivedSuffix);

    struct Recorder : ISpinTarget
    {
        Vector3 axis{};
        float degrees = 0;
        // Keeps the last axis but sums the degrees, so the total turn over many frames can be
        // checked.
        void RotateLocal(const Vector3& a, float d) override
        {
            axis = a;
            degrees += d;
        }
    } target;
    SpinBehaviour spin;
    spin.speed = 90.0f;
    spin.axis = {0, 1, 0};
    // Sixty frames of 90 / 60 = 1.5 degrees make 90; the tolerance covers the rounding that builds
    // up.
    for (int i = 0; i < 60; ++i)
        spin.Update(target, 1.0f / 60.0f);
    EXPECT_NEAR(target.degrees, 90.0f, 1e-3f);
    EXPECT_EQ(target.axis.y, 1.0f);
    spin.Update(target, 0.0f); // a paused game clock turns nothing
    EXPECT_NEAR(target.degrees, 90.0f, 1e-3f);

    ScaledEntryList list;
    EXPECT_EQ(list.scale, 1.0f);
    list.Add("a", 1, 2, true);
    // A second entry under a known name is ignored: the first values stay and the list does not
    // grow.
    list.Add("a", 9, 9, false);
    ASSERT_NE(list.Find("a"), nullptr);
    EXPECT_EQ(list.Find("a")->first, 1.0f);
    EXPECT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.Find("b"), nullptr);
}

// ---------------------------------------------------------------------------
// Fighter views

class FakeFighters : public IFighterViewSource
{
public:
    bool HasRegistry() override { return registry; }
    // An empty optional stands for a team without an active fighter; the index must be 0 or 1.
    std::optional<FighterFrame> ActiveFighter(int team) override { return fighters[team]; }
    bool HasGameRoot() override { return root; }
    std::optional<Vector3> RosterPosition(int slot) override { return roster[slot]; }
    Vector3 HorizontalAxis() override { return {1, 0, 0}; }
    float ArenaLower() override { return lower; }
    float ArenaUpper() override { return upper; }

    bool registry = true;
    bool root = false;
    std::optional<FighterFrame> fighters[2];
    std::optional<Vector3> roster[2];
    float lower = -100, upper = 100;
};

// Builds a fighter in the plane z = 0. With the default shape and radius it has no width, so
// horizontal spans come from the positions alone.
FighterFrame At(float x, float y = 0, float sx = 0, float sy = 0, float radius = 0)
{
    FighterFrame f;
    f.position = {x, y, 0};
    f.shape = {sx, sy, 0};
    f.bodyRadius = radius;
    return f;
}

TEST(FighterOrbitCameraTest, RadiusFollowsSeparationAndTargetIsTheRaisedMidpoint)
{
    FakeFighters source;
    source.fighters[0] = At(-3, 0);
    source.fighters[1] = At(3, 0);
    FighterOrbitCamera orbit;
    // The fighters are 6 apart around x = 0, so the midpoint is the origin, and the look-at point
    // lies 2 above it.
    ViewPose pose = orbit.Update(source, 0.0f);
    EXPECT_FLOAT_EQ(orbit.radius, 11.0f);
    EXPECT_FLOAT_EQ(pose.lookAt.x, 0.0f);
    EXPECT_FLOAT_EQ(pose.lookAt.y, 2.0f);
    // The camera's own height is replaced by that of the look-at point, so only the horizontal
    // distance is compared with the radius.
    EXPECT_NEAR(Vector3::Distance(Vector3{pose.position.x, pose.lookAt.y, pose.position.z}, pose.lookAt), 11.0f, 1e-4);

    // A missing fighter is an error here, not a reason to fall back on the other one.
    source.fighters[1].reset();
    EXPECT_THROW(orbit.GetTarget(source), std::logic_error);
    source.registry = false;
    EXPECT_THROW(orbit.Update(source, 0.0f), std::logic_error);
}

TEST(FighterFramingCameraTest, DistanceAndLiftFromTheFightersExtents)
{
    struct Case
    {
        float spanH;
        float spanV;
        float horizontal; // the expected distance (vertical term kept at the minimum)
        float lift;
    };
    // One unit of shape.x with radius 1/8 spans 2 horizontally per fighter.
    for (Case c : {Case{5.0f, 0.0f, 30.0f, 0.0f}, Case{20.0f, 0.0f, 50.0f, 0.0f}})
    {
        FakeFighters source;
        source.fighters[0] = At(0, 0);
        source.fighters[1] = At(c.spanH, 0);
        FighterFramingCamera framing;
        // Takes the vertical extent out of the distance, so that only the horizontal span decides
        // it.
        framing.verticalFactor = 0.0f;
        Vector3 point = framing.ComputeFraming(source);
        EXPECT_FLOAT_EQ(framing.distance, c.horizontal) << c.spanH;
        // The height keeps a fixed ratio to the distance: about 12.35 for 30 and 20.59 for 50.
        EXPECT_FLOAT_EQ(framing.height, 14.0f / 34.0f * c.horizontal) << c.spanH;
        EXPECT_FLOAT_EQ(point.x, c.spanH * 0.5f);
    }

    {
        // minV = y + 1.5 - 1.5 sy, maxV = y + 7 sy: 0.75 and 3.5, below 8 apart.
        FakeFighters source;
        source.fighters[0] = At(0, 0, 0, 0.5f);
        FighterFramingCamera framing;
        // One fighter is enough for framing. Its extents are 2.75 apart, so nothing is lifted and
        // the lower one is the result.
        EXPECT_FLOAT_EQ(framing.ComputeFraming(source).y, 0.75f);
    }
    {
        // maxV - minV = 11: lifted by (11 - 8) / 1.5 = 2.
        FakeFighters source;
        FighterFrame low = At(0, -1.5f, 0, 0);    // minV = -1.5 + 1.5 = 0
        FighterFrame high = At(1, 4.0f, 0, 1.0f); // maxV = 4 + 7 = 11, its minV = 4
        // The lowest and highest extents come from different fighters: 0 from the low one and 11
        // from the high one. They have to be gathered over both before they are subtracted.
        source.fighters[0] = low;
        source.fighters[1] = high;
        FighterFramingCamera framing;
        EXPECT_FLOAT_EQ(framing.ComputeFraming(source).y, 2.0f);
    }
}

TEST(FighterFramingCameraTest, ArenaBoundsAndMissingFighters)
{
    FakeFighters source;
    source.root = true;
    source.lower = 10;
    source.upper = 20;
    source.fighters[0] = At(0, 0);
    FighterFramingCamera framing;
    // The fighter at 0 lies left of the arena, so the point is held at the lower bound; the one at
    // 40 is held at the upper bound in the same way.
    EXPECT_FLOAT_EQ(framing.ComputeFraming(source).x, 10.0f);
    source.fighters[0] = At(40, 0);
    EXPECT_FLOAT_EQ(framing.ComputeFraming(source).x, 20.0f);

    // The target is the roster's average, counting only those present.
    source.roster[0] = Vector3{2, 0, 0};
    EXPECT_FLOAT_EQ(framing.GetTarget(source).x, 2.0f);
    source.roster[1] = Vector3{4, 0, 0};
    EXPECT_FLOAT_EQ(framing.GetTarget(source).x, 3.0f);
    // Without the game root the roster is not consulted, although both positions are still set,
    // and the default target is used.
    source.root = false;
    framing.defaultTarget = {7, 0, 0};
    EXPECT_FLOAT_EQ(framing.GetTarget(source).x, 7.0f);

    // A fighter that is present but has no child makes the framing throw.
    source.fighters[0]->hasChild = false;
    EXPECT_THROW(framing.ComputeFraming(source), std::logic_error);
}

// ---------------------------------------------------------------------------
// Slow motion

class FakeTarget : public ISlowMotionTarget
{
public:
    explicit FakeTarget(Vector3 p, std::optional<Vector3> point = std::nullopt) : position(p), attachment(point) {}
    Vector3 Position() const override { return position; }
    bool HasUnitView() const override { return hasView; }
    std::optional<Vector3> AttachmentPoint(const std::string&) const override { return attachment; }
    Vector3 position;
    std::optional<Vector3> attachment;
    bool hasView = true;
};

// Records what the camera asks of its services and plays back scripted answers. The value -1 in
// `holdTicks` and `viewScale` means that nothing has been written yet.
class RecordingSlowMotion : public ISlowMotionServices
{
public:
    bool HasBlockingView() override { return blocking; }
    void PostEvent(int32_t id) override { events.push_back(id); }
    void SetFieldOfView(float d) override { fov = d; }
    Vector3 RandomInsideUnitSphere() override { return randomPoint; }
    float GetTimeScale() override { return timeScale; }
    void SetTimeScale(float s) override
    {
        timeScale = s;
        // Counts each write, even one that repeats the value, so that a test can prove the scale
        // was left alone.
        ++scaleWrites;
    }
    bool PacerOwnsTimeScale() override { return pacer; }
    void HoldForTicks(int32_t ticks) override { holdTicks = ticks; }
    void PlaySound(const std::string& n, float v, float) override
    {
        sound = n;
        volume = v;
    }
    // The game clock runs slower with the time scale, so a moment measured on it lasts longer in
    // real frames.
    float GameClockDelta() override { return realFrame * timeScale; }
    Vector3 CameraPosition() override { return cameraPosition; }
    void SetCameraPose(const Vector3& p, const Vector3& look) override
    {
        // The pose is written back into the field that CameraPosition reads, so later steps see
        // where the camera was put.
        cameraPosition = p;
        lookDirection = look;
    }
    Vector3 RigForward() override { return {0, 0, 1}; }
    // The answer does not depend on the ray: every cast hits or none does.
    bool Raycast(const Vector3&, const Vector3&, float, const std::string&) override { return hit; }
    void SetViewScale(float s) override { viewScale = s; }
    void PopTo(bool with) override { pops.push_back(with); }

    bool blocking = false, pacer = false, hit = false;
    std::vector<int32_t> events;
    std::vector<bool> pops;
    float fov = 0, timeScale = 1.0f, volume = 0, viewScale = -1, realFrame = 1.0f / 60.0f;
    int scaleWrites = 0;
    int32_t holdTicks = -1;
    std::string sound;
    Vector3 randomPoint{0, 0, 0}, cameraPosition{0, 0, 0}, lookDirection{0, 0, 0};
};

TEST(SlowMotionCameraTest, MomentLastsItsGameClockDurationAndRestores)
{
    RecordingSlowMotion services;
    // The saved scale is static and shared by all cameras, so it is set here to keep the test
    // independent of earlier ones.
    SlowMotionCamera::savedTimeScale = 1.0f;
    SlowMotionCamera camera(services);
    FakeTarget a({0, 0, 0}), b({4, 0, 0});
    camera.Begin();
    camera.SetTargets({&a, &b});
    EXPECT_EQ(services.events, std::vector<int32_t>{907});
    EXPECT_FLOAT_EQ(services.timeScale, 0.21f);
    EXPECT_EQ(services.fov, 37.0f);
    // 0.38 s at 60 ticks a second is 22.8, and the fraction is dropped.
    EXPECT_EQ(services.holdTicks, 22);
    EXPECT_EQ(services.volume, 0.65f);

    int frames = 0;
    // The frame limit keeps the test from hanging if the camera never finishes.
    while (!camera.finished && frames < 1000)
    {
        camera.Update();
        ++frames;
    }
    float realSeconds = frames / 60.0f;
    // 0.38 game seconds at scale 0.21 take about 1.81 real seconds, or 109 frames; the tolerance
    // is slightly more than one frame.
    EXPECT_NEAR(realSeconds, 0.38f / 0.21f, 0.02f);
    EXPECT_EQ(services.events, (std::vector<int32_t>{907, 908}));
    EXPECT_FLOAT_EQ(services.timeScale, 1.0f);
    EXPECT_EQ(services.viewScale, 0.5f);
    EXPECT_EQ(services.pops, std::vector<bool>{true});
    // Both calls come after the end and must post no second 908.
    camera.Update();
    camera.End();
    EXPECT_EQ(services.events.size(), 2u); // ends once
}

TEST(SlowMotionCameraTest, OneTargetIsFramedFromBehindItsOwnAnchor)
{
    RecordingSlowMotion services;
    SlowMotionCamera camera(services);
    FakeTarget only({2, 1, 3}); // no attachment point: h = y + 0.5
    camera.SetTargets({&only});
    EXPECT_FLOAT_EQ(camera.baseHeight, 1.0f);
    // The height is relative to the base: 1.5 from the fallback minus the target's own 1.
    EXPECT_FLOAT_EQ(camera.attachHeight, 0.5f);
    // Anchor (2, 1.35, 3), focus (2, 1.5, 3): l points straight up, so the
    // back step is vertical and the side offset is the rig's backward axis.
    EXPECT_FLOAT_EQ(camera.focusPoint.y, 1.5f);
    EXPECT_FLOAT_EQ(services.cameraPosition.x, 2.0f);
    // The rig looks along +z, so its backward axis takes 5 off the target's z of 3.
    EXPECT_FLOAT_EQ(services.cameraPosition.z, 3.0f - 5.0f);
    EXPECT_FLOAT_EQ(services.cameraPosition.y, 1.0f + 0.6f); // attachHeight 0.5 is not below 0.5

    FakeTarget low({0, 0, 0}, Vector3{0, 0.3f, 0});
    camera.SetTargets({&only, &low});
    // With the second target the attachment height is 0.3, which is below 0.5, so the camera goes
    // to 5 above the base of 0 and not to 0.6.
    EXPECT_FLOAT_EQ(services.cameraPosition.y, 0.0f + 5.0f);
    FakeTarget buried({0, 0, 0}, Vector3{0, -2.0f, 0}); // below -1: the fallback
    camera.SetTargets({&only, &buried});
    EXPECT_FLOAT_EQ(camera.attachHeight, 0.5f);

    services.hit = true; // something between: the other side
    camera.SetTargets({&only});
    // The blocked side was z = -2; the offset changes its sign and the camera stands at 8.
    EXPECT_FLOAT_EQ(services.cameraPosition.z, 3.0f + 5.0f);

    FakeTarget noView({0, 0, 0});
    noView.hasView = false;
    // One target without a unit view is enough to throw, even when another one is valid.
    EXPECT_THROW(camera.SetTargets({&only, &noView}), std::logic_error);
}

TEST(SlowMotionCameraTest, BlockingViewPacerAndViewScale)
{
    {
        RecordingSlowMotion services;
        services.blocking = true;
        SlowMotionCamera::savedTimeScale = 1.0f;
        SlowMotionCamera camera(services);
        // With a blocking view Begin posts no 907 and holds no ticks. The first Update then ends
        // the moment, so 908 is the only event.
        camera.Begin();
        EXPECT_TRUE(services.events.empty());
        EXPECT_EQ(services.holdTicks, -1);
        camera.Update();
        EXPECT_TRUE(camera.finished);
        EXPECT_EQ(services.events, std::vector<int32_t>{908});
        EXPECT_EQ(services.timeScale, 1.0f);
    }
    {
        RecordingSlowMotion services;
        services.pacer = true;
        // An unusual scale that has to survive: while the pacer owns the time scale, the camera
        // neither slows it nor restores it.
        services.timeScale = 1.3f;
        SlowMotionCamera camera(services);
        // A view scale of 0 means there is nothing to restore, so SetViewScale is not called and
        // PopTo receives false.
        camera.viewScale = 0.0f;
        camera.Begin();
        EXPECT_EQ(services.holdTicks, 22); // the hold is tick-counted all the same
        camera.End();
        EXPECT_EQ(services.scaleWrites, 0);
        EXPECT_EQ(services.viewScale, -1.0f);
        EXPECT_EQ(services.pops, std::vector<bool>{false});
    }
}

TEST(SlowMotionCameraTest, HoldTicksSaturateAndReadNaNAsNone)
{
    RecordingSlowMotion services;
    SlowMotionCamera camera(services);
    // The duration times 60, cut towards zero: -0.5 gives -30. Converting NaN or an out-of-range
    // float to an integer is undefined in C++, so those cases need their own answers: 0 for NaN,
    // and the nearest int32 limit for the two large values.
    const struct
    {
        float duration;
        int32_t ticks;
    } cases[] = {{0.38f, 22},
                 {std::numeric_limits<float>::quiet_NaN(), 0},
                 {1e9f, INT32_MAX},
                 {-1e9f, INT32_MIN},
                 {-0.5f, -30}};
    for (const auto& c : cases)
    {
        camera.duration = c.duration;
        EXPECT_EQ(camera.HoldTicks(), c.ticks) << c.duration;
    }
}

} // namespace
} // namespace zz::game
