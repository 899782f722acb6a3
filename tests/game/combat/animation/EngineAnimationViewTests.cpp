// The player over the engine's clip component: Awake takes the component,
// turns its own playback off, and tracks, poses and snapshots reach the
// engine states through their bindings (faked here as a small state table).
#include <gtest/gtest.h>

#include <map>

#include "engine-api/Animation.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/MemoryStream.h"
#include "tests/game/combat/animation/AnimationTestWorld.h"

namespace anim_test
{
namespace
{

// One engine state as the fake bindings see it. A fresh one is one second long, has a clip, and is
// disabled at time and weight 0, so a later non-zero value must have been written by the player.
struct FakeState
{
    std::string name;
    float length = 1.0f;
    bool hasClip = true;
    float time = 0, weight = 0, speed = 1;
    ZazavEngine::WrapMode wrap = ZazavEngine::WrapMode(0);
    bool enabled = false;
};

// Everything here is static because the bindings are registered as plain function pointers, which
// carry no object. The tables therefore outlive a test and have to be reset by Install before each
// one.
struct FakeAnimation
{
    // The order gives a state its index, and the map holds its values under the same pointer. A
    // state has to be in both, or a lookup by index leads to a pointer without values.
    static inline std::vector<ZazavEngine::AnimationState*> order;
    static inline std::map<ZazavEngine::AnimationState*, FakeState> states;
    static inline ZazavEngine::AnimationClip* clip = nullptr;
    static inline int samples = 0;
    // Starts at -1, meaning the setter was not called, so a 0 can only come from the player
    // switching automatic playback off.
    static inline int playAutomatically = -1;

    // Uses at() rather than operator[], so a pointer that was not set up throws instead of quietly
    // gaining a default entry.
    static FakeState& S(ZazavEngine::AnimationState* s) { return states.at(s); }
    static int32_t Count(ZazavEngine::Animation*) { return static_cast<int32_t>(order.size()); }
    static ZazavEngine::AnimationState* At(ZazavEngine::Animation*, int32_t i) { return order.at(size_t(i)); }
    static void SetAuto(ZazavEngine::Animation*, int32_t on) { playAutomatically = on; }
    static void Sample(ZazavEngine::Animation*) { ++samples; }
    static script::String* Name(ZazavEngine::AnimationState* s) { return script::StringNew(S(s).name.c_str()); }
    // States with a clip all share the one clip object, so a test can compare by pointer but
    // cannot tell from the clip which state is playing.
    static ZazavEngine::AnimationClip* Clip(ZazavEngine::AnimationState* s) { return S(s).hasClip ? clip : nullptr; }
    static float Length(ZazavEngine::AnimationState* s) { return S(s).length; }
    static float Time(ZazavEngine::AnimationState* s) { return S(s).time; }
    static void SetTime(ZazavEngine::AnimationState* s, float v) { S(s).time = v; }
    static float Weight(ZazavEngine::AnimationState* s) { return S(s).weight; }
    static void SetWeight(ZazavEngine::AnimationState* s, float v) { S(s).weight = v; }
    static float Speed(ZazavEngine::AnimationState* s) { return S(s).speed; }
    static void SetSpeed(ZazavEngine::AnimationState* s, float v) { S(s).speed = v; }
    static ZazavEngine::WrapMode Wrap(ZazavEngine::AnimationState* s) { return S(s).wrap; }
    static void SetWrap(ZazavEngine::AnimationState* s, ZazavEngine::WrapMode v) { S(s).wrap = v; }
    static void SetEnabled(ZazavEngine::AnimationState* s, int32_t on) { S(s).enabled = on != 0; }

