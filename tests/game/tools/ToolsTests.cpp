// Player input words and swipes, and the coroutine scheduler with routines
// written as C++ coroutines that log their steps.

#include <string>
#include <vector>

#include "engine-api/Vector2.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameTime.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/shared/EventListeners.h"
#include "game/tools/CoroutineScheduler.h"
#include "game/tools/PlayerInput.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;
using Args = script::ArrayOf<script::Object*>;

// Checks the player input words, the swipe events and the coroutine scheduler, mostly through this
// one shared log. Routines append a line with the frame at each step and the swipe listener one
// for each event; Joined makes a single string of them, so one comparison covers what ran, when
// and in which order. Scheduled routines advance inside Tick, whose frame and time the tests
// choose themselves, so no test really waits. The input list, the pause state and the event bus
// are static, so the fixture resets them around each test.
std::vector<std::string> g_Log;

class SwipeRecorder : public script::Object, public IEventListener
{
public:
    void OnEvent(int32_t id, Args args) override
    {
        // Both arguments arrive as boxed vectors. The log keeps just their x, cut to whole
        // numbers, so {10, 0} and {1, 0} give "10,1".
        auto* a = static_cast<ZazavEngine::Vector2*>(script::Unbox(script::ArrayGetReference(args.Get(), 0)));
        auto* b = static_cast<ZazavEngine::Vector2*>(script::Unbox(script::ArrayGetReference(args.Get(), 1)));
        g_Log.push_back(std::to_string(id) + " " + std::to_string(int(a->x)) + "," + std::to_string(int(b->x)));
    }
};

void RegisterTestClasses(script::ImageBuilder& b)
{
    b.Class<SwipeRecorder>("", "SwipeRecorder")
        .Implements<IEventListener>()
        .VirtualMethod("OnEvent", &SwipeRecorder::OnEvent);
}

class ToolsTest : public game_test::GameTestWorld
{
protected:
    // gtest runs this once before the suite's first SetUp, so the recorder class is registered
    // before a test creates one.
    static void SetUpTestSuite() { UseTestImage(&RegisterTestClasses); }
    void SetUp() override
    {
        GameTestWorld::SetUp();
        g_Log.clear();
        PlayerInputList::Reset();
        GameTime::GetSimTime().SetPaused(false);
        scheduler = script::New<CoroutineScheduler>();
        roots.emplace_back(scheduler);
    }
    void TearDown() override
    {
        PlayerInputList::Reset();
        // A failed ASSERT leaves the test body early, so a pause set there would carry over into
        // the next test without this.
        GameTime::GetSimTime().SetPaused(false);
        EventBus::Reset();
        roots.clear();
        GameTestWorld::TearDown();
    }
    CoroutineScheduler* scheduler = nullptr;
    std::vector<script::Rooted<script::Object>> roots;
};

script::Object* BoxInt(int32_t n)
{
    return script::Box(script::ClassOf<int32_t>(), &n);
}
script::Object* BoxFloat(float f)
{
    return script::Box(script::ClassOf<float>(), &f);
}

// Logs "<tag><step>@<frame>" before each yield of `what`, `steps` times.
script::IEnumerator Steps(std::string tag, int steps, int kind, CoroutineScheduler* s)
{
    // The kind picks what is yielded: 0 null, 1 three frames, 2 half a second, 3 zero frames. Any
    // other kind yields nothing and runs through all its steps in one go.
    for (int i = 0; i < steps; ++i)
    {
        g_Log.push_back(tag + std::to_string(i) + "@" + std::to_string(s->frame));
        if (kind == 0)
            co_yield nullptr;
        else if (kind == 1)
            co_yield BoxInt(3);
        else if (kind == 2)
            co_yield BoxFloat(0.5f);
        else if (kind == 3)
            co_yield BoxInt(0);
    }
    // Reached on the resume after the last yield, so the frame logged here is the one on which the
    // last wait ended.
    g_Log.push_back(tag + "end@" + std::to_string(s->frame));
}

script::IEnumerator WaitOn(std::string tag, ScheduledCoroutine* other, CoroutineScheduler* s)
{
    // The parameter is a plain pointer; the Rooted lives in the coroutine's frame and so holds the
    // target across the suspension.
    script::Rooted<ScheduledCoroutine> keep(other);
    co_yield keep.Get();
    g_Log.push_back(tag + "@" + std::to_string(s->frame));
}

script::IEnumerator YieldText(CoroutineScheduler* s)
{
    for (;;)
    {
        // Logged before the yield, so the log counts how often the routine was run even when its
        // yield raises.
        g_Log.push_back("text@" + std::to_string(s->frame));
        co_yield script::StringNew("nope");
    }
}

