// The character showcase over a recording stage, model and actor.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "game/flow/scenes/CharacterShowcase.h"

namespace zz::game
{
namespace
{
using ZazavEngine::Vector3;

// Starts out knowing only the default idle clip, so a test must insert any other name before
// HasClip admits it. PlayClip records the name without consulting that set, so a wrong choice of
// clip shows up in played instead of being swallowed here.
class FakeActor : public IShowcaseActor
{
public:
    void Reset() override { ++resets; }
    bool HasClip(const std::string& n) const override { return clips.count(n) != 0; }
    void PlayClip(const std::string& n) override { played.push_back(n); }
    void SetSpeed(float s) override { speed = s; }
    std::set<std::string> clips{CharacterShowcase::kDefaultIdle};
    std::vector<std::string> played;
    int resets = 0;
    float speed = 0;
};

// Position is kept relative to the anchor: attaching sets it back to zero and each Move adds to
// it, so a test reads the sum of the offsets applied since the last attach.
class FakeModel : public IShowcaseModel
{
public:
    bool IsUnderAnchor() const override { return attached; }
    void AttachToAnchor() override
    {
        // The reset to zero belongs to attaching. A Move made before this point is lost, so an
        // offset has to come after it to be seen in position.
        attached = true;
        position = {0, 0, 0};
    }
    void Move(const Vector3& o) override { position = Vector3::op_Addition(position, o); }
    float LocalHeight() const override { return 1.0f; }
    void SetActive(bool a) override { active = a; }
    // An empty optional stands for a model without a known size, which is a different case from a
    // size of zero.
    std::optional<float> UnitSize() const override { return size; }
    void SetLayer(int32_t l) override { layer = l; }
    void EnableRenderers() override {}
    void ShowView() override { ++shown; }
    IShowcaseActor* Actor() override { return &actor; }
    bool attached = false, active = true;
    Vector3 position{0, 0, 0};
    std::optional<float> size;
    int32_t layer = 0;
    int shown = 0;
    FakeActor actor;
};

// Answers the showcase's questions from plain fields and records its requests in lists. Nothing
// here runs on its own: waits are stored, cameras only noted, and the single loaded model is
// handed out for whichever item is asked for.
class FakeStage : public IShowcaseServices
{
public:
    bool HasAnchor() override { return true; }
    bool AnchorActive() override { return true; }
    Vector3 AnchorPosition() override { return {0, 0, 0}; }
    std::optional<Vector3> BackPoint() override { return Vector3{0, 0, 10}; }
    void PlayAppearEffect() override { ++appears; }
    // The continuation is stored and not called, so time passes only when a test invokes the
    // stored function. That lets a test look at the state both before and after the wait.
    void After(float s, std::function<void()> then) override { waits.emplace_back(s, std::move(then)); }
    IShowcaseModel* LoadedModel(const CharacterPreloadItem&) override { return &loaded; }
    void DeactivateOtherViews(IShowcaseModel*) override {}
    int32_t ShownState() override { return state; }
    bool IdleFlag(int64_t) override { return true; }
    std::optional<CharacterAssetNames> ArtRowNames(int32_t) override { return CharacterAssetNames{}; }
    int32_t NameToLayer(const std::string&) override { return 9; }
    void RegisterWithSceneQuery(IShowcaseModel*) override { ++registered; }
    float AspectRatio() override { return aspect; }
    void Shake(float, float, int32_t count, float strength) override { shakes.emplace_back(count, strength); }
    // Keeps only the latest offset and field of view, while parts grows with each push. The aspect
    // test therefore has to check partCamera between its two pushes.
    void PushPartCamera(const std::string& part, const Vector3& local, float fov, bool, float) override
    {
        partCamera = local;
        partFov = fov;
        parts.push_back(part);
    }
    void PopView(const std::string& n, float) override { popped.push_back(n); }
    void SetInputPaused(bool p) override { paused = p; }
    bool StaticCameraSwitch() override { return staticCamera; }
    void PushCinematicCamera(float fov, float distance, float scale) override
    {
        cinematic.push_back({fov, distance, scale});
    }
    void SetSceneRenderersVisible(bool visible) override { rendererSwitches.push_back(visible); }
    void ApplyCameraEffect(const std::any& settings) override { effects.push_back(settings); }
    void RunTimedRoutine(const TimedRoutineEvent& e) override { routines.push_back(e.duration); }
    // Only "hand" exists. Any other name gives nullopt, which drives the fallback to OwnPose; the
    // two poses differ in every coordinate, so the spawned position tells which one was used.
    std::optional<ShowcasePose> PartPose(const std::string& part) override
    {
        if (part != "hand")
            return std::nullopt;
        return ShowcasePose{{1.5f, 2.0f, -0.25f}, {0, 0.5f, 0, 0.5f}};
    }
    ShowcasePose OwnPose() override { return ShowcasePose{{7.0f, 0.5f, 3.0f}, {0, 0, 0, 1}}; }
    // Returns the ground field whatever the position. The raw value INT32_MIN is the mark for "no
    // ground", and it is the default, so a test that wants snapping must set a height first.
    Fixed GroundHeight(const FixedVector3&) override { return ground; }
    void SpawnObject(const std::string& name, const FixedVector3& at, const ZazavEngine::Quaternion& r,
                     IShowcaseModel* target) override
    {
        spawned.push_back({name, at, r, target});
    }
    void LogWarning(const std::string& m) override { warnings.push_back(m); }

