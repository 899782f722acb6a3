#pragma once

// RuntimeInitializeOnLoadManager: the global manager of manager-context slot
// 19 (persistent type id 300) listing static script methods to call once when
// the player loads its first scene: one group before that scene's objects are
// woken, one after, engine methods before the game's in each group. The build
// resolved and ordered the methods; here each is looked up by name and called.
// Main thread only, inside the scene load's integration step.

#include <cstdint>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Objects/LabelAllocator.h"
#include "Runtime/Strings/CoreString.h"

class AwakeQueue;

// What the manager asks of the scripting bridge; installed by it. Null
// answers mean "not found".
struct RuntimeInitializeScriptingHooks
{
    void* (*findClass)(const char* assembly, const char* classNamespace, const char* className);
    // Any parameter count; base classes are searched when the class has none.
    void* (*findMethod)(void* scriptingClass, const char* methodName);
    // A static call without arguments or target; exceptions are logged by
    // the bridge and do not escape.
    void (*invokeStatic)(void* method);
};
void SetRuntimeInitializeScriptingHooks(const RuntimeInitializeScriptingHooks* hooks);

struct RuntimeInitializeClassInfo
{
    int32_t m_AssemblyNameIndex = 0;
    int32_t m_NamespaceIndex = 0;
    CoreString m_ClassName;
    int32_t m_NumOfMethods = 0;
    int32_t m_MethodIndex = 0;
    bool m_IsZazavClass = false;

    static const char* GetTypeString() { return "ClassInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
        transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
        transfer.Transfer(m_ClassName, "m_ClassName");
        transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
        transfer.Transfer(m_MethodIndex, "m_MethodIndex");
        transfer.Transfer(m_IsZazavClass, "m_IsZazavClass");
        transfer.Align();
    }
};

struct RuntimeInitializeMethodInfo
{
    int32_t m_ClassIndex = 0;
    CoreString m_MethodName;
    int32_t m_OrderNumber = 0;

    static const char* GetTypeString() { return "ClassMethodInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ClassIndex, "m_ClassIndex");
        transfer.Transfer(m_MethodName, "m_MethodName");
        transfer.Transfer(m_OrderNumber, "m_OrderNumber");
    }
};

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(RuntimeInitializeOnLoadManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::vector<CoreString, LabelAllocator<CoreString, kMemManager>> StringList;
    typedef std::vector<int32_t, LabelAllocator<int32_t, kMemManager>> IndexList;
    typedef std::vector<RuntimeInitializeClassInfo, LabelAllocator<RuntimeInitializeClassInfo, kMemManager>>
        ClassList;
    typedef std::vector<RuntimeInitializeMethodInfo, LabelAllocator<RuntimeInitializeMethodInfo, kMemManager>>
        MethodList;

    enum Stage
    {
        kBeforeSceneAwake,
        kAfterSceneAwake,
    };
    // The load mode of the player's first-scene load at start-up.
    enum : int
    {
        kFirstSceneLoadMode = 2,
    };

    using GlobalGameManager::GlobalGameManager;

    void AfterLoad(int) override {}
    virtual void ReservedManagerHook() {}

    // Engine list then game list of the stage, each run on a copy.
    void RunStage(Stage stage);
    // Each listed method in order; an unknown class or method, or an index
    // outside its list, is skipped without a message.
    void RunMethodList(IndexList methods);

    // The class's initialise and clean-up callbacks.
    static void RegisterSceneLoadCallbacks();
    static void UnregisterSceneLoadCallbacks();
    static void OnSceneLoadedBeforeAwake(int scene, AwakeQueue& queue, int loadMode);
    static void OnSceneLoadedAfterAwake(int scene, AwakeQueue& queue, int loadMode);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
        transfer.SetVersion(1);
        transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
        transfer.Align();
        transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
        transfer.Align();
        transfer.Transfer(m_ClassInfos, "m_ClassInfos");
        transfer.Align();
        transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
        transfer.Align();
        transfer.Transfer(m_BeforeZazavMethodExecutionOrders, "m_BeforeZazavMethodExecutionOrders");
        transfer.Align();
        transfer.Transfer(m_AfterZazavMethodExecutionOrders, "m_AfterZazavMethodExecutionOrders");
        transfer.Align();
        transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
        transfer.Align();
        transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
        transfer.Align();
    }

    static void RegisterClass();

    // Public: the build writes them, tests fill them.
    StringList m_AssemblyNames;
    StringList m_NamespaceNames;
    ClassList m_ClassInfos;
    MethodList m_ClassMethodInfos;
    IndexList m_BeforeZazavMethodExecutionOrders;
    IndexList m_AfterZazavMethodExecutionOrders;
    IndexList m_BeforeMethodExecutionOrders;
    IndexList m_AfterMethodExecutionOrders;
};

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerIfExists();
