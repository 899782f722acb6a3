/*
 * Carries scene events from the engine to script listeners and registers the scene types.
 * Listeners for sceneLoaded are added and removed through one compare-and-swap loop; the Internal_
 * entries read a listener field once and invoke what they found. RegisterSceneManager has to run
 * before a listener is added, because it sets the delegate class that the loop checks against.
 */
#include "engine-api/SceneManagement.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
namespace SceneManagement
{
bool Scene::Equals(script::Object* other) const
{
    // The null test comes first because ObjectGetClass is given other next, and the class test has
    // to come before Unbox, because the cast below takes the bytes to be a Scene.
    if (other == nullptr || script::ObjectGetClass(other) != script::ClassOf<Scene>())
        return false;
    return static_cast<const Scene*>(script::Unbox(other))->m_Handle == m_Handle;
}

namespace
{
// change is DelegateCombine or DelegateRemove. It may run more than once for one call, since each
// lost race computes the result again from the newer value, so it must have no effect that a
// repeat would spoil.
template <class Change> void SwapSceneLoaded(script::Delegate* handler, Change&& change)
{
    auto* volatile* field = reinterpret_cast<void* volatile*>(&SceneManager::sceneLoaded);
    void* seen = __atomic_load_n(&SceneManager::sceneLoaded, __ATOMIC_ACQUIRE);
    for (;;)
    {
        script::Delegate* next = change(static_cast<script::Delegate*>(seen), handler);
        // Checked before the exchange, so a delegate of another class is not stored by this loop.
        // Null passes, so that removing the last listener can leave the field empty.
        if (next != nullptr && script::ObjectGetClass(next) != SceneManager::s_SceneLoadedClass)
            script::RaiseInvalidCast(script::ObjectGetClass(next), SceneManager::s_SceneLoadedClass);
        // Stores next only if the field still holds seen, and returns what it held. Say the field
        // was null and this thread adds A while another stores B: the exchange returns B, nothing
        // is written, and the next round combines B with A, so neither is lost.
        void* found = script::AtomicCompareExchangePointer(field, next, seen);
        if (found == seen)
            return;
        seen = found;
    }
}
} // namespace

void SceneManager::add_sceneLoaded(script::Delegate* handler)
{
    SwapSceneLoaded(handler, [](script::Delegate* a, script::Delegate* b) { return script::DelegateCombine(a, b); });
}

void SceneManager::remove_sceneLoaded(script::Delegate* handler)
{
    SwapSceneLoaded(handler, [](script::Delegate* a, script::Delegate* b) { return script::DelegateRemove(a, b); });
}

namespace
{
void InvokeListeners(script::Delegate* listeners, void** args)
{
    // The exception comes back through this pointer and is raised only after DelegateInvoke has
    // returned.
    script::Object* exception = nullptr;
    script::DelegateInvoke(listeners, args, &exception);
    if (exception != nullptr)
        script::Raise(exception);
}
} // namespace

void SceneManager::Internal_SceneLoaded(Scene scene, LoadSceneMode mode)
{
    // One load into a local, so the null test and the call use the same delegate even if another
    // thread changes the field in between.
    script::Delegate* listeners = __atomic_load_n(&sceneLoaded, __ATOMIC_ACQUIRE);
    if (listeners == nullptr)
        return;
    // Addresses of the parameters in the order of SceneLoadedAction's signature, scene then mode;
    // they stay valid because the call ends before this function does.
    void* args[] = {&scene, &mode};
    InvokeListeners(listeners, args);
}

void SceneManager::Internal_SceneUnloaded(Scene scene)
{
    script::Delegate* listeners = __atomic_load_n(&sceneUnloaded, __ATOMIC_ACQUIRE);
    if (listeners == nullptr)
        return;
    void* args[] = {&scene};
    InvokeListeners(listeners, args);
}

void SceneManager::Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene)
{
    script::Delegate* listeners = __atomic_load_n(&activeSceneChanged, __ATOMIC_ACQUIRE);
    if (listeners == nullptr)
        return;
    // Previous scene first, then the new one; both are Scene, so a swapped order would compile
    // unnoticed.
    void* args[] = {&previousActiveScene, &newActiveScene};
    InvokeListeners(listeners, args);
}

void RegisterLoadSceneMode(script::ImageBuilder& image)
{
    image.Enum<LoadSceneMode>("ZazavEngine.SceneManagement", "LoadSceneMode")
        .Constant("Single", 0)
        .Constant("Additive", 1);
}

void RegisterScene(script::ImageBuilder& image)
{
    image.ValueType<Scene>("ZazavEngine.SceneManagement", "Scene")
        .Field("m_Handle", &Scene::m_Handle, script::kFieldPrivate)
        .Property("handle", &Scene::get_handle)
        .Property("name", &Scene::get_name)
        .VirtualMethod("GetHashCode", &Scene::GetHashCode)
        .VirtualMethod("Equals", &Scene::Equals);
}

void RegisterSceneManager(script::ImageBuilder& image)
{
    using S = SceneManager;
    constexpr uint32_t kEntry = script::kMethodPrivate | script::kMethodHideBySig;
    constexpr uint32_t kListeners = script::kFieldPrivate | script::kFieldStatic;
    script::ClassBuilder manager = image.Class<S>("ZazavEngine.SceneManagement", "SceneManager");
    // Kept in a static because SwapSceneLoaded compares the class of the delegate it is about to
    // store with it.
    S::s_SceneLoadedClass =
        image.Delegate<void(Scene, LoadSceneMode)>("ZazavEngine.SceneManagement", "SceneManager/SceneLoadedAction").Get();
    script::Class* unloaded =
        image.Delegate<void(Scene)>("ZazavEngine.SceneManagement", "SceneManager/SceneUnloadedAction").Get();
    script::Class* changed =
        image.Delegate<void(Scene, Scene)>("ZazavEngine.SceneManagement", "SceneManager/ActiveSceneChangedAction").Get();
    (void)unloaded;
    (void)changed;
    manager.Static("sceneLoaded", &S::sceneLoaded, kListeners)
        .Static("sceneUnloaded", &S::sceneUnloaded, kListeners)
        .Static("activeSceneChanged", &S::activeSceneChanged, kListeners)
        .Method("GetActiveScene", &S::GetActiveScene)
        .Method("LoadScene", static_cast<void (*)(script::String*)>(&S::LoadScene))
        .Method("LoadScene", static_cast<void (*)(script::String*, LoadSceneMode)>(&S::LoadScene))
        .Method("LoadScene", static_cast<void (*)(int32_t)>(&S::LoadScene))
        .Method("LoadScene", static_cast<void (*)(int32_t, LoadSceneMode)>(&S::LoadScene))
        .Method("LoadSceneAsync", static_cast<AsyncOperation* (*)(script::String*)>(&S::LoadSceneAsync))
        .Method("LoadSceneAsync", static_cast<AsyncOperation* (*)(script::String*, LoadSceneMode)>(&S::LoadSceneAsync))
        .Method("add_sceneLoaded", &S::add_sceneLoaded, script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName)
        .Method("remove_sceneLoaded", &S::remove_sceneLoaded, script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName)
        .Method("Internal_SceneLoaded", &S::Internal_SceneLoaded, kEntry)
        .Method("Internal_SceneUnloaded", &S::Internal_SceneUnloaded, kEntry)
        .Method("Internal_ActiveSceneChanged", &S::Internal_ActiveSceneChanged, kEntry);
}
} // namespace SceneManagement
} // namespace ZazavEngine