    // One SpawnObject call as it arrived, with the position already in fixed point. The target is
    // a borrowed pointer, used by the tests only to compare addresses.
    struct Spawned
    {
        std::string name;
        FixedVector3 at;
        ZazavEngine::Quaternion rotation;
        IShowcaseModel* target;
    };
    bool staticCamera = false;
    std::vector<CinematicPushEvent> cinematic;
    std::vector<bool> rendererSwitches;
    std::vector<std::any> effects;
    std::vector<float> routines;
    Fixed ground = Fixed::FromRaw(INT32_MIN);
    std::vector<Spawned> spawned;
    std::vector<std::string> warnings;

    FakeModel loaded;
    std::vector<std::pair<float, std::function<void()>>> waits;
    std::vector<std::pair<int32_t, float>> shakes;
    std::vector<std::string> parts, popped;
    // Starts at a value no test expects, so a zero offset read later must have come from a push.
    Vector3 partCamera{9, 9, 9};
    float partFov = 0, aspect = 16.0f / 9.0f;
    int32_t state = 6;
    int appears = 0, registered = 0;
    bool paused = false;
};

// Each test gets a fresh stage, which outlives the showcase made in the test body.
class ShowcaseTest : public ::testing::Test
{
protected:
    // The caches are static and hold pointers to models owned by this test's stage or its stack.
    // Left filled, they would hand the next test a model that no longer exists, and a load would
    // be mistaken for a cached show.
    void TearDown() override { CharacterShowcase::ClearCaches(); }
    FakeStage stage;
};

TEST_F(ShowcaseTest, LoadedModelIsPlacedCachedAndShown)
{
    CharacterShowcase showcase(stage);
    int shown = 0;
    // With a size of 3.5 the excess over 2 is 1.5. The back point lies at z = 10 and the anchor at
    // 0, so the direction towards the anchor is negative z and the offset comes out as -1.5.
    stage.loaded.size = 3.5f;
    // The value packs two numbers, 2 in the upper 32 bits and 15 in the lower. The cache key
    // checked below is 200015, which is 2 * 100000 + 15.
    showcase.ShowValue((int64_t{2} << 32) | 15, [&] { ++shown; });
    EXPECT_EQ(stage.appears, 1);
    EXPECT_EQ(shown, 1); // the default pools complete at once
    EXPECT_FALSE(showcase.loading);
    EXPECT_EQ(showcase.model, &stage.loaded);
    EXPECT_EQ(CharacterShowcase::modelsByKey().count(200015), 1u);
    // Larger than 2: pushed 1.5 from the back point towards the anchor.
    EXPECT_FLOAT_EQ(stage.loaded.position.z, -1.5f);
    // The stage reports state 6 with the idle flag set, but the actor has no clip besides the
    // default, so the fallback is the one clip played.
    EXPECT_EQ(stage.loaded.actor.played, std::vector<std::string>{CharacterShowcase::kDefaultIdle});

    FakeModel small;
    // Exactly 2 is still within the limit and gives no offset; a model without a size is treated
    // the same way.
    small.size = 2.0f;
    EXPECT_FLOAT_EQ(showcase.SizeOffset(small).z, 0.0f);
    FakeModel none;
    EXPECT_FLOAT_EQ(showcase.SizeOffset(none).z, 0.0f);
}

TEST_F(ShowcaseTest, CachedValueWaitsBeforeAttaching)
{
    FakeModel cached;
    // Cached under the same packed value that is shown below, so the show takes the cached path
    // and stage.loaded stays unused.
    CharacterShowcase::CacheByKey((int64_t{1} << 32) | 4, &cached);
    CharacterShowcase showcase(stage);
    bool shown = false;
    showcase.ShowValue((int64_t{1} << 32) | 4, [&] { shown = true; });
    ASSERT_EQ(stage.waits.size(), 1u);
    EXPECT_FLOAT_EQ(stage.waits[0].first, 0.2f);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(cached.attached);
    // Ends the wait by hand. Attaching and the shown callback both belong to the continuation,
    // which is why neither had happened before this call.
    stage.waits[0].second();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(cached.attached);
    EXPECT_EQ(cached.actor.speed, 100.0f);
    // The appear effect goes with a fresh load; showing a cached model leaves the count at zero.
    EXPECT_EQ(stage.appears, 0);

    showcase.Hide();
    EXPECT_FALSE(cached.active);
    // Hiding also moves the model far down, besides deactivating it. Attaching had set the
    // position to zero and this model has no size offset, so y reads exactly -1000.
    EXPECT_FLOAT_EQ(cached.position.y, -1000.0f);
    EXPECT_EQ(showcase.characterId, CharacterShowcase::kNoCharacter);
}

TEST_F(ShowcaseTest, IdleClipByScreenFallsBackToTheDefault)
{
    FakeActor actor;
    // The set now holds this clip and the default. Flag true with state 6 selects it; the other
    // three calls must end at the default, whether the flag or the state differs.
    actor.clips.insert("idle_home_a");
    EXPECT_EQ(CharacterShowcase::PlayIdleClip(actor, true, 6), "idle_home_a");
    EXPECT_EQ(CharacterShowcase::PlayIdleClip(actor, false, 6), CharacterShowcase::kDefaultIdle);
    EXPECT_EQ(CharacterShowcase::PlayIdleClip(actor, true, 8), CharacterShowcase::kDefaultIdle);
    EXPECT_EQ(CharacterShowcase::PlayIdleClip(actor, true, 13), CharacterShowcase::kDefaultIdle);
}

TEST_F(ShowcaseTest, ModelEventsByNameAndDataType)
{
    CharacterShowcase showcase(stage);
    // The camera offset depends on the screen's shape: at 4:3 it is pulled back to z = -1.64, at
    // 16:9 the same event leaves z at 0.
    stage.aspect = 4.0f / 3.0f;
    EXPECT_TRUE(showcase.OnModelEvent(CharacterShowcase::kEventPartCamera, PartCameraEvent{"head", false, 1.0f}));
    EXPECT_FLOAT_EQ(stage.partCamera.z, -1.64f);
    EXPECT_EQ(stage.partFov, 25.0f);
    stage.aspect = 16.0f / 9.0f;
    showcase.OnModelEvent(CharacterShowcase::kEventPartCamera, PartCameraEvent{"head", false, 1.0f});
    EXPECT_FLOAT_EQ(stage.partCamera.z, 0.0f);

    // The tuple carries no strength, so the 1.0 checked below is supplied by the showcase. The
    // count is spelled int32_t because the data is matched by its type.
    showcase.OnModelEvent(CharacterShowcase::kEventShake, std::make_tuple(0.1f, 0.2f, int32_t{3}));
    ASSERT_EQ(stage.shakes.size(), 1u);
    EXPECT_EQ(stage.shakes[0].second, 1.0f);
    showcase.OnModelEvent(CharacterShowcase::kEventInputPause, true);
    EXPECT_TRUE(stage.paused);
    // Data of another type does nothing.
    EXPECT_TRUE(showcase.OnModelEvent(CharacterShowcase::kEventInputPause, std::string("yes")));
    // The result stays true although nothing is shaken, so a true return does not prove that the
    // event had an effect.
    EXPECT_TRUE(showcase.OnModelEvent(CharacterShowcase::kEventShake, 5));
    EXPECT_EQ(stage.shakes.size(), 1u);
    showcase.OnModelEvent(CharacterShowcase::kEventPartCameraEnd, 0.5f);
    EXPECT_EQ(stage.popped, std::vector<std::string>{CharacterShowcase::kPartCameraName});
}

TEST_F(ShowcaseTest, CinematicRendererEffectAndRoutineEventsReachTheScene)
{
    CharacterShowcase showcase(stage);
    showcase.OnModelEvent(CharacterShowcase::kEventCinematicPush, CinematicPushEvent{30.0f, 2.5f, 2.0f});
    ASSERT_EQ(stage.cinematic.size(), 1u);
    EXPECT_EQ(stage.cinematic[0].fieldOfView, 30.0f);
    EXPECT_EQ(stage.cinematic[0].distance, 2.5f);
    showcase.OnModelEvent(CharacterShowcase::kEventCinematicEnd, 2.0f);
    EXPECT_EQ(stage.popped, std::vector<std::string>{CharacterShowcase::kCinematicCameraName});
    // The battle code's static camera switch keeps both off.
    stage.staticCamera = true;
    showcase.OnModelEvent(CharacterShowcase::kEventCinematicPush, CinematicPushEvent{30.0f, 2.5f, 2.0f});
    showcase.OnModelEvent(CharacterShowcase::kEventCinematicEnd, 2.0f);
    EXPECT_EQ(stage.cinematic.size(), 1u);
    EXPECT_EQ(stage.popped.size(), 1u);

    showcase.OnModelEvent(CharacterShowcase::kEventRendererSwitch, false);
    EXPECT_EQ(stage.rendererSwitches, std::vector<bool>{false});
    showcase.OnModelEvent(CharacterShowcase::kEventCameraEffect, CameraEffectEvent{std::string("flash")});
    ASSERT_EQ(stage.effects.size(), 1u);
    // The cast succeeds only if the settings reach the stage as the string itself, not wrapped in
    // the event or in a second std::any.
    EXPECT_EQ(std::any_cast<std::string>(stage.effects[0]), "flash");
    // Only a positive duration runs the routine.
    for (float duration : {0.0f, -1.0f, 0.75f})
        showcase.OnModelEvent(CharacterShowcase::kEventTimedRoutine, TimedRoutineEvent{duration, {}});
    EXPECT_EQ(stage.routines, std::vector<float>{0.75f});
    // Data of another type does nothing.
    showcase.OnModelEvent(CharacterShowcase::kEventRendererSwitch, 1);
    showcase.OnModelEvent(CharacterShowcase::kEventTimedRoutine, 0.75f);
    EXPECT_EQ(stage.rendererSwitches.size(), 1u);
    EXPECT_EQ(stage.routines.size(), 1u);
}

TEST_F(ShowcaseTest, SpawnAtPartUsesThePartOrTheShowcaseAndSnapsToTheGround)
{
    CharacterShowcase showcase(stage);
    FakeModel shown;
    // Set directly, without a load, because the spawn passes on whatever model is current as its
    // target.
    showcase.model = &shown;
    showcase.OnModelEvent(CharacterShowcase::kEventSpawnAtPart, SpawnAtPartEvent{"spark", "hand", false});
    ASSERT_EQ(stage.spawned.size(), 1u);
    EXPECT_EQ(stage.spawned[0].name, "spark");
    // Positions become fixed point in hundredths: 1.5 gives raw 150, 2.0 gives 200 and -0.25 gives
    // -25. Snapping is off here, so the missing ground neither changes y nor logs a warning.
    EXPECT_EQ(stage.spawned[0].at.x.raw, 150);
    EXPECT_EQ(stage.spawned[0].at.y.raw, 200);
    EXPECT_EQ(stage.spawned[0].at.z.raw, -25);
    EXPECT_EQ(stage.spawned[0].rotation.y, 0.5f);
    EXPECT_EQ(stage.spawned[0].target, &shown);

    // A missing part: the showcase's own pose; snapped onto the ground when there is one.
    stage.ground = Fixed::FromRaw(-40);
    // "tail" has no pose, so x is 7.0 from OwnPose, raw 700. Snapping replaces the pose's own
    // height, 0.5 or raw 50, with the ground's -40.
    showcase.SpawnAtPart("dust", "tail", true, nullptr);
    ASSERT_EQ(stage.spawned.size(), 2u);
    EXPECT_EQ(stage.spawned[1].at.x.raw, 700);
    EXPECT_EQ(stage.spawned[1].at.y.raw, -40);
    EXPECT_TRUE(stage.warnings.empty());
    // No ground: the height stays and a warning names the position.
    stage.ground = Fixed::FromRaw(INT32_MIN);
    showcase.SpawnAtPart("dust", "hand", true, nullptr);
    ASSERT_EQ(stage.spawned.size(), 3u);
    EXPECT_EQ(stage.spawned[2].at.y.raw, 200);
    ASSERT_EQ(stage.warnings.size(), 1u);
    // Finding the text at index 0 checks only how the warning begins, leaving the position that
    // follows it free.
    EXPECT_EQ(stage.warnings[0].rfind(CharacterShowcase::kNoGroundWarning, 0), 0u);
}

TEST_F(ShowcaseTest, ShowByIdUsesThePreviewLayerAndCache)
{
    CharacterShowcase showcase(stage);
    // A null callback is accepted. This first show leaves the model on layer 9, the stage's answer
    // to NameToLayer, and not on the 4 passed in.
    showcase.ShowById(3, nullptr, 4);
    EXPECT_EQ(stage.loaded.layer, 9);
    EXPECT_EQ(CharacterShowcase::modelsById().count(3), 1u);
    EXPECT_EQ(stage.loaded.actor.played.back(), CharacterShowcase::kPreviewClip);
    bool again = false;
    showcase.ShowById(
        3, [&] { again = true; }, 4);
    EXPECT_TRUE(again);
    // With id 3 already cached, the second show puts the same model on the caller's layer 4.
    EXPECT_EQ(stage.loaded.layer, 4);
}

} // namespace
} // namespace zz::game
