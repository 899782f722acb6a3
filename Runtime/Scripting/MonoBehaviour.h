#pragma once

// MonoBehaviour: the script component (persistent id 114). It names its
// script asset, owns the managed instance (its managed wrapper), keeps the
// script's coroutines and serializes its own fields and then, when it has an
// instance, the script's.
//
// The instance follows the script: setting another script replaces it
// before any script data is read, so the data always lands in an instance of
// the class just read. Main thread only, except the transfers of a load.

#include <cstdint>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Player/AnimationBindingInterface.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptFieldSerialization.h"
#include "Runtime/Scripting/ScriptMethodCache.h"
#include "Runtime/Strings/CoreString.h"

class MonoScript;
class MonoScriptCache;
class ConvertingReadTransfer;
class RemapReferencesTransfer;

class MonoBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(MonoBehaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit MonoBehaviour(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~MonoBehaviour() override;

    // Unlinks the manager nodes, detaches the coroutines (their pending
    // continuations are dropped with the object) and releases the cache.
    void CleanupOnDestroy() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override { m_Name = name != nullptr ? name : ""; }
    bool CopyNeedsTypeTree(const Object&) const override { return true; }

    // Takes the script's id: keeps the instance when it is unchanged,
    // otherwise stores it (0 when the script is not a behaviour script)
    // and rebuilds the instance for its class.
    void SetScript(int32_t scriptInstanceID);
    int32_t GetScriptInstanceID() const { return m_Script; }
    MonoScript* GetScript() const;
    ScriptingClassPtr ScriptCacheClass() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // The slot's method, empty without one.
    ScriptingMethodRef GetMethod(int slot) const;
    ScriptingObjectPtr GetInstance() const;
    int32_t GetExecutionOrder() const;
    bool IsBeingDestroyed() const { return m_IsBeingDestroyed != 0; }

    // Coroutines: the list's sentinel; records are appended before it.
    CoroutineListNode& GetCoroutineList() { return m_Coroutines; }
    Coroutine* StartCoroutine(ScriptingObjectPtr enumerator, ScriptingMethodRef method, bool* success);
    // Cancel the matching continuations, then detach and release the records.
    void StopCoroutine(const char* methodName);
    void StopCoroutine(ScriptingObjectPtr enumerator);
    void StopCoroutine(Coroutine* coroutine);
    void StopAllCoroutines();

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        ScriptReference script{m_Script};
        transfer.Transfer(script, "m_Script");
        TakeScriptReference(transfer, script.instanceID);
        transfer.Transfer(m_Name, "m_Name");
        if (GetInstance() != nullptr)
            TransferScriptFields(transfer);
    }

    static void RegisterClass();

private:
    template <class TransferFunction> void TakeScriptReference(TransferFunction&, int32_t id)
    {
        if constexpr (TransferFunction::IsReading())
            SetScript(id);
    }
    void TakeScriptReference(RemapReferencesTransfer& transfer, int32_t id);
    // The script's serialized fields go through the class's command lists.
    template <class TransferFunction> void TransferScriptFields(TransferFunction& transfer)
    {
        ::TransferScriptFields(transfer, GetInstance(), ScriptCacheClass(), m_ScriptCache);
    }
    void TransferScriptFields(ConvertingReadTransfer& transfer);

    void DetachCoroutine(Coroutine* coroutine);
    void RebuildInstance(MonoScript* script);
    void DropInstance();

    int32_t m_Script = 0;
    CoreString m_Name;
    MonoScriptCache* m_ScriptCache = nullptr;
    const ScriptingMethodRef* m_Methods = nullptr;
    CoroutineListNode m_Coroutines;
    BehaviourListNode m_UpdateNode{this};
    BehaviourListNode m_FixedUpdateNode{this};
    BehaviourListNode m_LateUpdateNode{this};
    BehaviourListNode m_RenderObjectNode{this};
    BehaviourListNode m_GUINode{this};
    // Owned immediate-mode GUI state; none is made here yet.
    void* m_GUIState = nullptr;
    uint32_t m_AwakeState = 0;
    uint8_t m_DidAwake = 0;
    uint8_t m_DidStart = 0;
    uint8_t m_IsBeingDestroyed = 0;
    uint64_t m_AudioFilter = 0;
};

// The animation binding of a script component's "m_Enabled": one for the
// process while the animation module is present.
class MonoBehaviourPropertyBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bind) const override;
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override;
    int32_t BindValue(void* target, const GenericBinding& binding, uint32_t& outIndex) const override;
    const char* SerializedPropertyPathToCurveAttribute(void*, const char*) const override { return ""; }
    const char* CurveAttributeToSerializedPath(void*, const GenericBinding&) const override { return ""; }
};
enum
{
    kMonoBehaviourEnabledTypeCode = 100001,
    kMonoBehaviourCustomBindingKind = 24,
};
const MonoBehaviourPropertyBinding* GetMonoBehaviourPropertyBinding();
void RegisterMonoBehaviourPropertyBinding();
void UnregisterMonoBehaviourPropertyBinding();
// The player's script-component hooks and the class's registration.
void RegisterScriptComponentClasses();
