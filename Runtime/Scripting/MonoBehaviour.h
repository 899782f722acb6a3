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

class AudioCustomFilter;
namespace FMOD
{
class DSP;
}

class MonoScript;
class MonoScriptCache;
class ObjectGUIState;
class ConvertingReadTransfer;
struct MessageData;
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
    // A behaviour on a game object answers and sets its game object's name.
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool CopyNeedsTypeTree(const Object&) const override { return true; }

    // Life cycle (the order is Awake, OnEnable, Start, updates, OnDisable,
    // OnDestroy; Awake and Start run once, OnEnable/OnDisable per addition).
    // Every callback may destroy the behaviour: after one, members are read
    // only once IsStillAlive(id) said so.
    void AfterLoad(int mode) override;
    void Deactivate(int mode) override;
    void AddToManager() override;
    // The script filter's kit unit: made on first need when the script has
    // "OnAudioFilterRead" and the object is active; null without audio.
    FMOD::DSP* GetOrCreateScriptFilterDSP();
    FMOD::DSP* GetScriptFilterDSP() const;
    void SetScriptFilterBypass(bool bypass);
    AudioCustomFilter* GetScriptFilter() const { return m_AudioFilter; }
    void RemoveFromManager() override;
    void WillDestroyWithGameObject() override;
    uint32_t SupportedMessageMask() const override { return GetSupportedMessages(); }
    void Update() override { CallUpdateMethod(kUpdateIndex); }
    void LateUpdate() override { CallUpdateMethod(kLateUpdateIndex); }
    void FixedUpdate() override { CallUpdateMethod(kFixedUpdateIndex); }
    void RenderObject();
    // The engine messages the script handles, as a bit set (0 without an
    // instance).
    uint32_t GetSupportedMessages() const;
    // Runs Main and Start once, before any other per-frame call.
    void CallStart();
    // Invokes without arguments; false when the method raised (logged).
    bool CallMethod(ScriptingMethodRef method);
    // The script's Reset: nothing in play mode or without an instance.
    void ResetScript();
    // Reset, the script reset and, with runAwake, the after-load of mode 4.
    void ResetAndAwake(bool runAwake);
    // Before the unused-object collection destroys it; whether the instance
    // still exists.
    bool DisableBeforeUnload();
    // The missing-script warning (play mode, no script class).
    void ReportMissingScript();

    // Takes the script's id (the reference-change path of the script
    // assignment rules).
    void SetScript(int32_t scriptInstanceID);
    // A class alone (scriptable objects), optionally adopting an existing
    // managed object as the instance.
    void SetScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr existing = nullptr);
    // The creation path of a scriptable object from its class.
    void CreateInstanceFromClass(ScriptingClassPtr klass, ScriptingObjectPtr existing = nullptr);
    int32_t GetScriptInstanceID() const { return m_Script; }
    MonoScript* GetScript() const;
    ScriptingClassPtr ScriptCacheClass() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // The slot's method, empty without one.
    ScriptingMethodRef GetMethod(int slot) const;
    ScriptingObjectPtr GetInstance() const;
    int32_t GetExecutionOrder() const;
    // The cache's kind, -1 without a cache.
    int32_t GetScriptType() const;
    bool IsStateMachineBehaviour() const;
    CoreString GetScriptFullClassName() const;
    bool IsBeingDestroyed() const { return m_IsBeingDestroyed != 0; }
    bool DidAwake() const { return m_DidAwake != 0; }
    bool DidStart() const { return m_DidStart != 0; }
    bool GetUseGUILayout() const { return m_UseGUILayout != 0; }
    void SetUseGUILayout(bool flag) { m_UseGUILayout = flag ? 1 : 0; }
    // The GUI entry the GUI module calls: false without an instance or
    // "OnGUI"; otherwise the start steps, then the module's DoGUI with this
    // behaviour's GUI state. Whether the event was used.
    bool DoGUI(int layoutType, int skinMode, int display);
    // Made on first use, freed with the behaviour.
    ObjectGUIState& GetOrCreateObjectGUIState();
    ObjectGUIState* GetObjectGUIState() const { return m_GUIState; }
    // Bit i: the behaviour's OnGUI takes events of display i.
    int GetGUIDisplayMask() const { return m_GUIDisplayMask; }
    // The object with this id is still this behaviour with its instance.
    bool IsStillAlive(int32_t id) const;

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
        if constexpr (TransferFunction::IsReading())
            FinishRead();
    }
    // Whether data was read into it (a component only produced by a load
    // has none yet, and so no instance).
    bool HasReadData() const { return m_DataRead != 0; }

    static void RegisterClass();

    enum
    {
        kUpdateIndex = 0,
        kLateUpdateIndex = 1,
        kFixedUpdateIndex = 2,
    };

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
    // Fills the script fields of the load that waited for this instance.
    void FinishRead();

    void CallUpdateMethod(int index);
    // Awake once; false when the behaviour is gone afterwards.
    void CallAwake();
    // Assignment steps 2-7 after the reference was settled.
    void AssignCache(MonoScriptCache* cache, ScriptingObjectPtr existing);
    void AssignCacheAndInstance(MonoScriptCache* cache, ScriptingObjectPtr existing);
    bool AcceptsScript(MonoScript* script) const;
    void DetachCoroutine(Coroutine* coroutine);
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
    // Owned immediate-mode GUI state (control ids, Tab focus).
    ObjectGUIState* m_GUIState = nullptr;
    int m_GUIDisplayMask = 1;
    [[maybe_unused]] uint32_t m_AwakeState = 0; // part of the behaviour's state; nothing reads it yet
    uint8_t m_DidAwake = 0;
    uint8_t m_DidStart = 0;
    uint8_t m_UseGUILayout = 1;
    uint8_t m_IsBeingDestroyed = 0;
    uint8_t m_DataRead = 0;
    // The script filter, made when the script reads audio ("OnAudioFilterRead").
    AudioCustomFilter* m_AudioFilter = nullptr;
};

// The delayed call of the Start step (mode 7, due at once).
int MonoBehaviourDelayedStart(Object* object, void* userData);
// The engine-message handler and its test (registered for MonoBehaviour).
void HandleEngineMessage(Object* receiver, int messageIndex, MessageData& data);
bool CanHandleEngineMessage(Object* receiver, int messageIndex, MessageData& data);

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
