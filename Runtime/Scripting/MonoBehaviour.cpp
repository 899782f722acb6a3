#include "Runtime/Scripting/MonoBehaviour.h"

#include <cstring>

#include "Runtime/Behaviours/DelayedCallManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/ComponentScripting.h"
#include "Runtime/Player/GenericPropertyBinding.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

IMPLEMENT_OBJECT_SERIALIZE(MonoBehaviour)

MonoBehaviour::MonoBehaviour(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_Coroutines.prev = m_Coroutines.next = &m_Coroutines;
}

MonoBehaviour::~MonoBehaviour()
{
    m_GUIState = nullptr;
    // Records still listed outlive us only through their other holders.
    for (CoroutineListNode* n = m_Coroutines.next; n != nullptr && n != &m_Coroutines;)
    {
        CoroutineListNode* next = n->next;
        Coroutine::FromNode(n)->behaviour = nullptr;
        n->prev = n->next = nullptr;
        n = next;
    }
    m_Coroutines.prev = m_Coroutines.next = nullptr;
    ReleaseScriptCache(m_ScriptCache);
    m_ScriptCache = nullptr;
}

void MonoBehaviour::CleanupOnDestroy()
{
    m_IsBeingDestroyed = 1;
    m_UpdateNode.Unlink();
    m_FixedUpdateNode.Unlink();
    m_LateUpdateNode.Unlink();
    m_RenderObjectNode.Unlink();
    m_GUINode.Unlink();
    m_AudioFilter = 0;
    StopAllCoroutines();
    DropInstance();
    ReleaseScriptCache(m_ScriptCache);
    m_ScriptCache = nullptr;
    m_Methods = nullptr;
    Behaviour::CleanupOnDestroy();
}

MonoScript* MonoBehaviour::GetScript() const
{
    Object* object = DereferenceInstanceID(m_Script);
    return object != nullptr && object->Is(TypeOf<MonoScript>()) ? static_cast<MonoScript*>(object) : nullptr;
}

ScriptingClassPtr MonoBehaviour::ScriptCacheClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetScriptClass() : nullptr;
}

ScriptingMethodRef MonoBehaviour::GetMethod(int slot) const
{
    if (m_ScriptCache == nullptr || slot < 0 || size_t(slot) >= m_ScriptCache->methods.size())
        return ScriptingMethodRef();
    return m_Methods[slot];
}

ScriptingObjectPtr MonoBehaviour::GetInstance() const
{
    return static_cast<ScriptingObjectPtr>(GetManagedWrapper());
}

int32_t MonoBehaviour::GetExecutionOrder() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->executionOrder : 0;
}

void MonoBehaviour::SetScript(int32_t scriptInstanceID)
{
    if (scriptInstanceID == m_Script && (GetInstance() != nullptr || scriptInstanceID == 0))
        return;
    MonoScript* script = nullptr;
    if (Object* object = DereferenceInstanceID(scriptInstanceID))
        script = object->Is(TypeOf<MonoScript>()) ? static_cast<MonoScript*>(object) : nullptr;
    // A script that is there but not a behaviour script is refused; one not
    // loaded yet keeps its id so the reference is not lost.
    bool refused = scriptInstanceID != 0 && DereferenceInstanceID(scriptInstanceID) != nullptr &&
                   (script == nullptr || script->GetScriptType() != kScriptTypeMonoBehaviourDerived);
    m_Script = refused ? 0 : scriptInstanceID;

    bool wasRegistered = IsAddedToManager();
    if (wasRegistered)
        RemoveFromManager();
    RebuildInstance(refused ? nullptr : script);
    if (wasRegistered)
        AddToManager();
}

void MonoBehaviour::DropInstance()
{
    if (GetManagedWrapper() != nullptr)
        SetManagedWrapper(nullptr);
}

void MonoBehaviour::RebuildInstance(MonoScript* script)
{
    DropInstance();
    ReleaseScriptCache(m_ScriptCache);
    m_ScriptCache = nullptr;
    m_Methods = nullptr;
    if (script == nullptr || script->GetScriptCache() == nullptr)
        return;
    m_ScriptCache = script->GetScriptCache();
    RetainScriptCache(m_ScriptCache);
    m_Methods = m_ScriptCache->methods.data();
    ScriptingClassPtr klass = m_ScriptCache->GetScriptClass();
    if (klass == nullptr || m_ScriptCache->scriptType != kScriptTypeMonoBehaviourDerived)
        return;
    // The instance is our wrapper; its constructor's exception is logged by
    // the access layer's caller and the instance kept.
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectNewForNativeAndConstruct(klass, this, &exception);
}

void MonoBehaviour::TakeScriptReference(RemapReferencesTransfer& transfer, int32_t id)
{
    if (transfer.IsWriteBack() && id != m_Script)
        SetScript(id);
}

void MonoBehaviour::TransferScriptFields(ConvertingReadTransfer& transfer)
{
    const char* name = ScriptingClassGetName(ScriptCacheClass());
    transfer.SetExpectedTypeName(name != nullptr ? name : "");
    ::TransferScriptFields(transfer, GetInstance(), ScriptCacheClass(), m_ScriptCache);
}

// ---------------------------------------------------------------------------
// Coroutines

Coroutine* MonoBehaviour::StartCoroutine(ScriptingObjectPtr enumerator, ScriptingMethodRef method, bool* success)
{
    return StartCoroutineRecord(this, enumerator, method, success);
}

