/*
 * Ties a native component to the managed object of its script. Assigning a script stores a counted
 * class cache, points the method slot table into it and builds or adopts the instance; the
 * life-cycle calls then look up a slot and invoke it on that instance. Script code may destroy the
 * behaviour during such a call, so callers take the instance id first and ask IsStillAlive before
 * they touch members again. Running coroutines hang on a list inside the behaviour, while their
 * pending continuations sit in the delayed-call manager. Image filters, audio filters and the
 * animated enabled flag are attached to the same component.
 */
#include "Runtime/Scripting/MonoBehaviour.h"

#include <cstring>

#include "Runtime/Audio/IAudio.h"
#include "Runtime/Behaviours/DelayedCallManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/IMGUIInterface.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/ComponentScripting.h"
#include "Runtime/Player/GenericPropertyBinding.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviourMessaging.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptMessages.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptReferenceFixups.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

IMPLEMENT_OBJECT_SERIALIZE(MonoBehaviour)

MonoBehaviour::MonoBehaviour(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // The list head is a sentinel that points at itself when empty, so walks end on reaching
    // &m_Coroutines. The null tests in those walks cover a head whose links were cleared, as the
    // destructor does.
    m_Coroutines.prev = m_Coroutines.next = &m_Coroutines;
}

MonoBehaviour::~MonoBehaviour()
{
    // Deleted under the label GetOrCreateObjectGUIState allocates with; the two must stay the
    // same.
    DeleteObjectWithLabel(m_GUIState, kMemEditorGui);
    m_GUIState = nullptr;
    // A produced component destroyed unread never ran its clean-up.
    ForgetPendingScriptReferences(GetInstanceID());
    // Records still listed outlive us only through their other holders.
    for (CoroutineListNode* n = m_Coroutines.next; n != nullptr && n != &m_Coroutines;)
    {
        // The successor is read first because the node's links are cleared below. Clearing the
        // record's behaviour keeps a surviving coroutine from reaching this object after it is
        // gone.
        CoroutineListNode* next = n->next;
        Coroutine::FromNode(n)->behaviour = nullptr;
        n->prev = n->next = nullptr;
        n = next;
    }
    m_Coroutines.prev = m_Coroutines.next = nullptr;
    // CleanupOnDestroy nulls the pointer after its own release, so the reference is given back
    // once whether or not that clean-up ran.
    ReleaseScriptCache(m_ScriptCache);
    m_ScriptCache = nullptr;
}

// Takes the behaviour apart from the outside in. The nodes leave the manager lists first, so no
// per-frame call can reach a half-dismantled script; then the audio filter, the coroutines and the
// pending Start call go; the managed instance and its class cache follow, before the base class
// cleans up.
void MonoBehaviour::CleanupOnDestroy()
{
    m_IsBeingDestroyed = 1;
    m_UpdateNode.Unlink();
    m_FixedUpdateNode.Unlink();
    m_LateUpdateNode.Unlink();
    m_RenderObjectNode.Unlink();
    m_GUINode.Unlink();
    if (m_AudioFilter != nullptr)
        if (IAudio* audio = GetIAudio())
            audio->DestroyCustomFilter(m_AudioFilter);
    m_AudioFilter = nullptr;
    StopAllCoroutines();
    if (DelayedCallManager* manager = GetDelayedCallManager())
        CancelDelayedCalls(*manager, GetInstanceID(), &MonoBehaviourDelayedStart, nullptr, nullptr);
    DropInstance();
    ForgetPendingScriptReferences(GetInstanceID());
    ReleaseScriptCache(m_ScriptCache);
    m_ScriptCache = nullptr;
    // The table lies in the storage of the cache just released, so the pointer must not outlive
    // that reference.
    m_Methods = nullptr;
    Behaviour::CleanupOnDestroy();
}

// A behaviour on a game object has no name of its own: reading and renaming both go to the object,
// so SetName there renames the whole game object. m_Name serves a behaviour without one, such as a
// scriptable object.
const char* MonoBehaviour::GetName() const
{
    if (GameObject* go = GetGameObjectPtr())
        return go->GetName();
    return m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GameObject* go = GetGameObjectPtr())
    {
        go->SetName(name);
        return;
    }
    m_Name = name != nullptr ? name : "";
}

MonoScript* MonoBehaviour::GetScript() const
{
    // The script is held as an id and resolved on each call, so one that is not loaded, or an id
    // that belongs to another type, gives null instead of a stale pointer.
    Object* object = DereferenceInstanceID(m_Script);
    return object != nullptr && object->Is(TypeOf<MonoScript>()) ? static_cast<MonoScript*>(object) : nullptr;
}

ScriptingClassPtr MonoBehaviour::ScriptCacheClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetScriptClass() : nullptr;
}

ScriptingMethodRef MonoBehaviour::GetMethod(int slot) const
{
    // Callers may ask for a slot in whatever state the behaviour is: without a cache, with a
    // script kind that got no method table, or with a slot out of range, they receive an empty
    // reference.
    if (m_ScriptCache == nullptr || m_Methods == nullptr || slot < 0 || size_t(slot) >= m_ScriptCache->methods.size())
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

int32_t MonoBehaviour::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptTypeNotInitialized;
}

