// A typed event call's callback field changed from two threads at once:
// additions and removals lose nothing.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine-api/EngineApi.h"
#include "engine-api/EngineEvents.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"

namespace TestEventThreads
{
// OnFloat ignores its value and only counts, so the total tells how many callbacks one Invoke
// reached.
class Counter : public script::Object
{
public:
    static inline std::atomic<int> calls{0};
    void OnFloat(float) { ++calls; }
};
void Register(script::ImageBuilder& b)
{
    b.Class<Counter>("TestEventThreads", "Counter").Method("OnFloat", &Counter::OnFloat);
}
} // namespace TestEventThreads

namespace
{
using ZazavEngine::Events::EventCallCore;
using ZazavEngine::Events::ScriptEvent;

class EngineEventThreads : public testing::Test
{
protected:
    void SetUp() override
    {
        // Guards the test image's registrar alone, which is added once per process; the engine
        // image's registrar call is repeated on each SetUp.
        static bool added = false;
        engine_api::AddEngineApiImageRegistrar();
        if (!added)
            script::AddImageRegistrar("TestEventThreads.dll", &TestEventThreads::Register);
        added = true;
        script::Initialize("AOT Root Domain");
        ASSERT_NE(script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName), nullptr);
        ASSERT_NE(script::AssemblyOpen(script::DomainGet(), "TestEventThreads.dll"), nullptr);
    }
    void TearDown() override { script::Shutdown(); }

    // Calls f with 0 and 1 on two attached threads. The locals captured by reference stay valid
    // because both threads are joined before it returns.
    template <class F> static void OnTwoThreads(F f)
    {
        std::atomic<int> ready{0};
        auto run = [&](int index) {
            script::Thread* thread = script::ThreadAttach(script::DomainGet());
            ++ready;
            // Holds the first thread back until the second is attached too, so that the changes
            // made in f really compete.
            while (ready.load() < 2)
                std::this_thread::yield();
            f(index);
            script::ThreadDetach(thread);
        };
        std::thread a(run, 0), b(run, 1);
        a.join();
        b.join();
    }
};

TEST_F(EngineEventThreads, ConcurrentCallbackChangesLoseNothing)
{
    auto* target = script::New<TestEventThreads::Counter>();
    // The 1 is the parameter count, matching OnFloat's single float.
    script::Method* on = script::ClassGetMethodFromName(script::ClassOf<TestEventThreads::Counter>(), "OnFloat", 1);
    constexpr int kPerThread = 300;
    std::vector<script::Delegate*> callbacks;
    for (int i = 0; i < 2 * kPerThread; ++i)
        callbacks.push_back(ScriptEvent<float>::Callback(target, on));
    // Starts with no callback, so the count below comes from the added ones alone.
    EventCallCore* call = ScriptEvent<float>::New()->CreateCall(static_cast<script::Delegate*>(nullptr));
    OnTwoThreads([&](int index) {
        for (int i = index * kPerThread; i < (index + 1) * kPerThread; ++i)
            call->add_Delegate(callbacks[static_cast<size_t>(i)]);
    });
    TestEventThreads::Counter::calls = 0;
    auto args = script::ArrayOf<script::Object*>::New(1);
    float half = 0.5f;
    // Invoke takes its arguments as objects, so the float is boxed into a one-element array that
    // fits OnFloat's one parameter.
    args[0] = script::Box(script::ClassOf<float>(), &half);
    call->Invoke(args);
    // Two threads with 300 callbacks each make 600 calls; an addition overwritten by the other
    // thread would lower the count.
    EXPECT_EQ(TestEventThreads::Counter::calls.load(), 2 * kPerThread);

    OnTwoThreads([&](int index) {
        for (int i = index * kPerThread; i < (index + 1) * kPerThread; ++i)
            call->remove_Delegate(callbacks[static_cast<size_t>(i)]);
    });
    // The same 600 callbacks are removed in the same split, and only a complete removal brings the
    // field back to null.
    EXPECT_EQ(call->m_Delegate, nullptr);
}
} // namespace