std::string Joined()
{
    std::string s;
    for (const std::string& l : g_Log)
        s += (s.empty() ? "" : " ") + l;
    return s;
}
} // namespace

TEST_F(ToolsTest, InputWordsAreTakenOnceAndRefusedWhilePaused)
{
    PlayerInputList::Init();
    ASSERT_EQ(PlayerInputList::Count(), 2);
    PlayerInput& p0 = PlayerInputList::Get(0);
    EXPECT_TRUE(p0.AddButton(35));
    EXPECT_EQ(p0.Bits(), 8u);
    EXPECT_TRUE(p0.IsButtonDown(35));
    EXPECT_EQ(p0.TakeInput(), 8u);
    // Taking the word also empties it, so the same press is not handed out twice.
    EXPECT_EQ(p0.TakeInput(), 0u);
    GameTime::GetSimTime().SetPaused(true);
    EXPECT_FALSE(p0.AddInput(1));
    EXPECT_EQ(p0.Bits(), 0u);
    GameTime::GetSimTime().SetPaused(false);
    p0.AddInput(4);
    PlayerInputList::Get(1).AddInput(8);
    // The holders' words are or-ed: 4 | 8 = 12, which does not contain 16.
    EXPECT_EQ(PlayerInputList::CombinedBits(), 12u);
    EXPECT_FALSE(PlayerInputList::AnyBits(16));
    EXPECT_TRUE(PlayerInputList::AnyButton(34));
    EXPECT_TRUE(PlayerInputList::AnyInput());
    std::string dump;
    PlayerInputList::Dump(dump, 0);
    EXPECT_EQ(dump, "PlayerInput holders: 2\n  holder 0 bits 4\n  holder 1 bits 8\n");
    PlayerInputList::ClearAll();
    EXPECT_FALSE(PlayerInputList::AnyInput());
    EXPECT_THROW(PlayerInputList::Get(2), IndexOutOfRangeError);
    EXPECT_THROW(PlayerInputList::Get(-1), IndexOutOfRangeError);
}

TEST_F(ToolsTest, SwipesPostTheirEventsWithBothPositions)
{
    static SwipeRecorder* recorder = nullptr;
    recorder = script::New<SwipeRecorder>();
    roots.emplace_back(recorder);
    EventBus::get_Instance()->AddListener(recorder);
    // Static, so that the factory lambda can write it without a capture.
    static ISwipeDetector* made = nullptr;
    class Detector : public ISwipeDetector
    {
    public:
        SwipeCallback left, right;
        void Poll() override
        {
            left({10, 0}, {1, 0});
            right({2, 0}, {20, 0});
        }
    };
    PlayerInputList::SetSwipeDetectorFactory(
        [](SwipeCallback l, SwipeCallback r) -> std::unique_ptr<ISwipeDetector>
        {
            auto d = std::make_unique<Detector>();
            d->left = l;
            d->right = r;
            // Ownership leaves with the returned unique_ptr; this raw copy serves for the identity
            // check below.
            made = d.get();
            return d;
        });
    PlayerInputList::Poll(); // no detector yet: nothing
    PlayerInputList::Init();
    EXPECT_EQ(PlayerInputList::GetSwipeDetector(), made);
    PlayerInputList::Poll();
    EXPECT_EQ(Joined(), "2003 10,1 2004 2,20");
    PlayerInputList::SetSwipeDetectorFactory(nullptr);
}

// Half a second on a 30 Hz display is 15 frames, whatever moment of the run
// the wait began at: the clock is a float difference of the engine's time,
// whose rounding moves with that moment.
TEST_F(ToolsTest, ATimedWaitThatEndsOnAFrameEndsOnItWheneverItBegan)
{
    for (int i = 0; i < 300; ++i)
    {
        // Starts lie 37 sixtieths of a second apart and run from 0.5 to about 184.9 seconds, so
        // the float rounding differs from one to the next.
        const double start = 0.5 + i * (1.0 / 60.0) * 37;
        g_Log.clear();
        scheduler->Schedule(Steps("t", 1, 2, scheduler));
        // Ticking on to frame 20 lets a late end show up as "tend@16" in the log instead of being
        // cut off.
        for (int f = 0; f <= 20; ++f)
            scheduler->Tick(f, static_cast<float>(start + f / 30.0) - static_cast<float>(start));
        EXPECT_EQ(Joined(), "t0@0 tend@15") << "began at " << start;
        scheduler->Clear();
    }
}