bool MonoBehaviour::IsStateMachineBehaviour() const
{
    return m_ScriptCache != nullptr && m_ScriptCache->isStateMachineBehaviour;
}

CoreString MonoBehaviour::GetScriptFullClassName() const
{
    if (MonoScript* script = GetScript())
        return script->GetScriptFullClassName();
    // A behaviour bound by SetScriptClass has no script object, so the name is put together from
    // the class: Mover in namespace Game gives "Game.Mover", and without a namespace "Mover".
    ScriptingClassPtr klass = ScriptCacheClass();
    if (klass == nullptr)
        return CoreString();
    const char* ns = ScriptingClassGetNamespace(klass);
    const char* name = ScriptingClassGetName(klass);
    CoreString out;
    if (ns != nullptr && *ns != 0)
    {
        out = ns;
        out += ".";
    }
    out += name != nullptr ? name : "";
    return out;
}

// The id must be taken before script code runs, as reading it from a destroyed behaviour would
// already be too late. A behaviour that lives on but has lost its instance also counts as not
// alive, since there is nothing left to call.
bool MonoBehaviour::IsStillAlive(int32_t id) const
{
    // Compares addresses only: a destroyed behaviour is never dereferenced.
    return instance_id_map_detail::FindLive(id) == this && GetInstance() != nullptr;
}

// ---------------------------------------------------------------------------
// Script assignment

namespace
{
// These are the kinds that live without a game object; AfterLoad sends their Awake and OnEnable
// directly instead of leaving them to AddToManager.
bool IsScriptableKind(int32_t kind)
{
    return kind == kScriptTypeScriptableObjectDerived || kind == kScriptTypeOtherUsable;
}
} // namespace

// Null fits everywhere because it clears the script. On a game object the scriptable kinds are
// refused. Without one, the script held now decides: a scriptable holder refuses just the
// MonoBehaviour-derived kind, another holder refuses the scriptable kinds, and with no loaded
// script yet anything is taken.
bool MonoBehaviour::AcceptsScript(MonoScript* script) const
{
    if (script == nullptr)
        return true;
    int32_t kind = script->GetScriptType();
    if (GetGameObjectPtr() != nullptr)
        return !IsScriptableKind(kind);
    if (GetScript() == nullptr)
        return true;
    int32_t current = GetScriptType();
    if (IsScriptableKind(current))
        return kind != kScriptTypeMonoBehaviourDerived;
    return !IsScriptableKind(kind);
}

void MonoBehaviour::SetScript(int32_t scriptInstanceID)
{
    if (scriptInstanceID == m_Script)
    {
        // Unchanged: a class that is still missing is only reported; an
        // instance is kept; a script that resolves by now is assigned.
        if (m_ScriptCache != nullptr && m_ScriptCache->GetScriptClass() == nullptr)
        {
            ReportMissingScript();
            return;
        }
        if (GetInstance() != nullptr || scriptInstanceID == 0 || GetScript() == nullptr)
            return;
    }
    MonoScript* script = nullptr;
    if (Object* object = DereferenceInstanceID(scriptInstanceID))
        script = object->Is(TypeOf<MonoScript>()) ? static_cast<MonoScript*>(object) : nullptr;
    // An object that is no script, or a script of a kind this behaviour
    // cannot hold, clears the reference; an id not loaded keeps it.
    bool isOther = scriptInstanceID != 0 && script == nullptr && DereferenceInstanceID(scriptInstanceID) != nullptr;
    // The kind rules judge a change of script; an unchanged id whose script
    // has loaded since (a scriptable object read before its script) is taken.
    bool unchanged = scriptInstanceID == m_Script;
    // An id that is not loaded has script == nullptr but isOther false, and AcceptsScript(nullptr)
    // answers true, so the id is stored and AfterLoad can try it again later. The id of a loaded
    // object that is no script sets isOther and ends as 0.
    bool refused = isOther || (!unchanged && !AcceptsScript(script));
    m_Script = refused ? 0 : scriptInstanceID;
    if (refused)
        script = nullptr;

    // The behaviour leaves the managers while the old instance and method table still exist, so
    // OnDisable reaches the old script and its image filter can still be found. It joins again
    // after the swap, when the new table decides which lists it enters.
    bool wasRegistered = IsAddedToManager();
    if (wasRegistered)
        RemoveFromManager();
    MonoScriptCache* cache = script != nullptr ? script->GetScriptCache() : nullptr;
    // AssignCache keeps the reference it is given and releases it at the next swap. Retaining
    // before that also covers a script whose cache is the very one held now: releasing the old
    // reference first could free it.
    RetainScriptCache(cache);
    AssignCache(cache, nullptr);
    if (wasRegistered && IsAddedToManager())
        AddToManager();
}

// Binds the behaviour to a class without a script object: m_Script becomes 0, so GetScript answers
// null from here on and class, kind and methods come from the cache alone.
void MonoBehaviour::SetScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr existing)
{
    bool wasRegistered = IsAddedToManager();
    if (wasRegistered)
        RemoveFromManager();
    m_Script = 0;
    // A class alone counts as the usable-other type byte.
    MonoScriptCache* cache = klass != nullptr ? GetOrCreateScriptCache(klass, nullptr, 0) : nullptr;
    AssignCache(cache, existing);
    if (wasRegistered && IsAddedToManager())
        AddToManager();
}

