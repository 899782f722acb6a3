// The scripting access layer over platform/scriptruntime.
//
// Sections: forwarding operations / strings / wrappers of engine objects /
// the object model's wrapper hooks / the scripting manager's tables.

#include "Runtime/Scripting/ScriptingAccess.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManagerAccess.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/ConvertUTF.h"
#include "platform/scriptruntime/ScriptRuntime.h"

// ScriptingArrayElementAddress and other header-only code compute addresses from the engine's own
// constants without asking the runtime. These checks stop the build if the runtime's layout moves
// away from them.
static_assert(kScriptingObjectHeaderSize == script::kObjectHeaderSize, "the runtime's object header");
// The 16 bytes are the length and the reserved word that ScriptingArrayElementAddress skips after
// the object header.
static_assert(kScriptingObjectHeaderSize + 16 == script::kArrayDataOffset, "the runtime's array data offset");
// The engine stores its own empty value into handles, as ScriptingObjectForHandleOwner does, and
// later passes it to the runtime, so both sides must agree on it.
static_assert(kScriptingGCHandleNone == script::kNoGCHandle, "the runtime's empty handle");

// ---------------------------------------------------------------------------
// Forwarding operations

const char* ScriptingClassGetName(ScriptingClassPtr k)
{
    // The plain forwards add no null check of their own; for them the header's rule of null in,
    // null out rests on the runtime. Functions that need a guard on this side write it out.
    return script::ClassGetName(k);
}
const char* ScriptingClassGetNamespace(ScriptingClassPtr k)
{
    return script::ClassGetNamespace(k);
}
void ScriptingClassSetEngineData(ScriptingClassPtr k, const void* data, uint64_t stamp)
{
    script::ClassSetHostData(k, data, stamp);
}
const void* ScriptingClassGetEngineData(ScriptingClassPtr k, uint64_t stamp)
{
    return script::ClassGetHostData(k, stamp);
}
// Gives the same word as ScriptingClassFromSystemType followed by ScriptingClassGetEngineData, but
// in a single runtime call.
const void* ScriptingSystemTypeGetEngineData(ScriptingObjectPtr systemType, uint64_t stamp)
{
    return script::SystemTypeGetHostData(systemType, stamp);
}
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr k)
{
    return script::ClassGetParent(k);
}
ScriptingClassPtr ScriptingClassGetDeclaringType(ScriptingClassPtr k)
{
    return script::ClassGetDeclaringType(k);
}
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr k)
{
    return script::ClassGetImage(k);
}
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr k)
{
    return script::ClassGetAssemblyName(k);
}
uint32_t ScriptingClassGetFlags(ScriptingClassPtr k)
{
    return script::ClassGetFlags(k);
}
bool ScriptingClassIsValueType(ScriptingClassPtr k)
{
    return script::ClassIsValueType(k);
}
bool ScriptingClassIsEnum(ScriptingClassPtr k)
{
    return script::ClassIsEnum(k);
}
bool ScriptingClassIsInterface(ScriptingClassPtr k)
{
    return script::ClassIsInterface(k);
}
bool ScriptingClassIsAbstract(ScriptingClassPtr k)
{
    return script::ClassIsAbstract(k);
}
bool ScriptingClassIsGeneric(ScriptingClassPtr k)
{
    return script::ClassIsGeneric(k);
}
bool ScriptingClassIsInflated(ScriptingClassPtr k)
{
    return script::ClassIsInflated(k);
}
bool ScriptingClassIsSubclassOf(ScriptingClassPtr k, ScriptingClassPtr parent)
{
    // The last argument makes interfaces count as parents too, which is what separates this test
    // from ScriptingClassDerivesFrom.
    return script::ClassIsSubclassOf(k, parent, true);
}
bool ScriptingClassDerivesFrom(ScriptingClassPtr k, ScriptingClassPtr parent)
{
    return script::ClassDerivesFrom(k, parent);
}
uint32_t ScriptingClassGetInstanceSize(ScriptingClassPtr k)
{
    return script::ClassGetInstanceSize(k);
}
uint32_t ScriptingClassGetArrayElementSize(ScriptingClassPtr k)
{
    return script::ClassGetArrayElementSize(k);
}
uint32_t ScriptingClassGetValueSize(ScriptingClassPtr k)
{
    return script::ClassGetValueSize(k);
}
ScriptingClassPtr ScriptingClassGetArrayClass(ScriptingClassPtr k)
{
    return script::ClassGetArrayClass(k);
}