void MonoBehaviour::DetachCoroutine(Coroutine* coroutine)
{
    coroutine->Unlink();
    coroutine->behaviour = nullptr;
    if (Coroutine* awaited = coroutine->awaited)
    {
        awaited->waiter = nullptr;
        coroutine->awaited = nullptr;
        // The reference it held on itself while waiting.
        ReleaseCoroutine(coroutine);
    }
}

namespace
{
template <class Match> void StopMatching(MonoBehaviour& behaviour, DelayedCallMatch matcher, void* key, Match match)
{
    if (DelayedCallManager* manager = GetDelayedCallManager())
        CancelDelayedCalls(*manager, behaviour.GetInstanceID(), &ContinueCoroutine, matcher, key);
    CoroutineListNode& list = behaviour.GetCoroutineList();
    for (CoroutineListNode* n = list.next; n != nullptr && n != &list;)
    {
        CoroutineListNode* next = n->next;
        if (match(Coroutine::FromNode(n)))
            match.detach(Coroutine::FromNode(n));
        n = next;
    }
}
} // namespace

void MonoBehaviour::StopCoroutine(const char* methodName)
{
    if (methodName == nullptr)
        return;
    struct
    {
        MonoBehaviour* self;
        const char* name;
        bool operator()(Coroutine* c) const { return MatchCoroutineByMethodName(c, const_cast<char*>(name)) != 0; }
        void detach(Coroutine* c) const { self->DetachCoroutine(c); }
    } match{this, methodName};
    StopMatching(*this, &MatchCoroutineByMethodName, const_cast<char*>(methodName), match);
}

void MonoBehaviour::StopCoroutine(ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        return;
    struct
    {
        MonoBehaviour* self;
        ScriptingObjectPtr key;
        bool operator()(Coroutine* c) const { return MatchCoroutineByEnumerator(c, key) != 0; }
        void detach(Coroutine* c) const { self->DetachCoroutine(c); }
    } match{this, enumerator};
    StopMatching(*this, &MatchCoroutineByEnumerator, enumerator, match);
}

void MonoBehaviour::StopCoroutine(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    struct
    {
        MonoBehaviour* self;
        Coroutine* key;
        bool operator()(Coroutine* c) const { return MatchCoroutineByRecord(c, key) != 0; }
        void detach(Coroutine* c) const { self->DetachCoroutine(c); }
    } match{this, coroutine};
    StopMatching(*this, &MatchCoroutineByRecord, coroutine, match);
}

void MonoBehaviour::StopAllCoroutines()
{
    struct
    {
        MonoBehaviour* self;
        bool operator()(Coroutine*) const { return true; }
        void detach(Coroutine* c) const { self->DetachCoroutine(c); }
    } match{this};
    StopMatching(*this, nullptr, nullptr, match);
}

// ---------------------------------------------------------------------------
// Animation binding

namespace
{
MonoBehaviourPropertyBinding* g_PropertyBinding = nullptr;
}

float MonoBehaviourPropertyBinding::GetFloatValue(const BoundCurve& bind) const
{
    return static_cast<Behaviour*>(bind.targetObject)->GetEnabled() ? 1.0f : 0.0f;
}

void MonoBehaviourPropertyBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    static_cast<Behaviour*>(bind.targetObject)->SetEnabled(CurveValueTurnsOn(value));
}

bool MonoBehaviourPropertyBinding::GenerateBinding(const char* attribute, bool pptrCurve,
                                                   GenericBinding& outBinding) const
{
    if (attribute == nullptr || pptrCurve || std::strcmp(attribute, "m_Enabled") != 0)
        return false;
    outBinding.attribute = ComputeAttributeNameHash(attribute);
    outBinding.isPPtrCurve = false;
    return true;
}

int32_t MonoBehaviourPropertyBinding::BindValue(void*, const GenericBinding& binding, uint32_t& outIndex) const
{
    if (binding.isPPtrCurve || binding.attribute != ComputeAttributeNameHash("m_Enabled"))
        return -1;
    outIndex = 0;
    return kMonoBehaviourEnabledTypeCode;
}

const MonoBehaviourPropertyBinding* GetMonoBehaviourPropertyBinding()
{
    return g_PropertyBinding;
}

void RegisterMonoBehaviourPropertyBinding()
{
    if (g_PropertyBinding != nullptr || GetIAnimation() == nullptr)
        return;
    g_PropertyBinding = NewWithLabel<MonoBehaviourPropertyBinding>(kMemAnimation);
}

void UnregisterMonoBehaviourPropertyBinding()
{
    if (g_PropertyBinding != nullptr)
        DeleteObjectWithLabel(g_PropertyBinding, kMemAnimation);
    g_PropertyBinding = nullptr;
}

namespace
{
// The class's start-up and clean-up: the tables script components lean on.
void InitializeScriptComponentTables()
{
    InitializeScriptMethodCache();
    CreateTypeOrderTable();
    RegisterMonoBehaviourPropertyBinding();
}
void CleanupScriptComponentTables()
{
    UnregisterMonoBehaviourPropertyBinding();
    DestroyTypeOrderTable();
    CleanupScriptMethodCache();
}
} // namespace

void MonoBehaviour::RegisterClass()
{
    RegisterObjectClass<MonoBehaviour, Behaviour>("MonoBehaviour", "", 114, false, false,
                                                  &InitializeScriptComponentTables, nullptr,
                                                  &CleanupScriptComponentTables);
}

void RegisterScriptComponentClasses()
{
    MonoBehaviour::RegisterClass();
}