// Looks among the MonoManager's scripts for the one that stands for the class, so the behaviour
// gets a script reference and not merely a class.
void MonoBehaviour::CreateInstanceFromClass(ScriptingClassPtr klass, ScriptingObjectPtr existing)
{
    if (klass == nullptr)
    {
        ReportMissingScript();
        return;
    }
    dynamic_array<int32_t> ids(kMemTempAlloc);
    if (MonoManager* manager = GetMonoManagerIfExists())
        for (const ScriptReference& r : manager->m_Scripts)
            ids.push_back(r.instanceID);
    MonoScript* script = FindScriptByClass(ids, klass);
    if (script != nullptr)
    {
        const char* name = ScriptingClassGetName(klass);
        if (!IsUsableScriptType(script->GetScriptType()))
            LogFormatted(kLogError, GetInstanceID(),
                         "Instance of %s couldn't be created. The the script class needs to derive from "
                         "ScriptableObject.",
                         name != nullptr ? name : "");
        else if (script->GetScriptClass() == nullptr)
            LogFormatted(kLogError, GetInstanceID(),
                         "Instance of %s couldn't be created. All script needs to successfully compile first!",
                         name != nullptr ? name : "");
        else if (existing == nullptr)
        {
            // SetScript constructs a fresh instance, which suits the case with nothing to adopt.
            // With an existing object the branch below sets the id and cache itself, because
            // SetScript has no way to pass that object on.
            SetScript(script->GetInstanceID());
            return;
        }
        else
        {
            // The adopted object keeps the script reference as well.
            m_Script = script->GetInstanceID();
            MonoScriptCache* cache = script->GetScriptCache();
            RetainScriptCache(cache);
            AssignCache(cache, existing);
            return;
        }
    }
    // Reached when no script stands for the class, and also after either error above, since those
    // branches do not return.
    SetScriptClass(klass, existing);
}

void MonoBehaviour::DropInstance()
{
    if (GetManagedWrapper() == nullptr)
        return;
    // Fields of the instance that wait for a later component lie in storage
    // that may go with it.
    ForgetPendingScriptReferencesOfReader(GetInstanceID());
    SetManagedWrapper(nullptr);
}

void MonoBehaviour::FinishRead()
{
    // The flag is set before the waiting references are fulfilled, so whatever that step reaches
    // already finds this behaviour marked as read.
    m_DataRead = 1;
    FulfilPendingScriptReferences(GetInstanceID(), GetInstance());
}

void MonoBehaviour::AssignCache(MonoScriptCache* cache, ScriptingObjectPtr existing)
{
    AssignCacheAndInstance(cache, existing);
    // The messages the object handles came and went with the instance: a
    // script added at run time must get its collision reports too.
    if (GameObject* go = GetGameObjectPtr())
        go->UpdateSupportedMessages();
}

// Takes over one reference on `cache`. The early returns leave different states behind: a null
// cache leaves the behaviour empty, while an unusable kind, or a scriptable kind on a game object,
// keeps the cache for its class and name but has neither methods nor an instance. From the table
// assignment on, GetMethod works, so script code run by the constructor can already use the slots.
void MonoBehaviour::AssignCacheAndInstance(MonoScriptCache* cache, ScriptingObjectPtr existing)
{
    // The previous instance goes first, with its method table and cache.
    DropInstance();
    m_Methods = nullptr;
    ReleaseScriptCache(m_ScriptCache);
    m_ScriptCache = cache;
    if (cache == nullptr)
        return;
    int32_t kind = cache->scriptType;
    if (!IsUsableScriptType(kind))
    {
        if (GetPlayModeFlag())
        {
            const char* name = ScriptingClassGetName(cache->GetScriptClass());
            LogFormatted(kLogWarning, GetInstanceID(), "%s", GetScriptTypeMessage(kind, name).c_str());
        }
        return;
    }
    if (kind != kScriptTypeMonoBehaviourDerived && GetGameObjectPtr() != nullptr)
        return;
    m_Methods = cache->methods.data();
    // An adopted object is attached as it is; no constructor runs for it here.
    if (existing != nullptr)
    {
        AttachScriptingWrapper(existing, this);
        return;
    }
    ScriptingObjectPtr exception = nullptr;
    // A throwing constructor is logged but does not undo the assignment: the cache and method
    // table stay set, and the warning below depends on whether an object came back.
    ScriptingObjectPtr instance = ScriptingObjectNewForNativeAndConstruct(cache->GetScriptClass(), this, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, GetInstanceID());
    if (instance == nullptr && GetPlayModeFlag())
        LogFormatted(kLogWarning, GetInstanceID(), "The script behaviour '%s' could not be instantiated!",
                     GetScriptFullClassName().c_str());
}

void MonoBehaviour::ReportMissingScript()
{
    // Stays quiet when the class is there or the play-mode flag is off, so callers need not test
    // either.
    if (ScriptCacheClass() != nullptr || !GetPlayModeFlag())
        return;
    GameObject* go = GetGameObjectPtr();
    LogFormatted(kLogWarning, GetInstanceID(), "The referenced script on this Behaviour (Game Object '%s') is missing!",
                 go != nullptr ? go->GetName() : "<null>");
}