void ScriptingClassGetMethods(ScriptingClassPtr k, dynamic_array<ScriptingMethodPtr>& out)
{
    // The count is read once before the loop. Elements already in out stay in front, so a caller
    // can gather a whole hierarchy by calling this for each class along the parent chain.
    for (int i = 0, n = script::ClassGetMethodCount(k); i < n; ++i)
        out.push_back(script::ClassGetMethod(k, i));
}
void ScriptingClassGetFields(ScriptingClassPtr k, dynamic_array<ScriptingFieldPtr>& out)
{
    for (int i = 0, n = script::ClassGetFieldCount(k); i < n; ++i)
        out.push_back(script::ClassGetField(k, i));
}
void ScriptingClassGetNestedTypes(ScriptingClassPtr k, dynamic_array<ScriptingClassPtr>& out)
{
    for (int i = 0, n = script::ClassGetNestedTypeCount(k); i < n; ++i)
        out.push_back(script::ClassGetNestedType(k, i));
}
ScriptingFieldPtr ScriptingClassGetField(ScriptingClassPtr k, const char* name)
{
    return script::ClassGetFieldFromName(k, name);
}
bool ScriptingClassHasAttribute(ScriptingClassPtr k, ScriptingClassPtr a)
{
    return script::ClassHasAttribute(k, a);
}
ScriptingClassPtr ScriptingClassGetEnumBaseType(ScriptingClassPtr k)
{
    return script::ClassGetEnumBaseType(k);
}
ScriptingClassPtr ScriptingClassFromImage(ScriptingImagePtr image, const char* nameSpace, const char* name)
{
    // A null image is an expected input here: GetScriptingManagerFirstImage returns one while no
    // manager table is set.
    return image != nullptr ? script::ClassFromName(image, nameSpace, name) : nullptr;
}
ScriptingImagePtr ScriptingAssemblyOpen(ScriptingDomainPtr domain, const char* fileName)
{
    return domain != nullptr && fileName != nullptr ? script::AssemblyOpen(domain, fileName) : nullptr;
}
const char* ScriptingImageGetName(ScriptingImagePtr image)
{
    return image != nullptr ? script::ImageGetName(image) : nullptr;
}
bool ScriptingClassIsCorlibDictionary(ScriptingClassPtr k)
{
    const char* name = script::ClassGetName(k);
    // The suffix `2 is how metadata names a generic class with two type parameters. The image
    // comparison rejects a class of the same name from another assembly, and the null test comes
    // first because strcmp must not receive null.
    return name != nullptr && std::strcmp(name, "Dictionary`2") == 0 && script::ClassGetImage(k) == script::GetCorlib();
}

ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr k)
{
    return script::ClassGetType(k);
}
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr t)
{
    return script::ClassFromType(t);
}
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr t)
{
    return script::TypeGetClassOrElementClass(t);
}
int ScriptingTypeGetKind(ScriptingTypePtr t)
{
    return script::TypeGetKind(t);
}
char* ScriptingTypeGetName(ScriptingTypePtr t)
{
    return script::TypeGetName(t);
}
ScriptingObjectPtr ScriptingClassGetSystemType(ScriptingClassPtr k)
{
    return script::ClassGetSystemType(k);
}
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr t)
{
    return script::ClassFromSystemType(t);
}

