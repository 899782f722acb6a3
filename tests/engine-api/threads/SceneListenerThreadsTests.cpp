// SceneManager.sceneLoaded changed from two threads at once: its add and
// remove swap the field by compare-and-swap, so no listener is lost.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine-api/EngineApi.h"
#include "engine-api/SceneManagement.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace
{
using ZazavEngine::SceneManagement::LoadSceneMode;
using ZazavEngine::SceneManagement::Scene;
using ZazavEngine::SceneManagement::SceneManager;

// Counts calls of the free function below, which the listeners wrap by its pointer and so need no
// script object as target.
std::atomic<int> g_SceneLoadedCalls{0};
void CountSceneLoaded(Scene, LoadSceneMode)
{
    ++g_SceneLoadedCalls;
}

class SceneListenerThreads : public testing::Test
{
protected:
    void SetUp() override
    {
        engine_api::AddEngineApiImageRegistrar();
        script::Initialize("AOT Root Domain");
        ASSERT_NE(script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName), nullptr);
        // The field is static and could carry listeners from an earlier test into the count.
        SceneManager::sceneLoaded = nullptr;
    }
    void TearDown() override
    {
        // Cleared before Shutdown so that the static field does not keep delegates of a runtime
        // that has ended.
        SceneManager::sceneLoaded = nullptr;
        script::Shutdown();
    }

    template <class F> static void OnTwoAttachedThreads(F f)
    {
        std::atomic<int> ready{0};
        auto run = [&](int index) {
            script::Thread* thread = script::ThreadAttach(script::DomainGet());
            ++ready;
            // Both threads must be attached before either goes on, otherwise the compare-and-swap
            // might never meet a competing change.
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

TEST_F(SceneListenerThreads, TwoThreadsAddingAndRemovingLoseNoListener)
{
    constexpr int kPerThread = 1000;
    // The slash in the name separates the outer class from the delegate type nested in it.
    script::Class* action = script::ClassFromName(script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName),
                                                  "ZazavEngine.SceneManagement", "SceneManager/SceneLoadedAction");
    ASSERT_NE(action, nullptr);
    // Made before the threads start; no collection runs while the test holds them.
    std::vector<script::Delegate*> listeners;
    for (int i = 0; i < 2 * kPerThread; ++i)
        listeners.push_back(script::DelegateFromFunctionPointer(action, reinterpret_cast<const void*>(&CountSceneLoaded)));

    // Index 0 adds listeners 0 to 999 and index 1 adds 1000 to 1999, so no listener is added
    // twice.
    OnTwoAttachedThreads([&](int index) {
        for (int i = index * kPerThread; i < (index + 1) * kPerThread; ++i)
            SceneManager::add_sceneLoaded(listeners[size_t(i)]);
    });
    g_SceneLoadedCalls = 0;
    // Raises the event once on the test's own thread. Each listener adds one, so the count must be
    // 2000.
    SceneManager::Internal_SceneLoaded(Scene{1}, LoadSceneMode::Single);
    EXPECT_EQ(g_SceneLoadedCalls.load(), 2 * kPerThread);

    OnTwoAttachedThreads([&](int index) {
        for (int i = index * kPerThread; i < (index + 1) * kPerThread; ++i)
            SceneManager::remove_sceneLoaded(listeners[size_t(i)]);
    });
    // The field returns to null only if none of the 2000 removals was overwritten by the other
    // thread.
    EXPECT_EQ(SceneManager::sceneLoaded, nullptr);
}
} // namespace