void MonoBehaviour::TakeScriptReference(RemapReferencesTransfer& transfer, int32_t id)
{
    // A pass that merely reads references, or one that yields the same id, leaves the script
    // alone; a changed id goes through SetScript, which drops the old instance and builds one for
    // the new script.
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
// Life cycle

bool MonoBehaviour::CallMethod(ScriptingMethodRef method)
{
    ScriptingObjectPtr instance = GetInstance();
    // A missing instance or an empty method counts as success, so callers can pass GetMethod's
    // result unchecked; false means that the script threw.
    if (instance == nullptr || method.method == nullptr)
        return true;
    ScriptingObjectPtr exception = nullptr;
    ScriptingInvocation invocation(instance, method.method);
    // The id is stored before the call because the script may destroy this behaviour. Nothing
    // after Invoke reads a member; the result comes from the local exception alone.
    invocation.objectInstanceIDContextForException = GetInstanceID();
    invocation.Invoke(&exception);
    return exception == nullptr;
}

void MonoBehaviour::CallAwake()
{
    int32_t id = GetInstanceID();
    // Set before any script code runs, so a call that leads back to AddToManager or AfterLoad
    // during Awake does not start a second Awake.
    m_DidAwake = 1;
    ScriptCallbackStateScope inAwake(kScriptCallbackInAwake);
    ScriptingMethodRef internalAwake = GetMethod(kSlotInternalAwake);
    if (internalAwake.method != nullptr)
    {
        CallMethod(internalAwake);
        if (!IsStillAlive(id))
            return;
    }
    ScriptingMethodRef awake = GetMethod(kSlotAwake);
    // An exception in Awake disables the behaviour, provided it still exists. One thrown by the
    // internal awake above has no such effect, as its result is not looked at.
    if (awake.method != nullptr && !CallMethod(awake) && IsStillAlive(id))
        SetEnabled(false);
}

// Decides who sends Awake and OnEnable. An enabled component on an active object goes straight to
// the base class, because AddToManager makes both calls itself. The others are served here: a
// disabled component on an active object gets Awake but no OnEnable, while scriptable objects and
// qualifying state machine behaviours get both.
void MonoBehaviour::AfterLoad(int mode)
{
    // A script read before its asset was loaded makes its instance now.
    if (GetInstance() == nullptr && m_Script != 0 && m_ScriptCache == nullptr)
        SetScript(m_Script);
    if (GetInstance() == nullptr)
    {
        Behaviour::AfterLoad(mode);
        return;
    }
    int32_t id = GetInstanceID();
    GameObject* go = GetGameObjectPtr();
    bool active = go != nullptr && go->IsActive();
    bool machine = IsStateMachineBehaviour();
    if ((mode & 16) != 0 && active && !machine)
    {
        CallMethod(GetMethod(kSlotOnDidApplyAnimationProperties));
        if (!IsStillAlive(id))
            return;
    }
    if (!machine && GetEnabled() && active)
    {
        Behaviour::AfterLoad(mode);
        return;
    }
    bool scriptable = IsScriptableKind(GetScriptType());
    // The cache needs no null test, since IsStateMachineBehaviour answers true only with one. An
    // enabled state machine behaviour that is persistent and not shared between animators yields
    // false and is not awoken here.
    bool machineAwake = machine && GetEnabled() && (m_ScriptCache->sharedBetweenAnimators || !IsPersistent());
    if (!m_DidAwake && (active || scriptable || machineAwake))
    {
        CallAwake();
        if (!IsStillAlive(id))
            return;
        if (scriptable || machineAwake)
        {
            CallMethod(GetMethod(kSlotOnEnable));
            if (!IsStillAlive(id))
                return;
        }
    }
    Behaviour::AfterLoad(mode);
}

void MonoBehaviour::Deactivate(int mode)
{
    // Detached coroutines do not resume when the object is activated again. Disabling is
    // different: RemoveFromManager leaves them running.
    StopAllCoroutines();
    Behaviour::Deactivate(mode);
}

namespace
{
// The camera's call of a script's "OnRenderImage" (source, destination);
// `behaviour` is the script's component.
void RenderImageWithScript(void* behaviour, RenderTexture* source, RenderTexture* destination)
{
    // The pointer was stored as a Zazav::Component*, so it has to come back through that type
    // before the downcast; going from void* straight to MonoBehaviour* could give a wrong address
    // if the base does not start at the same place.
    auto* script = static_cast<MonoBehaviour*>(static_cast<Zazav::Component*>(behaviour));
    const int32_t id = script->GetInstanceID();
    script->CallStart();
    // Start may have destroyed the script. The id lookup compares addresses without touching it,
    // and the instance and method are fetched only afterwards, because Start may also have swapped
    // the script.
    if (DereferenceInstanceID(id) != script)
        return;
    ScriptingObjectPtr instance = script->GetInstance();
    ScriptingMethodRef method = script->GetMethod(kSlotOnRenderImage);
    if (instance == nullptr || method.method == nullptr)
        return;
    ScriptingInvocation invocation(instance, method.method);
    invocation.AddObject(ScriptingWrapperFor(source));
    invocation.AddObject(ScriptingWrapperFor(destination));
    invocation.objectInstanceIDContextForException = id;
    ScriptingObjectPtr exception = nullptr;
    invocation.Invoke(&exception);
}

// The camera filter entry of a script with "OnRenderImage", or false.
bool ImageFilterEntryOf(MonoBehaviour& script, ImageFilters::ImageFilterEntry& entry)
{
    // RemoveFromManager builds the entry again from the same script, so it can hand the camera one
    // with the contents AddToManager used; both need the method table that was in force when the
    // filter was added.
    ScriptingMethodRef method = script.GetMethod(kSlotOnRenderImage);
    if (method.method == nullptr)
        return false;
    const CommonScriptingClasses& classes = GetCommonScriptingClasses();
    entry.function = &RenderImageWithScript;
    entry.behaviour = static_cast<Zazav::Component*>(&script);
    entry.opaque = classes.imageEffectOpaque != nullptr &&
                   ScriptingMethodHasAttribute(method.method, classes.imageEffectOpaque);
    entry.transformsToLDR = classes.imageEffectTransformsToLDR != nullptr &&
                            ScriptingMethodHasAttribute(method.method, classes.imageEffectTransformsToLDR);
    return true;
}

Camera* CameraOf(MonoBehaviour& script)
{
    GameObject* go = script.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Camera>() : nullptr;
}

// What a camera loaded again asks of the scripts beside it.
bool ScriptImageFilterOf(Zazav::Component& component, ImageFilters::ImageFilterEntry& entry)
{
    MonoBehaviour* script = dynamic_cast<MonoBehaviour*>(&component);
    // An instance and no state machine behaviour: the conditions AddToManager sets before it adds
    // a filter, repeated here because the camera asks on its own.
    return script != nullptr && script->GetInstance() != nullptr && !script->IsStateMachineBehaviour() &&
           ImageFilterEntryOf(*script, entry);
}
} // namespace

// Enters just the lists whose callback the class has, then wakes the script. The lists and the
// Start call are set up before Awake and OnEnable run, so a script that disables itself there has
// a registration that can be undone. After each of these calls the behaviour must still be alive
// and enabled, or the remaining steps are skipped.
void MonoBehaviour::AddToManager()
{
    if (GetInstance() == nullptr || IsStateMachineBehaviour())
        return;
    int32_t id = GetInstanceID();
    // The scheduled call gets Start to run for a class without Update. Whichever comes first, this
    // call or an update, GUI or render call, goes through CallStart, and m_DidStart makes the
    // later ones do nothing.
    if (GetMethod(kSlotStart).method != nullptr || GetMethod(kSlotMain).method != nullptr ||
        GetMethod(kSlotCoroutineStart).method != nullptr || GetMethod(kSlotCoroutineMain).method != nullptr)
        ScheduleDelayedCall(&MonoBehaviourDelayedStart, id, nullptr, nullptr,
                            kRunFixedStep | kRunFrame | kRunEarlyFrame, -10.0f, 0.0f);
    int32_t order = GetExecutionOrder();
    if (GetMethod(kSlotUpdate).method != nullptr)
        if (BehaviourManager* m = GetBehaviourManager())
            m->AddToList(m_UpdateNode, order);
    if (GetMethod(kSlotFixedUpdate).method != nullptr)
        if (FixedBehaviourManager* m = GetFixedBehaviourManager())
            m->AddToList(m_FixedUpdateNode, order);
    if (GetMethod(kSlotLateUpdate).method != nullptr)
        if (LateBehaviourManager* m = GetLateBehaviourManager())
            m->AddToList(m_LateUpdateNode, order);
    // No render-object pass in this build.
    if (GetMethod(kSlotOnGUI).method != nullptr)
    {
        if (IIMGUI* imgui = GetIIMGUI())
        {
            // The mask is set before the node joins the list, so the GUI side does not meet a node
            // with an old mask.
            m_GUIDisplayMask = imgui->GetGUITargetDisplayMask(ScriptCacheClass());
            imgui->AddGUIBehaviour(m_GUINode);
        }
        else
        {
            // clang-format off
            PrintConsole("%s", "OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n");
            // clang-format on
        }
    }
    if (!m_DidAwake)
    {
        CallAwake();
        if (!IsStillAlive(id) || !GetEnabled())
            return;
    }
    GameObject* go = GetGameObjectPtr();
    if (GetMethod(kSlotOnEnable).method != nullptr && go != nullptr && go->IsActive())
    {
        CallMethod(GetMethod(kSlotOnEnable));
        if (!IsStillAlive(id) || !GetEnabled())
            return;
    }
    // Added only after OnEnable has left the behaviour enabled, so no filter is left on the camera
    // for a script that switched itself off.
    ImageFilters::ImageFilterEntry filter;
    if (ImageFilterEntryOf(*this, filter))
        if (Camera* camera = CameraOf(*this))
            camera->AddImageFilter(filter);
    SetScriptFilterBypass(false);
}

FMOD::DSP* MonoBehaviour::GetOrCreateScriptFilterDSP()
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return nullptr;
    // The filter is created on first demand, and only for a class with OnAudioFilterRead on an
    // active game object. Once made, it survives disabling, merely bypassed, until
    // CleanupOnDestroy destroys it.
    if (m_AudioFilter == nullptr)
    {
        GameObject* go = GetGameObjectPtr();
        if (GetMethod(kSlotOnAudioFilterRead).method == nullptr || go == nullptr || !go->IsActive())
            return nullptr;
        m_AudioFilter = audio->CreateCustomFilter(this);
    }
    return audio->GetOrCreateCustomFilterDSP(m_AudioFilter);
}