const char* ScriptingMethodGetName(ScriptingMethodPtr m)
{
    return script::MethodGetName(m);
}
int ScriptingMethodGetArgumentCount(ScriptingMethodPtr m)
{
    return script::MethodGetArgumentCount(m);
}
ScriptingTypePtr ScriptingMethodGetArgumentType(ScriptingMethodPtr m, int i)
{
    return script::MethodGetArgumentType(m, i);
}
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr m)
{
    return script::MethodGetReturnType(m);
}
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr m)
{
    return script::MethodGetClass(m);
}
bool ScriptingMethodIsInstance(ScriptingMethodPtr m)
{
    return script::MethodIsInstance(m);
}
bool ScriptingMethodIsGenericDefinition(ScriptingMethodPtr m)
{
    // An instantiated method is ruled out by the second test: a method Get<T> still open in T
    // passes, while its instantiation Get<int> is inflated and gives false.
    return script::MethodIsGeneric(m) && !script::MethodIsInflated(m);
}
bool ScriptingMethodHasAttribute(ScriptingMethodPtr m, ScriptingClassPtr a)
{
    return script::MethodHasAttribute(m, a);
}
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr o, ScriptingMethodPtr m)
{
    return script::ObjectGetVirtualMethod(o, m);
}
ScriptingObjectPtr ScriptingMethodInvoke(ScriptingMethodPtr m, void* target, void** args, ScriptingObjectPtr* exception)
{
    return script::MethodInvoke(m, target, args, exception);
}

const char* ScriptingFieldGetName(ScriptingFieldPtr f)
{
    return script::FieldGetName(f);
}
uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr f)
{
    return script::FieldGetFlags(f);
}
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr f)
{
    return script::FieldGetParent(f);
}
uint32_t ScriptingFieldGetOffset(ScriptingFieldPtr f)
{
    return script::FieldGetOffset(f);
}
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr f)
{
    return script::FieldGetType(f);
}
bool ScriptingFieldHasAttribute(ScriptingFieldPtr f, ScriptingClassPtr a)
{
    return script::FieldHasAttribute(f, a);
}

ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr k)
{
    return script::ObjectNew(k);
}
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr o)
{
    return script::ObjectGetClass(o);
}
void ScriptingObjectRunConstructor(ScriptingObjectPtr o)
{
    // The runtime gets a real place to put the exception, which is then discarded with this local.
    ScriptingObjectPtr dropped = nullptr;
    script::ObjectRunConstructor(o, &dropped);
}
void ScriptingObjectRunConstructorWithException(ScriptingObjectPtr o, ScriptingObjectPtr* exception)
{
    script::ObjectRunConstructor(o, exception);
}
ScriptingObjectPtr ScriptingObjectNewAndConstruct(ScriptingClassPtr k, ScriptingObjectPtr* exception)
{
    ScriptingObjectPtr local = nullptr;
    // A caller that passes no exception pointer still gets the constructor's exception caught, in
    // the local. The slot is cleared before the allocation, so it never keeps a stale value; a
    // failed allocation therefore shows as a null return with a null exception.
    ScriptingObjectPtr* out = exception != nullptr ? exception : &local;
    *out = nullptr;
    ScriptingObjectPtr o = script::ObjectNew(k);
    if (o != nullptr)
        script::ObjectRunConstructor(o, out);
    return o;
}
ScriptingObjectPtr ScriptingBox(ScriptingClassPtr k, const void* value)
{
    return script::Box(k, value);
}
void* ScriptingUnbox(ScriptingObjectPtr o)
{
    return script::Unbox(o);
}

ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, uint32_t, int64_t length)
{
    // The caller's element size is left unnamed because only the class and the length reach the
    // runtime.
    return script::ArrayNew(elementClass, length);
}
int32_t ScriptingArrayLength(ScriptingArrayPtr a)
{
    return script::ArrayLength(a);
}

ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr o)
{
    // The second argument asks for a pinned handle: the object is neither moved nor collected
    // until ScriptingGCHandleFree, so each handle made here needs its matching free.
    return script::GCHandleNew(o, true);
}
ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle h)
{
    return script::GCHandleGetTarget(h);
}
void ScriptingGCHandleFree(ScriptingGCHandle h)
{
    script::GCHandleFree(h);
}

