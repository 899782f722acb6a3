#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"

#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

IMPLEMENT_OBJECT_SERIALIZE(RuntimeInitializeOnLoadManager)

namespace
{
RuntimeInitializeScriptingHooks g_Hooks = {nullptr, nullptr, nullptr};

template <class List>
bool InRange(const List& list, int32_t index)
{
    return index >= 0 && size_t(index) < list.size();
}

void RunStageOnManager(RuntimeInitializeOnLoadManager::Stage stage, int loadMode)
{
    if (loadMode != RuntimeInitializeOnLoadManager::kFirstSceneLoadMode)
        return;
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerIfExists())
        manager->RunStage(stage);
}
} // namespace

void SetRuntimeInitializeScriptingHooks(const RuntimeInitializeScriptingHooks* hooks)
{
    g_Hooks = hooks != nullptr ? *hooks : RuntimeInitializeScriptingHooks{nullptr, nullptr, nullptr};
}

void RuntimeInitializeOnLoadManager::RunStage(Stage stage)
{
    // Copies: a method that changes the manager does not disturb the stage.
    if (stage == kBeforeSceneAwake)
    {
        RunMethodList(m_BeforeZazavMethodExecutionOrders);
        RunMethodList(m_BeforeMethodExecutionOrders);
    }
    else
    {
        RunMethodList(m_AfterZazavMethodExecutionOrders);
        RunMethodList(m_AfterMethodExecutionOrders);
    }
}

void RuntimeInitializeOnLoadManager::RunMethodList(IndexList methods)
{
    if (g_Hooks.findClass == nullptr || g_Hooks.findMethod == nullptr || g_Hooks.invokeStatic == nullptr)
        return;
    for (int32_t index : methods)
    {
        // Indices come from the file; one that points nowhere names no method.
        if (!InRange(m_ClassMethodInfos, index))
            continue;
        // Copies of the names: an invoked method may change the manager.
        RuntimeInitializeMethodInfo method = m_ClassMethodInfos[size_t(index)];
        if (!InRange(m_ClassInfos, method.m_ClassIndex))
            continue;
        RuntimeInitializeClassInfo info = m_ClassInfos[size_t(method.m_ClassIndex)];
        if (!InRange(m_AssemblyNames, info.m_AssemblyNameIndex) || !InRange(m_NamespaceNames, info.m_NamespaceIndex))
            continue;
        CoreString assembly = m_AssemblyNames[size_t(info.m_AssemblyNameIndex)];
        CoreString classNamespace = m_NamespaceNames[size_t(info.m_NamespaceIndex)];
        void* klass = g_Hooks.findClass(assembly.c_str(), classNamespace.c_str(), info.m_ClassName.c_str());
        if (klass == nullptr)
            continue;
        void* function = g_Hooks.findMethod(klass, method.m_MethodName.c_str());
        if (function == nullptr)
            continue;
        g_Hooks.invokeStatic(function);
    }
}

void RuntimeInitializeOnLoadManager::OnSceneLoadedBeforeAwake(int, AwakeQueue&, int loadMode)
{
    RunStageOnManager(kBeforeSceneAwake, loadMode);
}

void RuntimeInitializeOnLoadManager::OnSceneLoadedAfterAwake(int, AwakeQueue&, int loadMode)
{
    RunStageOnManager(kAfterSceneAwake, loadMode);
}

void RuntimeInitializeOnLoadManager::RegisterSceneLoadCallbacks()
{
    // Once: a second class initialisation (an engine restart in one process)
    // must not make the methods run twice.
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (!callbacks.beforeAwakeOfLoadedScene.IsRegistered(&OnSceneLoadedBeforeAwake))
        callbacks.beforeAwakeOfLoadedScene.Register(&OnSceneLoadedBeforeAwake);
    if (!callbacks.afterAwakeOfLoadedScene.IsRegistered(&OnSceneLoadedAfterAwake))
        callbacks.afterAwakeOfLoadedScene.Register(&OnSceneLoadedAfterAwake);
}

void RuntimeInitializeOnLoadManager::UnregisterSceneLoadCallbacks()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.beforeAwakeOfLoadedScene.Unregister(&OnSceneLoadedBeforeAwake);
    callbacks.afterAwakeOfLoadedScene.Unregister(&OnSceneLoadedAfterAwake);
}

void RuntimeInitializeOnLoadManager::RegisterClass()
{
    RegisterObjectClass<RuntimeInitializeOnLoadManager, GlobalGameManager>(
        "RuntimeInitializeOnLoadManager", "", 300, false, false, &RegisterSceneLoadCallbacks, nullptr,
        &UnregisterSceneLoadCallbacks);
}

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerIfExists()
{
    return static_cast<RuntimeInitializeOnLoadManager*>(GetManagerIfExists(kManagerRuntimeInitializeOnLoadManager));
}