FMOD::DSP* MonoBehaviour::GetScriptFilterDSP() const
{
    IAudio* audio = GetIAudio();
    return audio != nullptr && m_AudioFilter != nullptr ? audio->GetCustomFilterDSP(m_AudioFilter) : nullptr;
}

void MonoBehaviour::SetScriptFilterBypass(bool bypass)
{
    // The lookup creates what is missing, so lifting the bypass in AddToManager is also what first
    // builds the filter. RemoveFromManager tests m_AudioFilter before it calls, so that disabling
    // does not create one.
    if (IAudio* audio = GetIAudio())
        if (FMOD::DSP* dsp = GetOrCreateScriptFilterDSP())
            audio->SetDSPBypass(dsp, bypass);
}

ObjectGUIState& MonoBehaviour::GetOrCreateObjectGUIState()
{
    if (m_GUIState == nullptr)
        m_GUIState = NewWithLabel<ObjectGUIState>(kMemEditorGui);
    return *m_GUIState;
}

bool MonoBehaviour::DoGUI(int layoutType, int skinMode, int display)
{
    IIMGUI* imgui = GetIIMGUI();
    ScriptingMethodRef onGUI = GetMethod(kSlotOnGUI);
    if (imgui == nullptr || GetInstance() == nullptr || onGUI.method == nullptr)
        return false;
    const int32_t id = GetInstanceID();
    // Start has to precede the first OnGUI even when a GUI pass arrives before the first update,
    // and it may destroy the behaviour.
    CallStart();
    if (!IsStillAlive(id))
        return false;
    return imgui->DoGUI(display, GetOrCreateObjectGUIState(), layoutType, skinMode, onGUI.method, nullptr, id);
}