TEST_F(ToolsTest, EntriesRunFromTheNextTickAndWaitFramesAndTimes)
{
    EXPECT_EQ(scheduler->Schedule(script::IEnumerator()), nullptr);
    scheduler->Schedule(Steps("n", 2, 0, scheduler));
    EXPECT_TRUE(scheduler->HasEntries());
    EXPECT_TRUE(g_Log.empty());
    for (int f = 1; f <= 4; ++f)
        scheduler->Tick(f, 0.0f);
    EXPECT_EQ(Joined(), "n0@1 n1@2 nend@3");
    EXPECT_FALSE(scheduler->HasEntries());

    g_Log.clear();
    scheduler->Tick(10, 0.0f);
    scheduler->Schedule(Steps("i", 1, 1, scheduler));
    // The wait of 3 begun on frame 10 is due on 13, which is skipped here; the resume on 14 shows
    // that a passed frame counts as reached.
    for (int f : {10, 11, 12, 14, 15})
        scheduler->Tick(f, 0.0f);
    EXPECT_EQ(Joined(), "i0@10 iend@14");

    g_Log.clear();
    scheduler->Schedule(Steps("t", 1, 2, scheduler));
    scheduler->Tick(100, 2.0f);
    // Begun at 2.0, the wait is due at 2.5. The jump of 100 frames does not matter to a wait in
    // seconds, and 2.4 is too early.
    scheduler->Tick(200, 2.4f);
    scheduler->Tick(201, 2.5f);
    EXPECT_EQ(Joined(), "t0@100 tend@201");

    // A wait landing on 0 resumes rather than never.
    g_Log.clear();
    scheduler->Schedule(Steps("z", 1, 3, scheduler));
    scheduler->Tick(0, 0.0f);
    scheduler->Tick(0, 0.0f);
    EXPECT_EQ(Joined(), "z0@0 zend@0");

    FrameCounter counter;
    for (int i = 0; i < 30; ++i)
        counter.Count();
    // No elapsed time gives a rate of 0 instead of a division by zero; 30 counts over 2 seconds
    // give 15.
    EXPECT_EQ(counter.Rate(0.0f), 0.0f);
    EXPECT_EQ(counter.Rate(2.0f), 15.0f);
    counter.Reset();
    EXPECT_EQ(counter.count, 0);
}

TEST_F(ToolsTest, WaitingOnAnotherEntry)
{
    // The waiter is newer than its target: resumed the step after the target ends.
    g_Log.clear();
    ScheduledCoroutine* first = scheduler->Schedule(Steps("a", 1, 0, scheduler)); // older
    scheduler->Schedule(Steps("b", 1, 0, scheduler));
    scheduler->Schedule(WaitOn("waits-older", first, scheduler));
    // The walk goes newest first: the waiter is visited before `first`.
    scheduler->Tick(1, 0.0f); // a0 b0, waiter yields `first`
    scheduler->Tick(2, 0.0f); // aend bend; waits-older visited before a: not yet
    scheduler->Tick(3, 0.0f); // waits-older resumes
    EXPECT_EQ(Joined(), "b0@1 a0@1 bend@2 aend@2 waits-older@3");

    // The waiter is older than its target: resumed in the step the target ends.
    g_Log.clear();
    scheduler->Clear();
    static ScheduledCoroutine* s_Target = nullptr;
    // The initialiser above runs once per process, so a repeated run of this test needs the reset.
    s_Target = nullptr;
    // The lambda object is gone after this statement while its coroutine lives on, so a capture
    // would dangle. The scheduler is passed as a parameter, which is copied into the coroutine's
    // frame, and the target is read from a static.
    script::IEnumerator lateWaiter = [](CoroutineScheduler* s) -> script::IEnumerator
    {
        co_yield nullptr; // the target is scheduled meanwhile
        co_yield s_Target;
        g_Log.push_back("waits-newer@" + std::to_string(s->frame));
    }(scheduler);
    scheduler->Schedule(lateWaiter);
    scheduler->Tick(1, 0.0f);
    s_Target = scheduler->Schedule(Steps("c", 1, 0, scheduler));
    roots.emplace_back(s_Target);
    scheduler->Tick(2, 0.0f); // c0 (newest, first), waiter now waits on c
    scheduler->Tick(3, 0.0f); // cend, then the waiter in the same step
    EXPECT_EQ(Joined(), "c0@2 cend@3 waits-newer@3");
}

TEST_F(ToolsTest, AnUnsupportedYieldRaisesNamingTheTypeAndRunsAgain)
{
    scheduler->Schedule(YieldText(scheduler));
    script::Object* e = game_test::Raised([&] { scheduler->Tick(1, 0.0f); });
    ASSERT_NE(e, nullptr);
    EXPECT_NE(game_test::MessageOf(e).find("System.String"), std::string::npos) << game_test::MessageOf(e);
    // The entry stays scheduled after raising, so the second tick resumes it and raises again.
    EXPECT_TRUE(scheduler->HasEntries());
    EXPECT_NE(game_test::Raised([&] { scheduler->Tick(2, 0.0f); }), nullptr);
    EXPECT_EQ(Joined(), "text@1 text@2");
}
