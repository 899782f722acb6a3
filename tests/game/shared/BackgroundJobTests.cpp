// The background job: the waiting coroutine starts the work on its first
// step, waits while it runs, ends once it is done; disposing ends the wait
// but not the work; a throwing function fails the job instead of hanging it.

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "game/shared/BackgroundJob.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;

std::atomic<bool> g_Gate{true};
std::atomic<int> g_JobCalls{0};

int64_t Answer(script::String* text, bool& succeeded)
{
    while (!g_Gate.load())
        std::this_thread::yield();
    ++g_JobCalls;
    succeeded = text != nullptr && script::StringLength(text) == 2;
    return succeeded ? 42 : 0;
}
int64_t Throws(script::String*, bool& succeeded)
{
    succeeded = true;
    throw std::runtime_error("digest failed");
}

class BackgroundJobTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        g_Gate = true;
        g_JobCalls = 0;
    }
    // Steps the coroutine like the engine, a frame at a time; the number of steps.
    static int RunToEnd(script::IEnumerator routine)
    {
        int steps = 0;
        while (routine.MoveNext())
        {
            ++steps;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return steps;
    }
};

TEST_F(BackgroundJobTest, TheResultArrivesWhenTheCoroutineEnds)
{
    script::Rooted<TextNumberJob> job = TextNumberJob::New(script::StringNew("ok"), &Answer);
    EXPECT_EQ(job->get_result(), 0);
    EXPECT_FALSE(job->get_succeeded());
    script::IEnumerator routine = job->Run();
    EXPECT_EQ(g_JobCalls.load(), 0); // nothing before the first step
    RunToEnd(routine);
    EXPECT_EQ(job->get_result(), 42);
    EXPECT_TRUE(job->get_succeeded());
    EXPECT_EQ(g_JobCalls.load(), 1);

    // A second coroutine runs the function again, from a reset job.
    job->m_Argument = script::StringNew("bad");
    RunToEnd(job->Run());
    EXPECT_FALSE(job->get_succeeded());
    EXPECT_EQ(job->get_result(), 0);
    EXPECT_EQ(g_JobCalls.load(), 2);
    EXPECT_EQ(game_test::Log().size(), 0u);
}

TEST_F(BackgroundJobTest, DisposingTheWaitLeavesTheWorkToFinish)
{
    g_Gate = false;
    script::Rooted<TextNumberJob> job = TextNumberJob::New(script::StringNew("ok"), &Answer);
    script::IEnumerator routine = job->Run();
    script::Rooted<script::Object> enumerator = routine.Get();
    EXPECT_TRUE(routine.MoveNext()); // waiting
    script::Method* dispose = script::ClassGetMethodFromName(script::ObjectGetClass(enumerator), "Dispose", 0);
    ASSERT_NE(dispose, nullptr);
    script::Object* error = nullptr;
    script::MethodInvoke(dispose, enumerator.Get(), nullptr, &error);
    EXPECT_EQ(error, nullptr);
    EXPECT_FALSE(routine.MoveNext()); // ended at once
    EXPECT_TRUE(job->IsRunning());
    g_Gate = true;
    while (job->IsRunning())
        std::this_thread::yield();
    EXPECT_EQ(job->get_result(), 42);
    EXPECT_TRUE(job->get_succeeded());
}

// The original job caught nothing, so a throwing function left the running
// flag set and the coroutine waiting for ever.
TEST_F(BackgroundJobTest, AThrowingFunctionFailsTheJob)
{
    script::Rooted<TextNumberJob> job = TextNumberJob::New(script::StringNew("ok"), &Throws);
    RunToEnd(job->Run());
    EXPECT_FALSE(job->get_succeeded());
    EXPECT_FALSE(job->IsRunning());
    ASSERT_EQ(game_test::CountLog(4), 1);
    EXPECT_EQ(game_test::Log()[0].text, "BackgroundJob: digest failed");
}

TEST_F(BackgroundJobTest, TheJobClassesAreInTheGameImage)
{
    script::Class* job = GameClass("BackgroundJob`2[System.String,System.Int64]");
    ASSERT_NE(job, nullptr);
    EXPECT_TRUE(script::ClassIsInflated(job));
    EXPECT_NE(script::ClassGetMethodFromName(job, "Run", 0), nullptr);
    EXPECT_NE(script::ClassGetPropertyFromName(job, "succeeded"), nullptr);
    EXPECT_TRUE(script::ClassIsGeneric(GameClass("BackgroundJob`2")));
    EXPECT_NE(script::ClassGetMethodFromName(GameClass("ObjectUtil"), "Instantiate", 3), nullptr);
    EXPECT_TRUE(script::ClassIsInterface(GameClass("IEventListener")));
}
} // namespace