// Undoes AddToManager with the native side first: the list nodes, the camera's filter and the
// sound are dealt with before OnDisable runs, so script code that destroys or enables the
// behaviour finds no old registration in its way.
void MonoBehaviour::RemoveFromManager()
{
    m_UpdateNode.Unlink();
    m_FixedUpdateNode.Unlink();
    m_LateUpdateNode.Unlink();
    m_RenderObjectNode.Unlink();
    m_GUINode.Unlink();
    ImageFilters::ImageFilterEntry filter;
    if (ImageFilterEntryOf(*this, filter))
        if (Camera* camera = CameraOf(*this))
            camera->RemoveImageFilter(filter);
    // A disabled script's filter passes the sound on untouched.
    if (m_AudioFilter != nullptr)
        SetScriptFilterBypass(true);
    if (IsStateMachineBehaviour() || GetInstance() == nullptr)
        return;
    int32_t id = GetInstanceID();
    // OnDisable is owed only to a script that was awoken.
    if (m_DidAwake)
    {
        CallMethod(GetMethod(kSlotOnDisable));
        if (!IsStillAlive(id))
            return;
        CallMethod(GetMethod(kSlotOnDisableInternal));
        if (!IsStillAlive(id))
            return;
    }
    // Withdraws a Start call that has not come due; the next AddToManager schedules it anew. A
    // behaviour destroyed in OnDisable does not get here, and CleanupOnDestroy cancels the call
    // for it.
    if (DelayedCallManager* manager = GetDelayedCallManager())
        CancelDelayedCalls(*manager, id, &MonoBehaviourDelayedStart, nullptr, nullptr);
}

void MonoBehaviour::WillDestroyWithGameObject()
{
    // The flag catches re-entry: an OnDestroy that destroys the same object again comes back here,
    // is logged and goes no further.
    if (m_IsBeingDestroyed)
    {
        LogFormatted(kLogError, GetInstanceID(), "%s",
                     "DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour");
        return;
    }
    m_IsBeingDestroyed = 1;
    if (GetInstance() == nullptr || !m_DidAwake)
        return;
    int32_t id = GetInstanceID();
    // Scriptable kinds get OnDisable here because they have no game object and no manager removal
    // to send it; components receive theirs from RemoveFromManager.
    if (IsScriptableKind(GetScriptType()))
    {
        CallMethod(GetMethod(kSlotOnDisable));
        if (!IsStillAlive(id))
            return;
        CallMethod(GetMethod(kSlotOnDisableInternal));
        if (!IsStillAlive(id))
            return;
    }
    CallMethod(GetMethod(kSlotOnDestroy));
}

void MonoBehaviour::CallStart()
{
    if (m_DidStart)
        return;
    // Set before the calls, so a Start that leads back here does not run twice, and one that
    // throws is not tried again.
    m_DidStart = 1;
    int32_t id = GetInstanceID();
    ScriptingMethodRef main = GetMethod(kSlotCoroutineMain);
    if (main.method != nullptr)
    {
        CallMessageMethod(*this, main, nullptr);
        if (!IsStillAlive(id))
            return;
    }
    // Looked up only after Main has returned and the behaviour has proved alive, because Main can
    // replace the script and with it the method table.
    ScriptingMethodRef start = GetMethod(kSlotCoroutineStart);
    if (start.method != nullptr)
        CallMessageMethod(*this, start, nullptr);
}

