// The scene manager's notifications reach the managed SceneManager's
// listeners once the engine assembly's common classes are looked up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Scenes/PreloadServices.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoManager.h"
#include "engine-api/SceneManagement.h"
#include "tests/Runtime/Scripting/Components/ScriptComponentWorld.h"
#include "tests/support/LogCapture.h"

using ZazavEngine::SceneManagement::LoadSceneMode;
using ZazavEngine::SceneManagement::Scene;
using ZazavEngine::SceneManagement::SceneManager;

namespace
{
// The listeners are plain functions and carry no state of their own, so they write what they hear
// to this shared list. It is emptied before each test.
std::vector<std::string> g_Heard;

// Writes the scene handle and the mode as numbers, so handle 7 with mode 1 gives "loaded 7 1".
void OnLoaded(Scene scene, LoadSceneMode mode)
{
    g_Heard.push_back("loaded " + std::to_string(scene.m_Handle) + " " + std::to_string(int(mode)));
}
void OnLoadedRaises(Scene, LoadSceneMode)
{
    script::RaiseInvalidOperation("listener failed");
}
void OnUnloaded(Scene scene)
{
    g_Heard.push_back("unloaded " + std::to_string(scene.m_Handle));
}
void OnChanged(Scene a, Scene b)
{
    g_Heard.push_back("changed " + std::to_string(a.m_Handle) + " " + std::to_string(b.m_Handle));
}

class SceneNotificationTest : public ScriptComponentWorld
{
protected:
    void SetUp() override
    {
        // The scripting world is set up before the managed listener fields are touched, and
        // TearDown clears those fields before the world goes down.
        ScriptComponentWorld::SetUp();
        g_Heard.clear();
        Clear();
    }
    void TearDown() override
    {
        Clear();
        ScriptComponentWorld::TearDown();
    }
    // The listener fields are static and outlive a test. One left behind would be called by the
    // notifications of the next test.
    static void Clear()
    {
        SceneManager::sceneLoaded = nullptr;
        SceneManager::sceneUnloaded = nullptr;
        SceneManager::activeSceneChanged = nullptr;
    }
    // Wraps a native function in a delegate of the named nested class, written with a slash as in
    // "SceneManager/SceneLoadedAction". The function comes in as an untyped pointer, so the
    // compiler cannot check it. Its parameters must match those of the delegate class.
    script::Delegate* Listener(const char* nested, const void* fn)
    {
        ScriptingClassPtr c = GetScriptingClassByName("ZazavEngine.dll", "ZazavEngine.SceneManagement", nested);
        return script::DelegateFromFunctionPointer(c, fn);
    }
};
} // namespace

TEST_F(SceneNotificationTest, LoadsUnloadsAndActiveSceneChangesReachTheListeners)
{
    PreloadServices& services = GetPreloadServices();
    // These checks are fatal because the services are function pointers that are called below.
    ASSERT_NE(GetCommonScriptingClasses().internalSceneLoaded, nullptr);
    ASSERT_NE(services.sceneLoaded, nullptr);
    ASSERT_NE(services.sceneUnloaded, nullptr);
    ASSERT_NE(services.activeSceneChanged, nullptr);
    SceneManager::sceneLoaded =
        Listener("SceneManager/SceneLoadedAction", reinterpret_cast<const void*>(&OnLoaded));
    SceneManager::sceneUnloaded =
        Listener("SceneManager/SceneUnloadedAction", reinterpret_cast<const void*>(&OnUnloaded));
    SceneManager::activeSceneChanged =
        Listener("SceneManager/ActiveSceneChangedAction", reinterpret_cast<const void*>(&OnChanged));
    services.sceneLoaded(7, 1);
    services.activeSceneChanged(2, 7);
    services.sceneUnloaded(2);
    // One comparison checks the values and the order: each notification has reached its listener
    // by the time the call returns.
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"loaded 7 1", "changed 2 7", "unloaded 2"}));
}

TEST_F(SceneNotificationTest, AListenersExceptionIsLoggedAndGoesNoFurther)
{
    SceneManager::sceneLoaded =
        Listener("SceneManager/SceneLoadedAction", reinterpret_cast<const void*>(&OnLoadedRaises));
    LogCapture log;
    // The exception has to be caught inside this call. If it came out here, the test would fail
    // before it looked at the log.
    GetPreloadServices().sceneLoaded(7, 0);
    EXPECT_TRUE(log.Contains("listener failed"));
}

TEST_F(SceneNotificationTest, WithoutTheRuntimeNotificationsDoNothing)
{
    SceneManager::sceneLoaded =
        Listener("SceneManager/SceneLoadedAction", reinterpret_cast<const void*>(&OnLoaded));
    // The listener stays set while the looked-up classes are dropped, so an empty list means the
    // notification stopped early and not that nobody was listening.
    ResetCommonScriptingClasses();
    GetPreloadServices().sceneLoaded(7, 1);
    EXPECT_TRUE(g_Heard.empty());
    // The class table is shared state, so it is built again for the tests that follow.
    RebuildCommonScriptingClasses();
}
