// The swipe detector on scripted touches: distance, time limit, direction,
// the reports switch, slot reuse, and the list's swipe events on the bus.
#include <gtest/gtest.h>

#include "game/flow/EventBus.h"
#include "game/flow/input/TouchInput.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using ZazavEngine::Touch;
using ZazavEngine::TouchPhase;
using zz::game::SwipeConfig;
using zz::game::TouchInput;

// Feeds scripted touch frames to the swipe detector and checks what it reports. A test sets the
// frame and the time, then calls Update, directly or through PlayerInputList::Poll; the detector
// reads both from the static source and calls Left or Right, which append to the vector passed as
// user pointer. A track starts when a finger begins and ends with a swipe, past the time limit, on
// lifting, or when the finger is missing from a frame. The last test follows the swipes on to the
// event bus.
class ScriptedTouches : public zz::game::ITouchSource
{
public:
    // The frame stays as it is, so it is given again at every read until Set replaces it.
    void ReadTouches(std::vector<Touch>& out) override { out = frame; }
    float Time() override { return now; }
    void Set(std::initializer_list<std::tuple<int32_t, TouchPhase, float, float>> touches)
    {
        frame.clear();
        for (auto [id, phase, x, y] : touches)
        {
            // Value-initialised, so the fields not set below are zero.
            Touch t{};
            t.fingerId = id;
            t.phase = phase;
            t.position = ZazavEngine::Vector2{x, y};
            frame.push_back(t);
        }
    }
    std::vector<Touch> frame;
    float now = 0.0f;
};

struct Swipe
{
    char side;
    float sx, sy, ex, ey;
    // Floats are compared exactly, which works because the detector reports the touch coordinates
    // unchanged.
    bool operator==(const Swipe&) const = default;
};

class TouchInputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TouchInput::SetSource(&touches);
        TouchInput::SetEnabled(true);
    }
    void TearDown() override
    {
        // The source pointer is static and the touches belong to this fixture, so it must be
        // cleared before they are destroyed. The switch is static too, and one test turns it off.
        TouchInput::SetSource(nullptr);
        TouchInput::SetEnabled(true);
    }
    static void Left(float sx, float sy, float ex, float ey, void* u)
    {
        static_cast<std::vector<Swipe>*>(u)->push_back({'L', sx, sy, ex, ey});
    }
    static void Right(float sx, float sy, float ex, float ey, void* u)
    {
        static_cast<std::vector<Swipe>*>(u)->push_back({'R', sx, sy, ex, ey});
    }
    // Finger 1 down at (100, 50) at time 0, then moved to (x, y) at time t.
    void Drag(float x, float y, float t)
    {
        // The start position and time are fixed, so the sideways distance is x - 100 and the
        // track's age is t.
        touches.now = 0.0f;
        touches.Set({{1, TouchPhase::Began, 100, 50}});
        input.Update();
        touches.now = t;
        touches.Set({{1, TouchPhase::Moved, x, y}});
        input.Update();
    }
    ScriptedTouches touches;
    std::vector<Swipe> swipes;
    // A swipe needs 80 sideways, and a track may last 3.0 in the units of Time().
    TouchInput input{SwipeConfig{80.0f, 3.0f}, &Left, &Right, &swipes};
};

TEST_F(TouchInputTest, ASidewaysMoveOfTheDistanceReportsItsDirectionOnce)
{
    struct Case
    {
        float x, y, t;
        std::vector<Swipe> expected;
    };
    // The first two cases move exactly 80 (180 - 100 and 20 - 100), so the distance itself already
    // counts. The 10 of vertical movement in the first does not matter.
    const Case cases[] = {
        {180, 60, 0.5f, {{'R', 100, 50, 180, 60}}},
        {20, 50, 0.5f, {{'L', 100, 50, 20, 50}}},
        {179, 50, 0.5f, {}},                        // below the distance
        {100, 400, 0.5f, {}},                       // vertical only
        {200, 50, 3.5f, {{'R', 100, 50, 200, 50}}}, // the move counts before the time check
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        swipes.clear();
        // Each case gets a detector without tracks from the case before. It is copied into the
        // member because Drag works on that one.
        TouchInput fresh(SwipeConfig{80.0f, 3.0f}, &Left, &Right, &swipes);
        input = fresh;
        Drag(c.x, c.y, c.t);
        EXPECT_EQ(swipes, c.expected);
        // A reported track has ended: more movement reports nothing.
        if (!c.expected.empty())
        {
            touches.Set({{1, TouchPhase::Moved, c.x * 3, c.y}});
            input.Update();
            EXPECT_EQ(swipes, c.expected);
        }
    }
}

TEST_F(TouchInputTest, ATrackPastTheTimeLimitOrLiftedEndsWithoutASwipe)
{
    // The move is only 20, short of 80, and 3.5 is past the limit of 3.0, so the track ends by
    // time.
    Drag(120, 50, 3.5f);
    EXPECT_FALSE(input.GetTracks()[0].isActive);
    // 300 would be far enough from the start, but a Moved touch does not open a track; only a new
    // Began does.
    touches.Set({{1, TouchPhase::Moved, 300, 50}});
    input.Update();
    EXPECT_TRUE(swipes.empty());

    // Half a swipe, within the time: 150 - 100 = 50. Lifting the finger must end the track without
    // reporting it.
    Drag(150, 50, 0.1f);
    touches.Set({{1, TouchPhase::Ended, 150, 50}});
    input.Update();
    EXPECT_FALSE(input.GetTracks()[0].isActive);
    EXPECT_TRUE(swipes.empty());
    // A stationary finger keeps its track; a missing one ends it.
    Drag(110, 50, 0.1f);
    touches.Set({{1, TouchPhase::Stationary, 110, 50}});
    input.Update();
    EXPECT_TRUE(input.GetTracks()[0].isActive);
    touches.Set({});
    input.Update();
    EXPECT_FALSE(input.GetTracks()[0].isActive);
}