void MonoBehaviour::CallUpdateMethod(int index)
{
    if (IsStateMachineBehaviour() || GetInstance() == nullptr)
        return;
    int32_t id = GetInstanceID();
    CallStart();
    if (!IsStillAlive(id))
        return;
    // Index 0 is Update, 1 LateUpdate and 2 FixedUpdate. The index is not checked, so callers must
    // stay within 0 to 2.
    static const int kSlots[3] = {kSlotUpdate, kSlotLateUpdate, kSlotFixedUpdate};
    ScriptingMethodRef method = GetMethod(kSlots[index]);
    // Method and game object are read after CallStart: a Start that deactivates the object
    // suppresses the update of the same call.
    GameObject* go = GetGameObjectPtr();
    if (method.method != nullptr && go != nullptr && go->IsActive())
        CallMethod(method);
}

void MonoBehaviour::RenderObject()
{
    if (IsStateMachineBehaviour() || GetInstance() == nullptr)
        return;
    int32_t id = GetInstanceID();
    CallStart();
    if (!IsStillAlive(id))
        return;
    ScriptingMethodRef method = GetMethod(kSlotOnRenderObject);
    GameObject* go = GetGameObjectPtr();
    if (method.method != nullptr && go != nullptr && go->IsActive())
        CallMethod(method);
}

uint32_t MonoBehaviour::GetSupportedMessages() const
{
    ScriptingClassPtr klass = ScriptCacheClass();
    if (GetInstance() == nullptr || klass == nullptr)
        return 0;
    auto has = [klass](const char* name) { return GetScriptMethodCached(klass, name).method != nullptr; };
    // The mask is built from method names in the class, not from slots. A class with
    // OnCollisionEnter and OnTriggerStay gives 2 | 512 = 514; enter and exit share one bit.
    // Without an instance the mask is 0, which is why AssignCache has the game object gather it
    // again after each swap.
    uint32_t mask = 0;
    if (has("OnCollisionStay"))
        mask |= 1;
    if (has("OnCollisionEnter") || has("OnCollisionExit"))
        mask |= 2;
    if (has("OnWillRenderObject"))
        mask |= 16;
    if (has("OnAnimatorMove"))
        mask |= 64;
    if (has("OnAnimatorIK"))
        mask |= 128;
    if (has("OnCollisionEnter2D") || has("OnCollisionExit2D") || has("OnCollisionStay2D"))
        mask |= 256;
    if (has("OnTriggerStay"))
        mask |= 512;
    return mask;
}

void MonoBehaviour::ResetScript()
{
    // The script's own Reset runs only while the play-mode flag is off.
    if (GetInstance() == nullptr || GetPlayModeFlag())
        return;
    ScriptingClassPtr klass = ScriptCacheClass();
    CallMethod(GetScriptMethodCached(klass, "Reset"));
}

void MonoBehaviour::ResetAndAwake(bool runAwake)
{
    int32_t id = GetInstanceID();
    Reset();
    ResetScript();
    // Reset is script code and may destroy the behaviour, so the load step depends on the id taken
    // before it.
    if (runAwake && IsStillAlive(id))
        AfterLoad(4);
}

// Sends the OnDisable calls that no manager removal will send, and answers whether the behaviour
// survived them. One without a loaded script or an instance is owed nothing and answers true.
bool MonoBehaviour::DisableBeforeUnload()
{
    if (GetScript() == nullptr || GetInstance() == nullptr)
        return true;
    int32_t id = GetInstanceID();
    int32_t kind = GetScriptType();
    bool machine = IsStateMachineBehaviour();
    // The state machine part mirrors the sharing and persistence test in AfterLoad, so OnDisable
    // goes to the kinds that receive OnEnable there. A state machine behaviour is judged by that
    // rule alone, even if its kind is scriptable.
    bool owesDisable =
        (IsScriptableKind(kind) && !machine) || (machine && (m_ScriptCache->sharedBetweenAnimators || !IsPersistent()));
    if (owesDisable)
    {
        CallMethod(GetMethod(kSlotOnDisable));
        if (IsStillAlive(id))
            CallMethod(GetMethod(kSlotOnDisableInternal));
    }
    return IsStillAlive(id);
}

int MonoBehaviourDelayedStart(Object* object, void*)
{
    if (object != nullptr && object->Is(TypeOf<MonoBehaviour>()))
        static_cast<MonoBehaviour*>(object)->CallStart();
    // The call is scheduled with neither user data nor a free function, so nothing waits to be
    // released after it.
    return 0;
}

// ---------------------------------------------------------------------------
// Coroutines

Coroutine* MonoBehaviour::StartCoroutine(ScriptingObjectPtr enumerator, ScriptingMethodRef method, bool* success)
{
    return StartCoroutineRecord(this, enumerator, method, success);
}

void MonoBehaviour::DetachCoroutine(Coroutine* coroutine)
{
    // The record leaves the list and loses its owner first, then the wait is broken from both
    // sides; the release comes last because it may free the record.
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
// Stops coroutines in both places that hold them: the continuations pending in the delayed-call
// manager, then the records in the behaviour's list. `matcher` with `key` and `match` must select
// the same coroutines, or a detached record could still have a continuation scheduled.
template <class Match> void StopMatching(MonoBehaviour& behaviour, DelayedCallMatch matcher, void* key, Match match)
{
    if (DelayedCallManager* manager = GetDelayedCallManager())
        CancelDelayedCalls(*manager, behaviour.GetInstanceID(), &ContinueCoroutine, matcher, key);
    CoroutineListNode& list = behaviour.GetCoroutineList();
    for (CoroutineListNode* n = list.next; n != nullptr && n != &list;)
    {
        // Read before detaching, which unlinks the node and may free its record.
        CoroutineListNode* next = n->next;
        if (match(Coroutine::FromNode(n)))
            match.detach(Coroutine::FromNode(n));
        n = next;
    }
}
} // namespace