ScriptingDomainPtr ScriptingDomainGet()
{
    return script::DomainGet();
}
ScriptingImagePtr ScriptingGetCorlib()
{
    return script::GetCorlib();
}
ScriptingThreadPtr ScriptingThreadCurrent()
{
    return script::ThreadCurrent();
}
ScriptingThreadPtr ScriptingThreadAttach(ScriptingDomainPtr d)
{
    return script::ThreadAttach(d);
}
void ScriptingThreadDetach(ScriptingThreadPtr t)
{
    script::ThreadDetach(t);
}

ScriptingLivenessStatePtr ScriptingLivenessBegin(ScriptingClassPtr filter, int maxObjects,
                                                 ScriptingLivenessCallback callback, void* userData)
{
    // The returned state links the calls below: the walks from a root or from the statics take it,
    // and ScriptingLivenessEnd receives it last.
    return script::LivenessBegin(filter, maxObjects, callback, userData);
}
void ScriptingLivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessStatePtr s)
{
    script::LivenessFromRoot(root, s);
}
void ScriptingLivenessFromStatics(ScriptingLivenessStatePtr s)
{
    script::LivenessFromStatics(s);
}
void ScriptingLivenessEnd(ScriptingLivenessStatePtr s)
{
    script::LivenessEnd(s);
}
size_t ScriptingGCUsedHeapSize()
{
    return script::GCUsedHeapSize();
}

int32_t ManagedStringArg::Length() const
{
    return script::StringLength(m_String);
}
const char16_t* ManagedStringArg::Chars() const
{
    return script::StringChars(m_String);
}

// ---------------------------------------------------------------------------
// Strings

ScriptingStringPtr ScriptingStringNew(const char* utf8)
{
    return script::StringNew(utf8);
}
ScriptingStringPtr ScriptingStringNewLength(const char* utf8, size_t length)
{
    return script::StringNewLength(utf8, length);
}

namespace
{
// Below this output size the conversion runs in a stack buffer (strings of
// under 500 UTF-16 units, 4 bytes reserved per unit).
constexpr size_t kStackConversionBytes = 2000;
// Being per thread, the counter needs no synchronisation, and a reading tells nothing about
// conversions on other threads. It is not reset, so a measurement compares two readings.
thread_local uint64_t t_StringTempBlocks = 0;
} // namespace

CoreString ScriptingStringToUTF8(ScriptingStringPtr string)
{
    if (string == nullptr)
        return CoreString();
    const int32_t length = string->Length();
    // Four bytes per unit is more than UTF-8 can need: a single unit takes at most three bytes,
    // and a surrogate pair takes four for its two units. Widening before the multiplication
    // matters for long strings, as 600 million units need 2.4 billion bytes, beyond the range of
    // int32_t.
    const size_t reserved = 4 * size_t(length);
    // The comparison is strict: 499 units reserve 1996 bytes and use the stack, while 500 units
    // reserve exactly 2000 and go to the heap.
    if (reserved < kStackConversionBytes)
    {
        char buffer[kStackConversionBytes];
        size_t bytes = 0;
        UTF16ToUTF8(reinterpret_cast<const uint16_t*>(string->Chars()), size_t(length), buffer, &bytes);
        return CoreString(buffer, bytes);
    }
    char* block = static_cast<char*>(AllocateWithLabel(reserved, kMemTempAlloc, 16, __FILE__, __LINE__));
    ++t_StringTempBlocks;
    size_t bytes = 0;
    UTF16ToUTF8(reinterpret_cast<const uint16_t*>(string->Chars()), size_t(length), block, &bytes);
    // The result has to be built before the block is freed, since the converted text lives only
    // there. It takes the byte count the conversion reported, not the larger reserved size.
    CoreString result(block, bytes);
    FreeWithLabel(block, kMemTempAlloc);
    return result;
}