TEST_F(TouchInputTest, WithReportsOffAQualifyingMoveEndsItsTrackSilently)
{
    TouchInput::SetEnabled(false);
    // The move of 200 qualifies, so the track ends although no callback runs.
    Drag(300, 50, 0.2f);
    EXPECT_FALSE(input.GetTracks()[0].isActive);
    TouchInput::SetEnabled(true);
    // With reports on again the finger is 220 from its start, yet nothing comes: the silenced
    // swipe is not delivered late.
    touches.Set({{1, TouchPhase::Moved, 320, 50}});
    input.Update();
    EXPECT_TRUE(swipes.empty());
}

TEST_F(TouchInputTest, FingersBeganInOneFrameTakeDistinctSlotsAndFreedSlotsAreReused)
{
    touches.Set({{4, TouchPhase::Began, 10, 10}, {9, TouchPhase::Began, 500, 10}});
    input.Update();
    ASSERT_EQ(input.GetTracks().size(), 2u);
    EXPECT_EQ(input.GetTracks()[0].fingerId, 4);
    EXPECT_EQ(input.GetTracks()[1].fingerId, 9);
    // Finger 4 moves 100 - 10 = 90 to the right and finger 9 moves 400 - 500 = -100, so both
    // qualify in one update and are reported in slot order.
    touches.Set({{4, TouchPhase::Moved, 100, 10}, {9, TouchPhase::Moved, 400, 12}});
    input.Update();
    EXPECT_EQ(swipes, (std::vector<Swipe>{{'R', 10, 10, 100, 10}, {'L', 500, 10, 400, 12}}));
    touches.Set({{5, TouchPhase::Began, 1, 1}});
    input.Update();
    // Both tracks ended with their swipes, so finger 5 takes slot 0 and the list does not grow to
    // three.
    EXPECT_EQ(input.GetTracks().size(), 2u);
    EXPECT_EQ(input.GetTracks()[0].fingerId, 5);
}

TEST(TouchInputFind, FindTouchClearsTheOutValueWhenNoFingerMatches)
{
    std::vector<Touch> list(2);
    list[0].fingerId = 3;
    list[1].fingerId = 8;
    list[1].tapCount = 2;
    Touch out{};
    EXPECT_TRUE(TouchInput::FindTouch(8, list, out));
    EXPECT_EQ(out.tapCount, 2);
    // `out` still holds finger 8's touch from the call above, and a failed search must wipe it.
    // The zeroed fingerId is no sign of a match, so callers have to go by the return value.
    EXPECT_FALSE(TouchInput::FindTouch(1, list, out));
    EXPECT_EQ(out.fingerId, 0);
    EXPECT_EQ(out.tapCount, 0);
}

// The installed detector: the list's two swipes reach the bus as 2003 and 2004.
class InstalledSwipeTest : public game_test::GameTestWorld
{
protected:
    class Ids : public zz::game::IEventListener
    {
    public:
        void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override
        {
            ids.push_back(id);
            // A null array is recorded as -1, to tell it from an empty one, which gives 0.
            sizes.push_back(args.Get() != nullptr ? static_cast<int32_t>(args.Length()) : -1);
        }
        std::vector<int32_t> ids, sizes;
    };
};

TEST_F(InstalledSwipeTest, LeftAndRightSwipesArePostedAsTheirEvents)
{
    ScriptedTouches touches;
    TouchInput::SetSource(&touches);
    zz::game::PlayerInputList::Reset();
    TouchInput::Install();
    zz::game::PlayerInputList::Init();
    Ids listener;
    zz::game::EventBus::get_Instance()->AddListener(&listener);
    // The distance is taken from the configured constants, so the test follows them when they
    // change. The null callbacks do no harm because this detector is only asked for its
    // configuration.
    const float d = TouchInput(SwipeConfig::FromConstants(), nullptr, nullptr).GetConfig().minSwipeDistance;
    touches.Set({{1, TouchPhase::Began, 500, 0}, {2, TouchPhase::Began, 0, 0}});
    zz::game::PlayerInputList::Poll();
    // Each finger moves by exactly the minimum distance, 1 to the left and 2 to the right, which
    // gives 2003 before 2004.
    touches.Set({{1, TouchPhase::Moved, 500 - d, 0}, {2, TouchPhase::Moved, d, 0}});
    zz::game::PlayerInputList::Poll();
    EXPECT_EQ(listener.ids, (std::vector<int32_t>{2003, 2004}));
    EXPECT_EQ(listener.sizes, (std::vector<int32_t>{2, 2}));
    // The bus and the input source were given addresses of locals, so both are undone before the
    // test returns. The checks above are EXPECTs, which carry on after a failure, so these lines
    // are still reached.
    zz::game::EventBus::get_Instance()->RemoveListener(&listener);
    zz::game::PlayerInputList::Reset();
    TouchInput::SetSource(nullptr);
}

} // namespace