// By name and by enumerator only the oldest match stops, its continuations
// with it; younger coroutines of the same name keep running.
void MonoBehaviour::StopCoroutine(const char* methodName)
{
    const char* name = methodName != nullptr ? methodName : "";
    for (CoroutineListNode* n = m_Coroutines.next; n != nullptr && n != &m_Coroutines; n = n->next)
        if (MatchCoroutineByMethodName(Coroutine::FromNode(n), const_cast<char*>(name)) != 0)
        {
            // The walk has to end here: stopping may free the record that n lies in, so n->next
            // must not be read any more.
            StopCoroutine(Coroutine::FromNode(n));
            return;
        }
}

void MonoBehaviour::StopCoroutine(ScriptingObjectPtr enumerator)
{
    // Turned away so that null cannot match a record without an enumerator.
    if (enumerator == nullptr)
        return;
    for (CoroutineListNode* n = m_Coroutines.next; n != nullptr && n != &m_Coroutines; n = n->next)
        if (Coroutine::FromNode(n)->enumerator == enumerator)
        {
            StopCoroutine(Coroutine::FromNode(n));
            return;
        }
}

void MonoBehaviour::StopCoroutine(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    // The unnamed type pairs the test with the detach step, which StopMatching, a free function,
    // carries out through `self`.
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
    // A null matcher takes each continuation of this behaviour. The ContinueCoroutine callback
    // still narrows the cancelling, so named invocations and the pending Start call stay
    // scheduled.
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
    // The flag is animated as a float, 1 for enabled and 0 for disabled. The cast is unchecked, so
    // the curve's target must be a Behaviour.
    return static_cast<Behaviour*>(bind.targetObject)->GetEnabled() ? 1.0f : 0.0f;
}

void MonoBehaviourPropertyBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    static_cast<Behaviour*>(bind.targetObject)->SetEnabled(CurveValueTurnsOn(value));
}

bool MonoBehaviourPropertyBinding::GenerateBinding(const char* attribute, bool pptrCurve,
                                                   GenericBinding& outBinding) const
{
    // Claims the float curve of m_Enabled and nothing else; on false, outBinding is left as it
    // was.
    if (attribute == nullptr || pptrCurve || std::strcmp(attribute, "m_Enabled") != 0)
        return false;
    outBinding.attribute = ComputeAttributeNameHash(attribute);
    outBinding.isPPtrCurve = false;
    return true;
}

int32_t MonoBehaviourPropertyBinding::BindValue(void*, const GenericBinding& binding, uint32_t& outIndex) const
{
    // Compares against the hash GenerateBinding stores, so both must use the same function and
    // attribute name.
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
    IAnimation* animation = GetIAnimation();
    // A repeated call changes nothing, and without the animation module no binding is made, so
    // GetMonoBehaviourPropertyBinding then answers null.
    if (g_PropertyBinding != nullptr || animation == nullptr)
        return;
    g_PropertyBinding = NewWithLabel<MonoBehaviourPropertyBinding>(kMemAnimation);
    // 114 is the type id RegisterClass registers the class under; unregistering has to name the
    // same id and kind.
    animation->RegisterBinding(114, kMonoBehaviourCustomBindingKind, g_PropertyBinding);
}

void UnregisterMonoBehaviourPropertyBinding()
{
    if (g_PropertyBinding == nullptr)
        return;
    // The module forgets it before it goes: no curve reaches a freed binding.
    if (IAnimation* animation = GetIAnimation())
        animation->UnregisterBinding(114, kMonoBehaviourCustomBindingKind);
    DeleteObjectWithLabel(g_PropertyBinding, kMemAnimation);
    g_PropertyBinding = nullptr;
}

namespace
{
// The class's start-up and clean-up: the tables script components lean on.
void InitializeScriptComponentTables()
{
    RegisterMonoBehaviourMessageHandler();
    InitializeScriptMethodCache();
    CreateTypeOrderTable();
    RegisterMonoBehaviourPropertyBinding();
    SetCameraImageFilterSource(&ScriptImageFilterOf);
}
void CleanupScriptComponentTables()
{
    // Takes the tables down in the reverse order of start-up: cameras stop asking for script
    // filters first, and the method cache, which those lookups depend on, goes last.
    SetCameraImageFilterSource(nullptr);
    UnregisterMonoBehaviourPropertyBinding();
    DestroyTypeOrderTable();
    CleanupScriptMethodCache();
}
} // namespace

void MonoBehaviour::RegisterClass()
{
    // The table functions are handed to the class registry as callbacks and not called here, so
    // the tables live and die with the class's registration.
    RegisterObjectClass<MonoBehaviour, Behaviour>("MonoBehaviour", "", 114, false, false,
                                                  &InitializeScriptComponentTables, nullptr,
                                                  &CleanupScriptComponentTables);
}

void RegisterScriptComponentClasses()
{
    MonoBehaviour::RegisterClass();
}