uint64_t GetScriptingStringTempBlockCount()
{
    return t_StringTempBlocks;
}

// ---------------------------------------------------------------------------
// Wrappers of engine objects

namespace
{
enum : int32_t
{
    kMonoBehaviourPersistentID = 114,
};
} // namespace

// Callers must go on with the returned wrapper, not the one they passed in. If another thread
// bound first, the passed wrapper gets no link to the object and nothing here keeps it alive.
ScriptingObjectPtr AttachScriptingWrapper(ScriptingObjectPtr wrapper, Object* object)
{
    Mutex::AutoLock lock(GetObjectMutex());
    // The decisive check: another thread may have bound one since the caller looked.
    if (void* existing = object->GetManagedWrapper())
        return static_cast<ScriptingObjectPtr>(existing);
    // The native pointer goes in before the object publishes the wrapper, because
    // ScriptingWrapperFor reads the cached wrapper without taking this mutex and must not hand out
    // one that has no object behind it.
    ScriptingObjectSetCachedPtr(wrapper, object);
    object->SetManagedWrapper(wrapper);
    return wrapper;
}

ScriptingObjectPtr ScriptingWrapperFor(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // The common case returns here without taking the mutex. A miss is only a hint, which
    // AttachScriptingWrapper checks again under the lock.
    if (void* cached = object->GetManagedWrapper())
        return static_cast<ScriptingObjectPtr>(cached);
    const TypeRecord* type = GetTypeRecordByTypeIndex(object->GetRuntimeTypeIndex());
    // Without the MonoBehaviour test the walk below could find a class for it or for one of its
    // bases and produce a wrapper that the script machinery did not create.
    if (type == nullptr || type == TypeRegistry::FindTypeByPersistentID(kMonoBehaviourPersistentID))
        return nullptr;
    ScriptingClassPtr klass = nullptr;
    // Walks from the object's own type towards the root and stops at the first type with a class.
    // If a type has none but its direct base does, the first turn yields null and the second finds
    // the base's class. While no manager table is set every lookup gives null, and so does this
    // function.
    for (const TypeRecord* t = type; t != nullptr && t != TypeOf<Object>() && klass == nullptr; t = t->baseType)
        klass = GetScriptingClassForTypeIndex(t->typeIndex);
    if (klass == nullptr)
        return nullptr;
    // Allocation happens outside the object mutex, so two threads may each create a wrapper for
    // one object; the binding step lets one of them win. No managed constructor runs on this path.
    ScriptingObjectPtr wrapper = ScriptingObjectNew(klass);
    if (wrapper == nullptr)
        return nullptr;
    return AttachScriptingWrapper(wrapper, object);
}

// For an object that is already bound, the existing wrapper comes back whatever its class is;
// klass is not compared with it.
ScriptingObjectPtr ScriptingObjectNewForNative(ScriptingClassPtr klass, Object* object)
{
    ScriptingObjectPtr wrapper = ScriptingObjectNew(klass);
    if (wrapper == nullptr)
        return nullptr;
    return AttachScriptingWrapper(wrapper, object);
}

ScriptingObjectPtr ScriptingObjectNewForNativeAndConstruct(ScriptingClassPtr klass, Object* object,
                                                           ScriptingObjectPtr* exception)
{
    // Cleared up front so that the caller reads null, not an old value, when the allocation fails
    // and no constructor runs.
    if (exception != nullptr)
        *exception = nullptr;
    ScriptingObjectPtr wrapper = ScriptingObjectNewForNative(klass, object);
    // The constructor runs after the binding, so managed code in it can already reach the engine
    // object through the wrapper.
    if (wrapper != nullptr)
        ScriptingObjectRunConstructorWithException(wrapper, exception);
    return wrapper;
}