    // Registers the fakes under the full binding signatures. It empties the tables first, so
    // states must be added after this call; the clip pointer is not reset here and SetUp assigns
    // it.
    static void Install()
    {
        order.clear(), states.clear(), samples = 0, playAutomatically = -1;
        const char* a = "ZazavEngine.Animation::";
        const char* s = "ZazavEngine.AnimationState::";
        auto call = [](const char* prefix, const char* name, auto f)
        { script::AddInternalCall((std::string(prefix) + name).c_str(), f); };
        call(a, "GetStateCount()", &Count);
        call(a, "GetStateAtIndex(System.Int32)", &At);
        call(a, "set_playAutomatically(System.Boolean)", &SetAuto);
        call(a, "INTERNAL_CALL_Sample(ZazavEngine.Animation)", &Sample);
        call(s, "get_name()", &Name);
        call(s, "get_clip()", &Clip);
        call(s, "get_length()", &Length);
        call(s, "get_time()", &Time);
        call(s, "set_time(System.Single)", &SetTime);
        call(s, "get_weight()", &Weight);
        call(s, "set_weight(System.Single)", &SetWeight);
        call(s, "get_speed()", &Speed);
        call(s, "set_speed(System.Single)", &SetSpeed);
        call(s, "get_wrapMode()", &Wrap);
        call(s, "set_wrapMode(ZazavEngine.WrapMode)", &SetWrap);
        call(s, "set_enabled(System.Boolean)", &SetEnabled);
    }
};

class EngineAnimationViewTest : public AnimationWorld
{
protected:
    void SetUp() override
    {
        AnimationWorld::SetUp();
        FakeAnimation::Install();
        FakeAnimation::clip = script::New<ZazavEngine::AnimationClip>();
        FakeUnitScene::Keep(FakeAnimation::clip);
        // The indices used by State(i) follow this list: 0 is Idle, 1 is Jab, 2 is Bare.
        for (const char* name : {"Idle", "Jab", "Bare"})
        {
            auto* state = script::New<ZazavEngine::AnimationState>();
            roots.emplace_back(state);
            FakeAnimation::order.push_back(state);
            FakeAnimation::states[state] = FakeState{name};
        }
        // Jab gets its own length so that the frame count read from the engine state can be told
        // apart: 0.25 seconds has to give 16 frames.
        FakeAnimation::states[FakeAnimation::order[1]].length = 0.25f;
        FakeAnimation::states[FakeAnimation::order[2]].hasClip = false;
    }
    FakeState& State(int i) { return FakeAnimation::states[FakeAnimation::order[size_t(i)]]; }
};

TEST_F(EngineAnimationViewTest, AwakeTakesTheEngineComponentAndTracksDriveItsStates)
{
    fighter = FakeUnitScene::NewObject("Fighter");
    FakeUnitScene::Add<ZazavEngine::Animation>(fighter);
    AnimationPlayer* player = FakeUnitScene::Add<AnimationPlayer>(fighter);
    player->Awake();
    // The cast shows which kind of view Awake picked, since the player exposes it only through a
    // base type.
    ASSERT_NE(dynamic_cast<EngineAnimationView*>(player->GetAnimation()), nullptr);
    EXPECT_EQ(FakeAnimation::playAutomatically, 0);

    player->Initialise(nullptr);
    // Bare still gets a track although it has no clip, so track indices match the engine's state
    // indices; the missing clip costs only a warning.
    ASSERT_EQ(player->GetTracks().size(), 3u);
    EXPECT_EQ(player->GetTracks()[1]->name, "Jab");
    EXPECT_EQ(player->GetTracks()[1]->state.frameCount, 16);
    ASSERT_EQ(Warnings().size(), 1u); // the state without a clip
    EXPECT_NE(Warnings()[0].find("Bare"), std::string::npos);

    player->Play("Jab", 0, nullptr, 1, kAllAxes, false);
    // Play itself enables the state and sets its wrap mode, before any Tick. Time and weight are
    // checked only after Tick and Present.
    EXPECT_TRUE(State(1).enabled);
    EXPECT_EQ(State(1).wrap, ZazavEngine::WrapMode(AnimationWrap::ClampForever));
    EXPECT_EQ(player->GetCurrentClip(), FakeAnimation::clip);
    player->Tick();
    player->Present(0.0f);
    // One tick was run and Present got an offset of 0, so the state's time must be exactly one
    // tick, with a single sample taken.
    EXPECT_EQ(State(1).time, GameTime::TickSeconds);
    EXPECT_FLOAT_EQ(State(1).weight, 1.0f);
    EXPECT_EQ(FakeAnimation::samples, 1);

    // A snapshot puts back the engine state's values as the player gives
    // them (its tick's pose, its own speed), not what else changed since.
    State(1).speed = 0.75f;
    MemoryStream stream(256);
    GameBinaryWriter writer(stream);
    player->WriteState(writer);
    // Wipes the state back to time 0, weight 0, wrap 0 and disabled, so those values can only
    // return through ReadState. Name and length are given again because the defaults would differ.
    State(1) = FakeState{"Jab", 0.25f};
    // Writer and reader share one stream, so it must be rewound before reading.
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    player->ReadState(reader);
    EXPECT_EQ(State(1).speed, AnimationTrack::kEngineSpeed);
    EXPECT_EQ(State(1).time, GameTime::TickSeconds);
    EXPECT_FLOAT_EQ(State(1).weight, 1.0f);
    EXPECT_EQ(State(1).wrap, ZazavEngine::WrapMode(AnimationWrap::ClampForever));
    EXPECT_TRUE(State(1).enabled);

    // Playing a track without a clip is allowed: the current clip becomes null, and Jab's state is
    // switched off.
    player->Play("Bare", 0, nullptr, 0, kAllAxes, false);
    EXPECT_EQ(player->GetCurrentClip(), nullptr);
    EXPECT_FALSE(State(1).enabled);
}

// SetUp still fills the fake state table, so the missing Animation component alone makes the
// player choose the other view. Play, Tick and Present must then run without any track, and the
// frame stays at -1.
TEST_F(EngineAnimationViewTest, WithoutAnEngineComponentThePlayerRunsOnAnEmptyValueStore)
{
    fighter = FakeUnitScene::NewObject("Fighter");
    AnimationPlayer* player = FakeUnitScene::Add<AnimationPlayer>(fighter);
    player->Awake();
    ASSERT_NE(dynamic_cast<ValueAnimationView*>(player->GetAnimation()), nullptr);
    player->Initialise(nullptr);
    player->Play("Idle", 0, nullptr, 0, kAllAxes, false);
    player->Tick();
    player->Present(0.01f);
    EXPECT_EQ(player->GetCurrentFrame(), -1);
}

} // namespace
} // namespace anim_test
