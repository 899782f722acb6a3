#pragma once

// The scripting access layer: the only way native engine code
// reaches the script runtime. Most functions forward one runtime operation;
// null in gives null (0, false) out unless a line says otherwise.
//
// Sections: classes / types / methods / fields / objects / strings / arrays /
// handles / domain and threads / collection / internal-call string arguments /
// managed wrappers of engine objects.

#include <cstring>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Strings/CoreString.h"

class Object;

// ---------------------------------------------------------------------------
// Classes

const char* ScriptingClassGetName(ScriptingClassPtr klass);
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass);
// The engine's word per class, valid for one stamp (0 is none).
void ScriptingClassSetEngineData(ScriptingClassPtr klass, const void* data, uint64_t stamp);
const void* ScriptingClassGetEngineData(ScriptingClassPtr klass, uint64_t stamp);
// The same for the class a System.Type object stands for.
const void* ScriptingSystemTypeGetEngineData(ScriptingObjectPtr systemType, uint64_t stamp);
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass);        // null at the root
ScriptingClassPtr ScriptingClassGetDeclaringType(ScriptingClassPtr klass); // null unless nested
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass);
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass);
uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass);
bool ScriptingClassIsValueType(ScriptingClassPtr klass);
bool ScriptingClassIsEnum(ScriptingClassPtr klass);
bool ScriptingClassIsInterface(ScriptingClassPtr klass);
bool ScriptingClassIsAbstract(ScriptingClassPtr klass);
bool ScriptingClassIsGeneric(ScriptingClassPtr klass);
bool ScriptingClassIsInflated(ScriptingClassPtr klass);
// klass is parent, derives from it or implements it.
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent);
// Base classes only.
bool ScriptingClassDerivesFrom(ScriptingClassPtr klass, ScriptingClassPtr parent);
uint32_t ScriptingClassGetInstanceSize(ScriptingClassPtr klass);
uint32_t ScriptingClassGetArrayElementSize(ScriptingClassPtr klass);
uint32_t ScriptingClassGetValueSize(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetArrayClass(ScriptingClassPtr elementClass); // one-dimensional
// Each appends every member of the class itself, in the runtime's order.
void ScriptingClassGetMethods(ScriptingClassPtr klass, dynamic_array<ScriptingMethodPtr>& out);
void ScriptingClassGetFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& out);
void ScriptingClassGetNestedTypes(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out);
ScriptingFieldPtr ScriptingClassGetField(ScriptingClassPtr klass, const char* name);
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attribute);
ScriptingClassPtr ScriptingClassGetEnumBaseType(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassFromImage(ScriptingImagePtr image, const char* nameSpace, const char* name);
// Opens an assembly by file name; null when it does not open.
ScriptingImagePtr ScriptingAssemblyOpen(ScriptingDomainPtr domain, const char* fileName);
const char* ScriptingImageGetName(ScriptingImagePtr image); // the file name as opened
// Named "Dictionary`2" and of the core library's image.
bool ScriptingClassIsCorlibDictionary(ScriptingClassPtr klass);

// ---------------------------------------------------------------------------
// Types

ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type);
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type);
int ScriptingTypeGetKind(ScriptingTypePtr type);   // ECMA-335 element type code
char* ScriptingTypeGetName(ScriptingTypePtr type); // a copy; the caller free()s it
ScriptingObjectPtr ScriptingClassGetSystemType(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr systemType);

// ---------------------------------------------------------------------------
// Methods

const char* ScriptingMethodGetName(ScriptingMethodPtr method);
int ScriptingMethodGetArgumentCount(ScriptingMethodPtr method);
ScriptingTypePtr ScriptingMethodGetArgumentType(ScriptingMethodPtr method, int index);
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method);
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method);
bool ScriptingMethodIsInstance(ScriptingMethodPtr method);
// A generic method that is not yet instantiated.
bool ScriptingMethodIsGenericDefinition(ScriptingMethodPtr method);
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attribute);
// The override an object runs for a virtual or interface method.
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method);
// target: the object, a value's address or null; args: value addresses or the
// references themselves. The result (values boxed) or null; a managed
// exception lands in *exception and never reaches the caller's frame.
ScriptingObjectPtr ScriptingMethodInvoke(ScriptingMethodPtr method, void* target, void** args,
                                         ScriptingObjectPtr* exception);

// ---------------------------------------------------------------------------
// Fields

const char* ScriptingFieldGetName(ScriptingFieldPtr field);
uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr field);
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field);
uint32_t ScriptingFieldGetOffset(ScriptingFieldPtr field); // from the object's start, header included
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field);
bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attribute);

// ---------------------------------------------------------------------------
// Objects

// Null when the runtime raised during allocation (the exception is dropped).
ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object);
// Runs the parameterless constructor; an exception it raises is dropped.
void ScriptingObjectRunConstructor(ScriptingObjectPtr object);
// The same with the exception handed out (null when none).
void ScriptingObjectRunConstructorWithException(ScriptingObjectPtr object, ScriptingObjectPtr* exception);
// Allocates and runs the parameterless constructor; the object is returned
// even when the constructor raised (then *exception holds it).
ScriptingObjectPtr ScriptingObjectNewAndConstruct(ScriptingClassPtr klass, ScriptingObjectPtr* exception = nullptr);
ScriptingObjectPtr ScriptingBox(ScriptingClassPtr klass, const void* value);
void* ScriptingUnbox(ScriptingObjectPtr object); // the value's address inside the box