int32_t GetInstanceIDFromScriptingWrapper(ScriptingObjectPtr wrapper)
{
    // A destroyed object's wrapper has had its pointer cleared by ClearWrapperNativePointer, so it
    // gives 0 just like a wrapper that was never bound.
    Object* object = static_cast<Object*>(ScriptingObjectGetCachedPtr(wrapper));
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Takes no lock, unlike AttachScriptingWrapper, so calls for the same handle must not overlap.
ScriptingObjectPtr ScriptingObjectForHandleOwner(void* record, ScriptingGCHandle* handle, ScriptingClassPtr klass)
{
    if (ScriptingObjectPtr twin = ScriptingGCHandleGetTarget(*handle))
        return twin;
    // The handle has no living target at this point. It is freed and set to none before the
    // allocation, so if that fails the record is left with an empty handle: a later call simply
    // tries again and does not free the old one twice.
    ScriptingGCHandleFree(*handle);
    *handle = kScriptingGCHandleNone;
    ScriptingObjectPtr twin = ScriptingObjectNew(klass);
    if (twin == nullptr)
        return nullptr;
    *handle = ScriptingGCHandleNew(twin);
    // The twin's first field holds the record's bare address, which does not keep the record
    // alive.
    ScriptingObjectSetCachedPtr(twin, record);
    return twin;
}

// ---------------------------------------------------------------------------
// The object model's wrapper hooks

namespace
{
// The engine's own link to its wrapper: not a hold of script code, so the
// unused-asset sweep does not count it as a reference.
uint64_t CreatePinnedWrapperHandle(void* wrapper)
{
    return script::GCHandleNewEngineLink(static_cast<ScriptingObjectPtr>(wrapper));
}
// The object model carries handles as plain 64-bit values, so that it needs no scripting types;
// the cast restores the runtime's handle type.
void FreeWrapperHandle(uint64_t handle)
{
    script::GCHandleFree(ScriptingGCHandle(handle));
}
// A destroyed engine object leaves its wrapper with a null pointer, so that
// bindings treat it exactly as a null reference.
void ClearWrapperNativePointer(void* wrapper)
{
    ScriptingObjectSetCachedPtr(static_cast<ScriptingObjectPtr>(wrapper), nullptr);
}
// SetManagedWrapperHooks is given this table's address, so the table has static storage and
// outlives any use by the object model. The order of the entries must follow the members of
// ManagedWrapperHooks.
const ManagedWrapperHooks kWrapperHooks = {&CreatePinnedWrapperHandle, &FreeWrapperHandle, &ClearWrapperNativePointer};
} // namespace

void InstallScriptingWrapperHooks()
{
    // Has to come before the first wrapper is bound, as binding relies on the hook that creates
    // the wrapper's handle.
    SetManagedWrapperHooks(&kWrapperHooks);
}

void RemoveScriptingWrapperHooks()
{
    SetManagedWrapperHooks(nullptr);
}

// ---------------------------------------------------------------------------
// The scripting manager's tables

namespace
{
// Null entries mean that no scripting manager is connected; both lookups below then answer null
// instead of calling through them.
ScriptingManagerAccess g_ManagerAccess = {nullptr, nullptr};
} // namespace

void SetScriptingManagerAccess(const ScriptingManagerAccess* access)
{
    // The struct is copied, so the caller's own need not outlive the call; passing null
    // disconnects the manager. The write is not synchronised, so it belongs at a time when no
    // other thread is doing lookups.
    g_ManagerAccess = access != nullptr ? *access : ScriptingManagerAccess{nullptr, nullptr};
}

ScriptingClassPtr GetScriptingClassForTypeIndex(uint32_t typeIndex)
{
    // Null can mean either that no manager is connected or that the manager has no class for this
    // type. ScriptingWrapperFor treats both alike and moves on to the base type.
    return g_ManagerAccess.classForTypeIndex != nullptr ? g_ManagerAccess.classForTypeIndex(typeIndex) : nullptr;
}

ScriptingImagePtr GetScriptingManagerFirstImage()
{
    // A null result can go straight into ScriptingClassFromImage, which then returns null as well.
    return g_ManagerAccess.firstAssemblyImage != nullptr ? g_ManagerAccess.firstAssemblyImage() : nullptr;
}
