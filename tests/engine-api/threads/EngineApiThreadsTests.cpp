// Concurrent additions to one invokable call's delegate lose nothing, and
// the JSON strategy's getter cache filled from several threads at once
// answers one member map per type.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine-api/EngineApi.h"
#include "engine-api/EngineJson.h"
#include "engine-api/SerializedEvent.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"

namespace TestThreads
{
// The target of the delegates in the first test and the type looked up in the second. Only value
// is registered as a field, so its getter map has one entry; calls stays out of it.
class Counter : public script::Object
{
public:
    static inline std::atomic<int> calls{0};
    int32_t value = 1;
    void Run() { ++calls; }
};
void Register(script::ImageBuilder& b)
{
    b.Class<Counter>("TestThreads", "Counter").Field("value", &Counter::value).Method("Run", &Counter::Run);
}
} // namespace TestThreads

namespace
{
class EngineApiThreads : public testing::Test
{
protected:
    void SetUp() override
    {
        // The registrars are added on the first SetUp of the process, while the runtime itself
        // starts and shuts down around each test.
        static bool added = false;
        if (!added)
        {
            engine_api::AddEngineApiImageRegistrar();
            script::AddImageRegistrar("TestThreads.dll", &TestThreads::Register);
        }
        added = true;
        script::Initialize("AOT Root Domain");
        ASSERT_NE(script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName), nullptr);
        ASSERT_NE(script::AssemblyOpen(script::DomainGet(), "TestThreads.dll"), nullptr);
    }
    void TearDown() override { script::Shutdown(); }

    // Runs f(0) and f(1) on two threads and returns once both have ended, so the caller can then
    // read what they did without a lock.
    template <class F> static void OnTwoThreads(F f)
    {
        std::atomic<int> ready{0};
        auto run = [&](int index) {
            script::Thread* thread = script::ThreadAttach(script::DomainGet());
            ++ready;
            // Neither thread enters f before both are attached; without this wait the first could
            // finish before the second starts, and nothing would overlap.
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

TEST_F(EngineApiThreads, ConcurrentDelegateAdditionsLoseNothing)
{
    using ZazavEngine::Events::InvokableCall;
    auto* target = script::New<TestThreads::Counter>();
    script::Method* run = script::ClassGetMethodFromName(script::ClassOf<TestThreads::Counter>(), "Run", 0);
    constexpr int kPerThread = 300;
    std::vector<script::Delegate*> actions;
    // Made beforehand so that the threads do nothing but add: index 0 takes delegates 0 to 299,
    // index 1 takes 300 to 599.
    for (int i = 0; i < 2 * kPerThread; ++i)
        actions.push_back(script::DelegateCreate(ZazavEngine::Events::EventActionClass(), target, run));
    auto* call = InvokableCall::New(static_cast<script::Delegate*>(nullptr));
    OnTwoThreads([&](int index) {
        for (int i = index * kPerThread; i < (index + 1) * kPerThread; ++i)
            call->add_Delegate(actions[static_cast<size_t>(i)]);
    });
    // The count is static, so it is set to 0 before the one Invoke; 600 delegates must then give
    // 600 calls, and an overwritten addition would give fewer.
    TestThreads::Counter::calls = 0;
    call->Invoke(script::ArrayOf<script::Object*>());
    EXPECT_EQ(TestThreads::Counter::calls.load(), 2 * kPerThread);

    OnTwoThreads([&](int index) {
        for (int i = index * kPerThread; i < (index + 1) * kPerThread; ++i)
            call->remove_Delegate(actions[static_cast<size_t>(i)]);
    });
    // Taking out the last delegate leaves null, so a lost removal would show here as a delegate
    // still held.
    EXPECT_EQ(call->m_Delegate, nullptr);
}

TEST_F(EngineApiThreads, TheGetterCacheAnswersOneMapPerTypeAcrossThreads)
{
    ZazavEngine::ReflectionJsonStrategy* strategy = ZazavEngine::EngineJson::GetReflectionStrategy();
    // Each thread writes only its own element, and the test reads them after the join.
    const ZazavEngine::ReflectionJsonStrategy::Getters* seen[2] = {};
    OnTwoThreads([&](int index) {
        seen[index] = &strategy->m_GetCache.Get(script::ClassOf<TestThreads::Counter>());
        for (int i = 0; i < 100; ++i)
            strategy->m_GetCache.Get(script::ClassOf<TestThreads::Counter>());
    });
    ASSERT_EQ(seen[0]->size(), 1u);
    ASSERT_EQ(seen[1]->size(), 1u);
    // The two answers are compared by the field they hold; Count then shows that the racing first
    // lookups left a single entry for the type.
    EXPECT_EQ((*seen[0])[0].field, (*seen[1])[0].field);
    EXPECT_EQ(strategy->m_GetCache.Count(), 1u);
}
} // namespace