// ---------------------------------------------------------------------------
// Strings

ScriptingStringPtr ScriptingStringNew(const char* utf8); // zero-terminated; null gives null
ScriptingStringPtr ScriptingStringNewLength(const char* utf8, size_t length);
// The text as an engine string: null and "" give "". Strings under 500 UTF-16
// units convert in a stack buffer; longer ones in one temporary heap block
// (TempAlloc), freed before returning.
CoreString ScriptingStringToUTF8(ScriptingStringPtr string);
// Temporary heap blocks ScriptingStringToUTF8 has taken on the calling
// thread (a statistic: short strings must stay on the stack).
uint64_t GetScriptingStringTempBlockCount();

// ---------------------------------------------------------------------------
// Arrays

// elementSize is the caller's view of one element; the runtime knows its own.
ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, uint32_t elementSize, int64_t length);
int32_t ScriptingArrayLength(ScriptingArrayPtr array); // 0 for null
// The start of the element data plus index times size; no bound check.
inline void* ScriptingArrayElementAddress(ScriptingArrayPtr array, int32_t index, int32_t elementSize)
{
    // Element data starts after the array header (length and a reserved word).
    constexpr size_t kArrayDataOffset = kScriptingObjectHeaderSize + 16;
    return reinterpret_cast<char*>(array) + kArrayDataOffset + ptrdiff_t(index) * elementSize;
}

// ---------------------------------------------------------------------------
// GC handles

ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object);       // none for null, else pinned
ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle handle); // null for none
void ScriptingGCHandleFree(ScriptingGCHandle handle);                    // none is ignored

// ---------------------------------------------------------------------------
// Domain and threads

ScriptingDomainPtr ScriptingDomainGet();
ScriptingImagePtr ScriptingGetCorlib();
ScriptingThreadPtr ScriptingThreadCurrent(); // null when the thread is not attached
ScriptingThreadPtr ScriptingThreadAttach(ScriptingDomainPtr domain);
void ScriptingThreadDetach(ScriptingThreadPtr thread);

// ---------------------------------------------------------------------------
// Collection

typedef void (*ScriptingLivenessCallback)(ScriptingObjectPtr* objects, int count, void* userData);
ScriptingLivenessStatePtr ScriptingLivenessBegin(ScriptingClassPtr filter, int maxObjects,
                                                 ScriptingLivenessCallback callback, void* userData);
void ScriptingLivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessStatePtr state);
void ScriptingLivenessFromStatics(ScriptingLivenessStatePtr state);
void ScriptingLivenessEnd(ScriptingLivenessStatePtr state);
size_t ScriptingGCUsedHeapSize();
inline size_t ScriptingGCReservedHeapSize()
{
    return 0;
}

// ---------------------------------------------------------------------------
// Internal-call string arguments: the raw managed string a binding receives,
// converted only when needed.

class ManagedStringArg
{
public:
    explicit ManagedStringArg(ScriptingStringPtr string) : m_String(string) {}
    bool IsNull() const { return m_String == nullptr; }
    int32_t Length() const; // 0 for null
    const char16_t* Chars() const;
    CoreString ToUTF8() const { return ScriptingStringToUTF8(m_String); }
    ScriptingStringPtr Get() const { return m_String; }

private:
    ScriptingStringPtr m_String;
};

// ---------------------------------------------------------------------------
// Managed wrappers of engine objects. A wrapper keeps its engine object's
// address in its first field; the engine object caches its wrapper. Both
// links are made under the object mutex, so an engine object never gets two.

// The cached wrapper, else a new one of the class of the object's type (or of
// its nearest base type that has one, stopping below Object); null for null,
// for a MonoBehaviour (its instance comes from the script machinery only) and
// for a type without a class. Any thread.
ScriptingObjectPtr ScriptingWrapperFor(Object* object);
// Binds wrapper to object unless the object already has one; returns the
// wrapper that is bound.
ScriptingObjectPtr AttachScriptingWrapper(ScriptingObjectPtr wrapper, Object* object);
// A new object of klass bound to the engine object (or the wrapper it already
// had); ...AndConstruct also runs the parameterless constructor.
ScriptingObjectPtr ScriptingObjectNewForNative(ScriptingClassPtr klass, Object* object);
ScriptingObjectPtr ScriptingObjectNewForNativeAndConstruct(ScriptingClassPtr klass, Object* object,
                                                           ScriptingObjectPtr* exception = nullptr);
// The instance id behind a wrapper; 0 for null or a wrapper without an object.
int32_t GetInstanceIDFromScriptingWrapper(ScriptingObjectPtr wrapper);
// For a native record that is no engine Object but keeps a GC handle to its
// managed twin (animation states): the handle's target, else a new object of
// klass (the old handle freed, a new pinned one stored in *handle, the
// record's address written into the object's first field).
ScriptingObjectPtr ScriptingObjectForHandleOwner(void* record, ScriptingGCHandle* handle, ScriptingClassPtr klass);

// The runtime's operations the engine's object model calls when it binds and
// unbinds wrappers (Object.h's ManagedWrapperHooks); installed while the
// runtime runs.
void InstallScriptingWrapperHooks();
void RemoveScriptingWrapperHooks();
