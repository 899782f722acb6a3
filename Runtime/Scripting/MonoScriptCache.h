#pragma once

// The shared record of one script class: what kind of script it is (or why
// it cannot be used), the engine messages it implements, its execution order
// and a few class traits. Script assets and script components each hold a
// reference; the scripting manager's class-to-cache map holds one more, so
// every script of a class shares one record. The last release frees it.
//
// Caches are obtained and released on loading threads as well as the main
// thread: finding, building and retaining happen under one lock, so two
// threads asking for one class get one cache.

#include <cstdint>
#include <string>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptMethodCache.h"

class Object;

enum ScriptType : int32_t
{
    kScriptTypeMonoBehaviourDerived = 0,
    kScriptTypeScriptableObjectDerived = 1,
    kScriptTypeOtherUsable = 2,
    kScriptTypeNotInitialized = -1,
    kScriptTypeClassNotDerived = -2,
    kScriptTypeClassMissing = -3,
    kScriptTypeClassIsAbstract = -4,
    kScriptTypeClassIsInterface = -5,
    kScriptTypeClassIsGeneric = -6,
    kScriptTypeScriptMissing = -7,
};

// Built-in message slots; registered engine messages follow from
// kBuiltinMessageSlotCount on, in the message list's order.
enum ScriptMessageSlot : int
{
    kSlotUpdate = 0,
    kSlotLateUpdate = 1,
    kSlotFixedUpdate = 2,
    kSlotAwake = 3,
    kSlotInternalAwake = 4,
    kSlotStart = 5,
    kSlotMain = 6,
    kSlotOnRenderObject = 7,
    kSlotOnEnable = 8,
    kSlotOnDisable = 9,
    kSlotOnDisableInternal = 10,
    kSlotCoroutineStart = 11,
    kSlotCoroutineMain = 12,
    kSlotOnRenderImage = 13,
    kSlotOnDrawGizmos = 14,
    kSlotOnGUI = 15,
    kSlotOnValidate = 16,
    kSlotOnSerializeNetworkView = 17,
    kSlotOnNetworkInstantiate = 18,
    kSlotOnDestroy = 19,
    kSlotOnAudioFilterRead = 20,
    kSlotOnDidApplyAnimationProperties = 21,
    kSlotFirstModuleSlot = 22,
    kBuiltinMessageSlotCount = 29,
    kStaticSlotTableSize = 30,
};

class MonoScriptCache : public ScriptCacheBase
{
public:
    explicit MonoScriptCache(ScriptingClassPtr klass) : ScriptCacheBase(klass) {}
    void Destroy() override;

    ScriptingClassPtr GetScriptClass() const { return GetClass(); }
    const ScriptingMethodRef& GetMethod(int slot) const { return methods[size_t(slot)]; }
    bool HasMethods() const { return !methods.empty(); }

    dynamic_array<ScriptingMethodRef> methods{kMemDynamicArray};
    int32_t scriptType = kScriptTypeNotInitialized;
    bool isStateMachineBehaviour = false;
    bool sharedBetweenAnimators = false;
    int32_t executionOrder = 0;
    // Built and owned by the script-field serialization.
    void* commandCache = nullptr;
};

// What a slot's check keeps of a method: the method and flag, or empty.
typedef ScriptingMethodRef (*ScriptMessageCheck)(ScriptingMethodRef method, ScriptingClassPtr klass,
                                                 const Object* script);
// Modules fill slots 22-28 at start-up; names and checks are stored
// atomically (builds read them on loading threads).
void RegisterScriptMessageSlot(int slot, ScriptMessageCheck check, const char* name);
const char* GetScriptMessageSlotName(int slot);

// Receives (name, flag) of every instance method carrying the "RPC"
// attribute while a cache is built; null to stop.
typedef void (*RPCMethodCallback)(const char* name, uint8_t flag);
void SetRPCMethodCallback(RPCMethodCallback callback);

// A new cache with one reference; never registered.
MonoScriptCache* BuildScriptCache(ScriptingClassPtr klass, const Object* script, int32_t executionOrder);
// The class's registered cache (its order updated when executionOrder is
// not 0) or a new registered one, with one reference taken for the caller.
MonoScriptCache* GetOrCreateScriptCache(ScriptingClassPtr klass, const Object* script, int32_t executionOrder);
void RetainScriptCache(MonoScriptCache* cache);
void ReleaseScriptCache(MonoScriptCache* cache);

std::string GetScriptTypeMessage(int32_t scriptType, const char* className);
bool IsUsableScriptType(int32_t scriptType);
// The return type is the runtime's IEnumerator.
bool IsCoroutineMethod(ScriptingMethodRef method);
// Each parameter must be the runtime's object class or a base of the
// expected class; otherwise one error against instanceID.
bool CheckMethodParameters(ScriptingMethodRef method, ScriptingClassPtr klass, const ScriptingClassPtr* expected,
                           int count, int32_t instanceID);
