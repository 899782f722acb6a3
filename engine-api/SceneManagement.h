#pragma once

// ZazavEngine.SceneManagement: the Scene record (the engine's handle of a
// loaded scene), the load mode and SceneManager, which loads scenes by name
// or build index and hands the engine's scene events to static listeners.
//
// The listener fields may be changed from any thread: sceneLoaded's add and
// remove swap the field by compare-and-swap; the engine invokes the listeners
// on the main thread through the Internal_ entries, which it calls by name.

#include "engine-api/AsyncOperation.h"
#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
namespace SceneManagement
{
struct Scene;

enum class LoadSceneMode : int32_t
{
    Single = 0,
    Additive = 1,
};

// clang-format off
#define ZZ_SCENE_INTERNAL_CALLS(ICALL)                                                                                 \
    ICALL(s_GetNameInternal, "ZazavEngine.SceneManagement.Scene::GetNameInternal(System.Int32)", script::String*(int32_t))
#define ZZ_SCENEMANAGER_INTERNAL_CALLS(ICALL)                                                                          \
    ICALL(s_INTERNAL_CALL_GetActiveScene,                                                                              \
          "ZazavEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene(ZazavEngine.SceneManagement.Scene&)", \
          void(Scene*))                                                                                                \
    ICALL(s_LoadSceneAsyncNameIndexInternal,                                                                           \
          "ZazavEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal(System.String,System.Int32,System.Boolean,System.Boolean)", \
          AsyncOperation*(script::String*, int32_t, int32_t, int32_t))
// clang-format on

struct Scene
{
    int32_t m_Handle;

    ZZ_INTERNAL_CALLS(ZZ_SCENE_INTERNAL_CALLS)

    int32_t get_handle() const { return m_Handle; }
    script::String* get_name() const { return s_GetNameInternal(m_Handle); }
    int32_t GetHashCode() const { return m_Handle; }
    // Only a boxed Scene (exactly that type) with the same handle.
    bool Equals(script::Object* other) const;
};

class SceneManager : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_SCENEMANAGER_INTERNAL_CALLS)

    static Scene GetActiveScene()
    {
        Scene scene{};
        s_INTERNAL_CALL_GetActiveScene(&scene);
        return scene;
    }
    static void LoadScene(script::String* sceneName) { LoadScene(sceneName, LoadSceneMode::Single); }
    static void LoadScene(script::String* sceneName, LoadSceneMode mode) { Load(sceneName, -1, mode, true); }
    static void LoadScene(int32_t sceneBuildIndex) { LoadScene(sceneBuildIndex, LoadSceneMode::Single); }
    static void LoadScene(int32_t sceneBuildIndex, LoadSceneMode mode) { Load(nullptr, sceneBuildIndex, mode, true); }
    static AsyncOperation* LoadSceneAsync(script::String* sceneName)
    {
        return LoadSceneAsync(sceneName, LoadSceneMode::Single);
    }
    static AsyncOperation* LoadSceneAsync(script::String* sceneName, LoadSceneMode mode)
    {
        return Load(sceneName, -1, mode, false);
    }

    // handler: a SceneManager/SceneLoadedAction; InvalidCastException when the
    // combined value is of another delegate class.
    static void add_sceneLoaded(script::Delegate* handler);
    static void remove_sceneLoaded(script::Delegate* handler);

    // The engine's entries, called by name on the main thread; a listener's
    // exception passes out to the engine.
    static void Internal_SceneLoaded(Scene scene, LoadSceneMode mode);
    static void Internal_SceneUnloaded(Scene scene);
    static void Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene);

    // Registered statics (roots); written only by compare-and-swap once
    // listeners may come from several threads.
    static inline script::Delegate* sceneLoaded = nullptr;
    static inline script::Delegate* sceneUnloaded = nullptr;
    static inline script::Delegate* activeSceneChanged = nullptr;
    static inline script::Class* s_SceneLoadedClass = nullptr;

private:
    // Additive only for mode 1 exactly.
    static AsyncOperation* Load(script::String* name, int32_t index, LoadSceneMode mode, bool synchronous)
    {
        return s_LoadSceneAsyncNameIndexInternal(name, index, mode == LoadSceneMode::Additive ? 1 : 0,
                                                 synchronous ? 1 : 0);
    }
};

void RegisterLoadSceneMode(script::ImageBuilder& image);
void RegisterScene(script::ImageBuilder& image);
void RegisterSceneManager(script::ImageBuilder& image);
} // namespace SceneManagement
} // namespace ZazavEngine
