/*
 * Builds, shares and counts one record per script class, holding the verdict on whether the class
 * can be a script and the method that answers each message. BuildScriptCache judges the class,
 * gathers its methods once, then fills the built-in slots from g_Slots and the slots after them
 * from the MessageList. GetOrCreateScriptCache looks in the manager's map first and builds only on
 * a miss, while RetainScriptCache and ReleaseScriptCache move the count. Those three share
 * CacheMutex, and the slot table and RPC callback are atomics because a build may run on a loading
 * thread. A method with unsuitable parameters is logged and its slot stays empty, so one bad
 * method does not spoil the class.
 */
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptFieldSerialization.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Strings/StringUtilities.h"

namespace
{
// One built-in message: the method name to look for and an optional check. With a null check the
// method must take no parameters.
struct SlotEntry
{
    std::atomic<const char*> name;
    std::atomic<ScriptMessageCheck> check;
};

// The index is not tested here, so callers compare the argument count first.
ScriptingClassPtr ParameterClass(ScriptingMethodPtr method, int index)
{
    return ScriptingClassFromType(ScriptingMethodGetArgumentType(method, index));
}

const char* NameOr(const char* name, const char* fallback)
{
    return name != nullptr && name[0] != 0 ? name : fallback;
}

// Turns the yes or no of CheckMethodParameters into what a slot stores: the method itself, or an
// empty reference that leaves the message unanswered. Errors are logged against the script's
// instance id, or 0 when there is no script.
ScriptingMethodRef CheckParameters(ScriptingMethodRef m, ScriptingClassPtr klass, const Object* script,
                                   std::initializer_list<ScriptingClassPtr> expected)
{
    int32_t id = script != nullptr ? script->GetInstanceID() : 0;
    return CheckMethodParameters(m, klass, expected.begin(), int(expected.size()), id) ? m : ScriptingMethodRef();
}

ScriptingMethodRef CheckOnRenderImage(ScriptingMethodRef m, ScriptingClassPtr klass, const Object* script)
{
    const CommonScriptingClasses& c = GetCommonScriptingClasses();
    return CheckParameters(m, klass, script, {c.renderTexture, c.renderTexture});
}

ScriptingMethodRef CheckOnSerializeNetworkView(ScriptingMethodRef m, ScriptingClassPtr klass, const Object* script)
{
    const CommonScriptingClasses& c = GetCommonScriptingClasses();
    // Both a one-parameter and a two-parameter form are allowed. Any other count falls through to
    // the second check, so a method with three parameters is reported as needing exactly 2.
    if (ScriptingMethodGetArgumentCount(m.method) == 1)
        return CheckParameters(m, klass, script, {c.bitStream});
    return CheckParameters(m, klass, script, {c.bitStream, c.networkMessageInfo});
}

ScriptingMethodRef CheckOnNetworkInstantiate(ScriptingMethodRef m, ScriptingClassPtr klass, const Object* script)
{
    return CheckParameters(m, klass, script, {GetCommonScriptingClasses().networkMessageInfo});
}

ScriptingMethodRef CheckOnAudioFilterRead(ScriptingMethodRef m, ScriptingClassPtr klass, const Object* script)
{
    MonoManager* manager = GetMonoManagerIfExists();
    // The expected classes come from the manager, so without one the method is dropped with no
    // error logged.
    if (manager == nullptr)
        return ScriptingMethodRef();
    const CommonCorlibClasses& c = manager->GetCommonClasses();
    return CheckParameters(m, klass, script, {c.floatSingleArray, c.int32});
}

// The position in this table is the slot number and also the index into a cache's methods, so
// entries must not be reordered on their own. Start and Main are listed twice because a coroutine
// and a plain method are treated differently by slot. Entries with a null name are free and the
// build skips them.
SlotEntry g_Slots[kStaticSlotTableSize] = {
    {"Update", nullptr},
    {"LateUpdate", nullptr},
    {"FixedUpdate", nullptr},
    {"Awake", nullptr},
    {"__internalAwake", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderObject", nullptr},
    {"OnEnable", nullptr},
    {"OnDisable", nullptr},
    {"OnDisableINTERNAL", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderImage", &CheckOnRenderImage},
    {"OnDrawGizmos", nullptr},
    {"OnGUI", nullptr},
    {"OnValidate", nullptr},
    {"OnSerializeNetworkView", &CheckOnSerializeNetworkView},
    {"OnNetworkInstantiate", &CheckOnNetworkInstantiate},
    {"OnDestroy", nullptr},
    {"OnAudioFilterRead", &CheckOnAudioFilterRead},
    {"OnDidApplyAnimationProperties", nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
};

std::atomic<RPCMethodCallback> g_RPCCallback{nullptr};

// clang-format off
const char* const kLevelLoadedDeprecation = "This message has been deprecated and will be removed in a later version of Zazav.\nAdd a delegate to SceneManager.sceneLoaded instead to get notifications after scene loading has completed";
// clang-format on

// Guards the manager's class-to-cache map and the counts' transitions
// through it (find and retain must be one step).
std::mutex& CacheMutex()
{
    // A function-local static is constructed on first use, even when several threads arrive
    // together. The mutex is not recursive, so code called while it is held must not come back
    // into the functions that lock it.
    static std::mutex mutex;
    return mutex;
}

void LogScriptError(int32_t id, const std::string& text)
{
    // The text goes in as an argument, not as the format, so a percent sign in a class or method
    // name is printed as it stands.
    LogFormatted(kLogError, id, "%s", text.c_str());
}

// The instance methods of the class and its bases up to and including
// ZazavEngine.Object, most derived first, each class in the runtime's order.
void GatherMethods(ScriptingClassPtr klass, dynamic_array<ScriptingMethodPtr>& out)
{
    ScriptingClassPtr stop = GetCommonScriptingClasses().engineObject;
    for (ScriptingClassPtr k = klass; k != nullptr; k = ScriptingClassGetParent(k))
    {
        ScriptingClassGetMethods(k, out);
        // Tested after the methods are added, so the stop class is included. If that class is null
        // the walk runs on to the root of the hierarchy.
        if (k == stop)
            break;
    }
}

// The most derived non-static method of that name (first listed in its class).
ScriptingMethodRef FindGathered(const dynamic_array<ScriptingMethodPtr>& methods, const char* name)
{
    ScriptingMethodRef r;
    // The first match wins, which lets a derived method hide a base one. This goes by name alone:
    // a derived overload with unsuitable parameters also hides a suitable one in the base class.
    for (ScriptingMethodPtr m : methods)
        if (ScriptingMethodIsInstance(m) && std::strcmp(ScriptingMethodGetName(m), name) == 0)
        {
            r.method = m;
            return r;
        }
    return r;
}

// Decides whether a method's single parameter can receive the message's argument. It tries the
// engine class of the expected name first, then System.Object, and finally compares native engine
// types. The parameter class may be null, so most steps test it before use.
bool MessageParameterAccepted(ScriptingClassPtr parameter, const MessageRecord& message)
{
    MonoManager* manager = GetMonoManagerIfExists();
    // The script-side type name takes precedence over the native class name; with neither, the
    // lookup uses an empty name.
    const char* typeName = message.scriptParameterType != nullptr ? message.scriptParameterType
                           : message.parameterType != nullptr     ? message.parameterType->className
                                                                  : "";
    if (parameter != nullptr && parameter == GetScriptingClassByName("ZazavEngine.dll", "ZazavEngine", typeName))
        return true;
    if (manager != nullptr && parameter != nullptr && parameter == manager->GetCommonClasses().systemObject)
        return true;
    const TypeRecord* native = message.parameterType;
    if (native == nullptr)
        return false;
    // A message declared with this native type accepts a parameter of any class, even one that did
    // not resolve.
    if (std::strcmp(native->className, "MonoObject") == 0)
        return true;
    if (manager == nullptr || parameter == nullptr)
        return false;
    const TypeRecord* mapped = manager->GetEngineTypeForScriptingClass(parameter);
    // Types with a persistent id above 99999 need an exact match, so 100000 is strict while 99999
    // still goes to the derivation test below. An unmapped parameter fails both ways.
    if (native->persistentId > 99999)
        return mapped == native;
    return mapped != nullptr && native->typeIndexCount != 0 && IsDerivedFrom(mapped, native);
}

// Resolves the messages of the global list that are sent to scripts and stores them behind the
// built-in slots. It relies on cache.methods being sized already, with empty references in it.
void FillMessageSlots(MonoScriptCache& cache, const dynamic_array<ScriptingMethodPtr>& methods, const char* className,
                      int32_t id)
{
    MessageList* list = MessageList::Get();
    if (list == nullptr)
        return;
    int k = 0;
    // k counts list nodes, not stored methods, and advances on the skipped ones too. A message's
    // slot is thus fixed by its place in the list: the third one, k = 2, belongs to
    // kBuiltinMessageSlotCount + 2 in each cache.
    for (MessageList::Node* n = list->First(); n != list->End(); n = n->next, ++k)
    {
        const MessageRecord& message = *n->record;
        if ((message.options & kSendToScripts) == 0)
            continue;
        ScriptingMethodRef m = FindGathered(methods, message.name);
        if (m.method == nullptr)
            continue;
        // Only a warning: the method still goes through the checks below and can be stored.
        if (std::strcmp(message.name, "OnLevelWasLoaded") == 0)
            LogFormatted(kLogWarning, id, "%s was found on %s\n%s", message.name, className, kLevelLoadedDeprecation);
        int count = ScriptingMethodGetArgumentCount(m.method);
        bool taken = false;
        // A method without parameters is accepted even when the message carries an argument.
        if (count == 0)
            taken = true;
        else if (count == 1 && message.parameterType == nullptr && message.scriptParameterType == nullptr)
            LogScriptError(id, std::string("Script error: ") + message.name + "\n" +
                                   "The message may not have any parameters.\n" + "The message will be ignored.");
        else if (count == 1)
        {
            taken = MessageParameterAccepted(ParameterClass(m.method, 0), message);
            if (!taken)
            {
                // parameterType can be read here without a test, because the case where both type
                // fields are null was handled by the branch above.
                const char* typeName = message.scriptParameterType != nullptr ? message.scriptParameterType
                                                                              : message.parameterType->className;
                LogScriptError(id, std::string("Script error: ") + message.name + "\n" +
                                       "This message parameter has to be of type: " + typeName + "\n" +
                                       "The message will be ignored.");
            }
        }
        else
            LogScriptError(id, std::string("Script error: ") + message.name + "\n" +
                                   "The message must have 0 or 1 parameters.\n" + "The message will be ignored.");
        size_t slot = size_t(kBuiltinMessageSlotCount + k);
        // The array was sized from an earlier count of the list, so a message added since then
        // would fall beyond its end and is left out.
        if (taken && slot < cache.methods.size())
            cache.methods[slot] = m;
    }
}

// Passes the name of each instance method marked with the rpc attribute to the registered
// callback. It walks the classes itself and does not remove duplicates, so a name marked in both a
// class and its base is reported twice.
void ReportRPCMethods(ScriptingClassPtr klass)
{
    // Loaded once, so a callback replaced during the walk does not affect this class.
    RPCMethodCallback callback = g_RPCCallback.load();
    ScriptingClassPtr rpc = GetCommonScriptingClasses().rpc;
    if (callback == nullptr || rpc == nullptr)
        return;
    ScriptingClassPtr stop = GetCommonScriptingClasses().engineObject;
    dynamic_array<ScriptingMethodPtr> methods(kMemTempAlloc);
    for (ScriptingClassPtr k = klass; k != nullptr; k = ScriptingClassGetParent(k))
    {
        // Emptied for each class, as the runtime call adds to the list and earlier methods would
        // be reported again.
        methods.clear();
        ScriptingClassGetMethods(k, methods);
        for (ScriptingMethodPtr m : methods)
            if (ScriptingMethodIsInstance(m) && ScriptingMethodHasAttribute(m, rpc))
                callback(ScriptingMethodGetName(m), 0);
        if (k == stop)
            break;
    }
}
} // namespace

void MonoScriptCache::Destroy()
{
    // The commands are freed while the object still exists; the delete below ends it, so nothing
    // may touch the cache afterwards.
    FreeScriptCacheCommands(*this);
    DeleteObjectWithLabel(this, kMemScriptManager);
}

// Replaces a built-in slot's name and check for builds that come later; caches already built keep
// the methods they found. The name pointer is stored as it is, so the string must stay valid as
// long as the table uses it. Slots out of range are ignored.
void RegisterScriptMessageSlot(int slot, ScriptMessageCheck check, const char* name)
{
    if (slot < 0 || slot >= kBuiltinMessageSlotCount)
        return;
    // The check is stored before the name and the build loads them in the opposite order, so a
    // build that sees the new name also sees its check.
    g_Slots[slot].check.store(check);
    g_Slots[slot].name.store(name);
}

const char* GetScriptMessageSlotName(int slot)
{
    return slot >= 0 && slot < kStaticSlotTableSize ? g_Slots[slot].name.load() : nullptr;
}

void SetRPCMethodCallback(RPCMethodCallback callback)
{
    g_RPCCallback.store(callback);
}

bool IsUsableScriptType(int32_t scriptType)
{
    return scriptType >= 0 && scriptType <= 2;
}

// Gives the text that explains why a class can't be used as a script. A null or empty class name
// is shown as 'Unknown', and a type without a case of its own yields an empty string.
std::string GetScriptTypeMessage(int32_t scriptType, const char* className)
{
    const char* name = NameOr(className, "Unknown");
    switch (scriptType)
    {
    case kScriptTypeNotInitialized:
        return FormatString("The class named '%s' is not yet initialized!", name);
    case kScriptTypeClassNotDerived:
        return FormatString("The class named '%s' is not derived from MonoBehaviour or ScriptableObject!", name);
    case kScriptTypeClassMissing:
        return FormatString("The class named '%s' does not exist!", name);
    case kScriptTypeClassIsAbstract:
        return FormatString("The class named '%s' is abstract. The script class can't be abstract!", name);
    case kScriptTypeClassIsInterface:
        return FormatString("The class named '%s' is an interface. The script can't be an interface!", name);
    case kScriptTypeClassIsGeneric:
        return FormatString("The class named '%s' is generic. Generic MonoBehaviours are not supported!", name);
    case kScriptTypeScriptMissing:
        return "The referenced script on this Behaviour is missing!";
    default:
        return std::string();
    }
}

bool IsCoroutineMethod(ScriptingMethodRef method)
{
    MonoManager* manager = GetMonoManagerIfExists();
    if (method.method == nullptr || manager == nullptr)
        return false;
    ScriptingClassPtr enumerator = manager->GetCommonClasses().iEnumerator;
    // The return type must be exactly this class. A method declared to return a type that merely
    // implements it counts as a plain method.
    return enumerator != nullptr && ScriptingClassFromType(ScriptingMethodGetReturnType(method.method)) == enumerator;
}

// Tells whether the method can be called with arguments of the expected classes, and logs one
// error if not. expected must hold count entries. The argument count is compared first, because
// the loop below reads that many parameters from the method.
bool CheckMethodParameters(ScriptingMethodRef method, ScriptingClassPtr klass, const ScriptingClassPtr* expected,
                           int count, int32_t instanceID)
{
    const char* className = NameOr(ScriptingClassGetName(klass), "");
    const char* methodName = NameOr(ScriptingMethodGetName(method.method), "");
    if (ScriptingMethodGetArgumentCount(method.method) != count)
    {
        std::string text = FormatString("Script error (%s): %s.\n", className, methodName) +
                           FormatString("%sThe function must have exactly %i parameters.\n%s", "", count,
                                        "The function will be ignored.");
        LogScriptError(instanceID, text);
        return false;
    }
    MonoManager* manager = GetMonoManagerIfExists();
    // Stays null without a manager. The loop tests the parameter for null first, so an unresolved
    // parameter can't match this null by accident.
    ScriptingClassPtr objectClass = manager != nullptr ? manager->GetCommonClasses().systemObject : nullptr;
    bool accepted = true;
    for (int i = 0; i < count && accepted; ++i)
    {
        ScriptingClassPtr parameter = ParameterClass(method.method, i);
        // The test runs from the expected class to the parameter: a method may declare a base of
        // what it will be given, or System.Object, but not something more derived. An expected
        // class that is null fits only a System.Object parameter.
        accepted =
            parameter != nullptr && (parameter == objectClass ||
                                     (expected[i] != nullptr && ScriptingClassIsSubclassOf(expected[i], parameter)));
    }
    if (accepted)
        return true;
    std::string text = FormatString("Script error(%s): %s.\n", className, methodName);
    text += "The function parameters have to be of type: ";
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            text += " and ";
        text += NameOr(ScriptingClassGetName(expected[i]), "");
    }
    text += ".\nThe function will be ignored.";
    LogScriptError(instanceID, text);
    return false;
}

// Returns a new cache in every case, even for a null or unsuitable class; scriptType then holds
// the reason. Those early returns come before the methods array is sized, so such a cache has no
// slots. The caller receives the build's reference.
MonoScriptCache* BuildScriptCache(ScriptingClassPtr klass, const Object* script, int32_t executionOrder)
{
    MonoScriptCache* cache = NewWithLabel<MonoScriptCache>(kMemScriptManager, klass);
    cache->executionOrder = executionOrder;
    if (klass == nullptr)
    {
        cache->scriptType = kScriptTypeScriptMissing;
        return cache;
    }
    // The first failing test decides the type, so a class that is both abstract and generic is
    // reported as abstract.
    if (ScriptingClassIsAbstract(klass))
    {
        cache->scriptType = kScriptTypeClassIsAbstract;
        return cache;
    }
    if (ScriptingClassIsGeneric(klass) || ScriptingClassIsInflated(klass))
    {
        cache->scriptType = kScriptTypeClassIsGeneric;
        return cache;
    }
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    // A common class that was not found is null and counts as no match, so the class falls through
    // to the next test.
    if (common.monoBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, common.monoBehaviour))
        cache->scriptType = kScriptTypeMonoBehaviourDerived;
    else if (common.scriptableObject != nullptr && ScriptingClassIsSubclassOf(klass, common.scriptableObject))
        cache->scriptType = kScriptTypeScriptableObjectDerived;
    else
    {
        cache->scriptType = kScriptTypeClassNotDerived;
        return cache;
    }

    MessageList* list = MessageList::Get();
    size_t messageCount = list != nullptr ? size_t(list->Count()) : 0;
    // Each slot starts as an empty reference, so whatever the passes below skip or refuse reads as
    // "no method".
    cache->methods.resize_initialized(kBuiltinMessageSlotCount + messageCount, ScriptingMethodRef());

    dynamic_array<ScriptingMethodPtr> methods(kMemTempAlloc);
    GatherMethods(klass, methods);
    const char* className = NameOr(ScriptingClassGetName(klass), "");
    int32_t id = script != nullptr ? script->GetInstanceID() : 0;

    for (int slot = 0; slot < kBuiltinMessageSlotCount; ++slot)
    {
        const char* name = g_Slots[slot].name.load();
        if (name == nullptr)
            continue;
        ScriptingMethodRef m = FindGathered(methods, name);
        if (m.method == nullptr)
            continue;
        ScriptMessageCheck check = g_Slots[slot].check.load();
        // A slot with its own check is decided by it alone: the parameter count and coroutine
        // tests below are not applied, and a refused method comes back empty.
        if (check != nullptr)
            cache->methods[size_t(slot)] = check(m, klass, script);
        else if (ScriptingMethodGetArgumentCount(m.method) != 0)
            LogScriptError(id,
                           std::string("Script error (") + className + "): " + name + "() can not take parameters.");
        else if (IsCoroutineMethod(m))
        {
            // A coroutine Start or Main is stored only in the coroutine slots. At the plain slots
            // it is passed over without an error, since the same name is met again at the other
            // entry. Any other coroutine is logged and left out.
            if (slot == kSlotCoroutineStart || slot == kSlotCoroutineMain)
                cache->methods[size_t(slot)] = m;
            else if (slot != kSlotStart && slot != kSlotMain)
                LogScriptError(id,
                               std::string("Script error (") + className + "): " + name + "() can not be a coroutine.");
        }
        else
            cache->methods[size_t(slot)] = m;
    }

    FillMessageSlots(*cache, methods, className, id);
    ReportRPCMethods(klass);

    // Zero means that no order was given, so the class's attribute may supply one. An explicit
    // order such as 5 is kept and the attribute is not read.
    if (cache->executionOrder == 0)
    {
        ManagedAttributeManager* attributes = GetManagedAttributeManager();
        if (attributes != nullptr)
            cache->executionOrder = attributes->GetDefaultExecutionOrderFor(klass);
    }
    cache->isStateMachineBehaviour =
        common.stateMachineBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, common.stateMachineBehaviour);
    cache->sharedBetweenAnimators = common.sharedBetweenAnimatorsAttribute != nullptr &&
                                    ScriptingClassHasAttribute(klass, common.sharedBetweenAnimatorsAttribute);
    return cache;
}

// Returns the class's shared cache with one reference added for the caller, who gives it back
// through ReleaseScriptCache. The map is looked up under the lock, a miss is built without it, and
// registration under a second lock settles which cache wins if two threads built the same class.
MonoScriptCache* GetOrCreateScriptCache(ScriptingClassPtr klass, const Object* script, int32_t executionOrder)
{
    MonoManager* manager = GetMonoManagerIfExists();
    {
        std::lock_guard<std::mutex> lock(CacheMutex());
        if (manager != nullptr)
            if (auto* found = static_cast<MonoScriptCache*>(manager->FindScriptCache(klass)))
            {
                // The order belongs to the shared cache, so a non-zero value changes it for each
                // script of this class. With 100 stored, a request with 0 leaves 100, and one with
                // -50 makes it -50.
                if (executionOrder != 0)
                    found->executionOrder = executionOrder;
                // Must happen before the lock is released, or another thread could drop the last
                // reference between the find and the retain.
                found->Retain();
                return found;
            }
    }
    // Built outside the lock: the build calls into the runtime and logs.
    MonoScriptCache* built = BuildScriptCache(klass, script, executionOrder);
    std::lock_guard<std::mutex> lock(CacheMutex());
    // There is no map to own the build's reference, so it goes straight to the caller and no extra
    // one is taken.
    if (manager == nullptr)
        return built;
    // Returns the cache the map holds for the class, which is either this one or one registered
    // earlier.
    auto* registered = static_cast<MonoScriptCache*>(manager->RegisterScriptCache(built));
    if (registered != built)
    {
        // Another thread registered the class meanwhile: share its cache.
        built->Destroy();
        // The losing build carried this order, so it has to be applied again to the cache that
        // stays.
        if (executionOrder != 0)
            registered->executionOrder = executionOrder;
    }
    // The build's reference went to the map; this one is the caller's.
    registered->Retain();
    return registered;
}

// Adds a reference for a further holder. The cache must already be kept alive by someone, since
// the lock does not protect a pointer whose last reference is gone.
void RetainScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    std::lock_guard<std::mutex> lock(CacheMutex());
    cache->Retain();
    // An unregistered cache hands its build reference to the map.
    if (MonoManager* manager = GetMonoManagerIfExists())
        manager->RegisterScriptCache(cache);
}

// Gives back one reference; the pointer must not be used afterwards. The count and the map are
// handled under one lock, so no other thread can find the cache halfway through its release.
void ReleaseScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    std::lock_guard<std::mutex> lock(CacheMutex());
    // Zero means that the map holds no reference either, as with a cache built without a manager.
    // The return matters, because the code below reads the class from the cache.
    if (cache->Unretain() == 0)
    {
        cache->Destroy();
        return;
    }
    MonoManager* manager = GetMonoManagerIfExists();
    // The map is keyed by class, so the pointers are compared first: if another cache is
    // registered for this class, its entry must not be released here.
    if (manager != nullptr && manager->FindScriptCache(cache->GetClass()) == cache)
        manager->ReleaseScriptCache(cache->GetClass());
}
