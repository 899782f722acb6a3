// The script runtime: metadata, objects, invocation, exceptions, internal calls,
// threads and collection. Light on purpose: included widely.
//
// Sections: handles and constants / object layouts / start-up / images and
// classes / types / methods / fields and properties / objects / strings and
// arrays / handles / threads / exceptions / internal calls / collection /
// delegates and atomics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/scriptruntime/ScriptSignature.h"

namespace script {

class Class;
class String;
class Method;
class Field;
class Property;
class Image;
class Domain;
class Thread;
struct Type;
class ImageBuilder;
class ClassBuilder;

using GCHandle = uint32_t;
constexpr GCHandle kNoGCHandle = 0xFFFFFFFFu;
constexpr uint32_t kObjectHeaderSize = 16;
constexpr uint32_t kArrayDataOffset = 32;
constexpr int kMaxInvokeArguments = 12;

// ECMA-335 element type codes.
enum ElementType : int {
    kTypeVoid = 1, kTypeBoolean = 2, kTypeChar = 3, kTypeI1 = 4, kTypeU1 = 5,
    kTypeI2 = 6, kTypeU2 = 7, kTypeI4 = 8, kTypeU4 = 9, kTypeI8 = 10, kTypeU8 = 11,
    kTypeR4 = 12, kTypeR8 = 13, kTypeString = 14, kTypeByRef = 16,
    kTypeValueType = 17, kTypeClass = 18, kTypeGenericInst = 21, kTypeI = 24,
    kTypeU = 25, kTypeObject = 28, kTypeSZArray = 29,
};

// ECMA-335 type attributes.
enum : uint32_t {
    kClassPublic = 0x1, kClassNestedPublic = 0x2, kClassSequentialLayout = 0x8,
    kClassInterface = 0x20, kClassAbstract = 0x80, kClassSealed = 0x100,
    kClassSerializable = 0x2000,
};
// ECMA-335 field attributes.
enum : uint32_t {
    kFieldPrivate = 0x1, kFieldFamily = 0x4, kFieldPublic = 0x6, kFieldStatic = 0x10,
    kFieldInitOnly = 0x20, kFieldLiteral = 0x40, kFieldNotSerialized = 0x80,
    kFieldSpecialName = 0x200, kFieldRTSpecialName = 0x400, kFieldHasDefault = 0x8000,
};
// ECMA-335 method attributes.
enum : uint32_t {
    kMethodPrivate = 0x1, kMethodFamily = 0x4, kMethodPublic = 0x6, kMethodStatic = 0x10,
    kMethodVirtual = 0x40, kMethodHideBySig = 0x80, kMethodAbstract = 0x400,
    kMethodSpecialName = 0x800, kMethodRTSpecialName = 0x1000,
};

// ---------------------------------------------------------------------------
// Object layouts

// Base of every managed object. The header is the vtable pointer and the class;
// the destructor is the finalizer, run by the collector.
class Object {
public:
    virtual ~Object();
    Class* GetClass() const { return m_Class; }

    // System.Object's virtual methods. The defaults: identity for reference
    // objects; boxed values compare and hash by value; strings by content.
    // ToString gives the type's full name, a boxed value's text form.
    virtual bool Equals(Object* other);
    virtual int32_t GetHashCode();
    virtual String* ToString();

    // Managed objects come only from the collector's heap.
    static void* operator new(size_t) = delete;
    static void* operator new[](size_t) = delete;
    static void* operator new(size_t, void* where) noexcept { return where; }

protected:
    // The collector ends objects; `delete` of one does not compile.
    static void operator delete(void*) {}
    Object() {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

private:
    friend struct ObjectAccess;
    Class* m_Class;
};
static_assert(sizeof(Object) == kObjectHeaderSize, "object header is 16 bytes");

// System.String: UTF-16 units, zero-terminated.
class String final : public Object {
public:
    bool Equals(Object* other) override;  // ordinal comparison
    int32_t GetHashCode() override;       // of the characters; the same in every run
    String* ToString() override { return this; }

    int32_t Length() const { return m_Length; }
    const char16_t* Chars() const { return reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(this) + 20); }
    char16_t* Chars() { return reinterpret_cast<char16_t*>(reinterpret_cast<char*>(this) + 20); }

private:
    friend struct ObjectAccess;
    int32_t m_Length;
};

// One-dimensional array; elements start at kArrayDataOffset.
class Array : public Object {
public:
    int32_t Length() const { return static_cast<int32_t>(m_Length); }
    void* Data() { return reinterpret_cast<char*>(this) + kArrayDataOffset; }
    const void* Data() const { return reinterpret_cast<const char*>(this) + kArrayDataOffset; }

private:
    friend struct ObjectAccess;
    int64_t m_Length;
    int64_t m_Reserved;
};

// A typed reference to an array of E (a value type, or T* for references).
// Its layout is one reference, so it may be a registered field or parameter.
template <class E>
class ArrayOf {
public:
    ArrayOf() = default;
    explicit ArrayOf(Array* array) : m_Array(array) {}
    static ArrayOf New(int32_t length);  // in ScriptRegistration.h

    Array* Get() const { return m_Array; }
    explicit operator bool() const { return m_Array != nullptr; }
    int32_t Length() const { return m_Array ? m_Array->Length() : 0; }
    E* Data() const { return static_cast<E*>(m_Array->Data()); }
    E& operator[](int32_t i) const { return Data()[i]; }

private:
    Array* m_Array = nullptr;
};

// System.Exception and the fields every exception has.
class Exception : public Object {
public:
    String* get_Message() const { return m_Message; }
    Exception* get_InnerException() const { return m_InnerException; }
    String* get_StackTrace() const { return m_StackTrace; }
    int32_t get_HResult() const { return m_HResult; }
    void set_HResult(int32_t value) { m_HResult = value; }
    void Construct();  // the managed .ctor: the class's standard message

    static constexpr int32_t kDefaultHResult = -2146233088;  // 0x80131500

    String* m_Message = nullptr;
    Exception* m_InnerException = nullptr;
    String* m_StackTrace = nullptr;
    int32_t m_HResult = kDefaultHResult;  // the 32-bit result code
};

// System.ArgumentException (and ArgumentNullException, ArgumentOutOfRangeException).
class ArgumentException : public Exception {
public:
    String* get_ParamName() const { return m_ParamName; }

    String* m_ParamName = nullptr;
};

// The C++ exception that carries a managed exception while it unwinds.
struct ManagedException {
    Object* object;
};

// ---------------------------------------------------------------------------
// Start-up and shut-down, in this order: AddInternalCall for every binding,
// SetUnhandledExceptionPolicy, SetCommandLine, SetConfigDirectory,
// SetDataDirectory, Initialize("AOT Root Domain"). Shutdown() stops.

using ImageRegistrar = void (*)(ImageBuilder&);
// Adds a registrar for the image of that file name; registrars run in the order
// added when the image is opened (at once if it is already open).
void AddImageRegistrar(const char* fileName, ImageRegistrar registrar);

void SetUnhandledExceptionPolicy(int policy);
int GetUnhandledExceptionPolicy();
void SetCommandLine(int argc, const char* const* argv);
int GetCommandLineCount();
const char* GetCommandLineArgument(int index);
void SetConfigDirectory(const char* path);
void SetDataDirectory(const char* path);
const char* GetConfigDirectory();
const char* GetDataDirectory();
Domain* Initialize(const char* domainName);
void Shutdown();
bool IsInitialized();

// ---------------------------------------------------------------------------
// Domain and images

Domain* DomainGet();
const char* DomainGetName(Domain* domain);
Image* AssemblyOpen(Domain* domain, const char* fileName);  // null when unknown
Image* GetCorlib();
const char* ImageGetName(Image* image);          // the file name as opened
const char* ImageGetAssemblyName(Image* image);  // the file name without folder and extension
int ImageGetClassCount(Image* image);
Class* ImageGetClass(Image* image, int index);

// ---------------------------------------------------------------------------
// Classes. Null in gives null (or 0, or false) out.

// "Outer/Inner" names a nested class.
Class* ClassFromName(Image* image, const char* nameSpace, const char* name);
const char* ClassGetName(Class* klass);
const char* ClassGetNamespace(Class* klass);  // a nested class reports its outer class's
Class* ClassGetDeclaringType(Class* klass);
Class* ClassGetParent(Class* klass);
Image* ClassGetImage(Class* klass);
const char* ClassGetAssemblyName(Class* klass);
uint32_t ClassGetFlags(Class* klass);
bool ClassIsValueType(Class* klass);
bool ClassIsEnum(Class* klass);
bool ClassIsInterface(Class* klass);
bool ClassIsAbstract(Class* klass);
bool ClassIsGeneric(Class* klass);
bool ClassIsInflated(Class* klass);
bool ClassIsArray(Class* klass);
// Generic instances: the definition they were made from and their type arguments.
Class* ClassGetGenericDefinition(Class* inflated);  // null for a class that is not an instance
int ClassGetGenericArgumentCount(Class* klass);
Class* ClassGetGenericArgument(Class* klass, int index);
// The instance of a generic definition for these type arguments: one made
// before, else the one the definition's instantiator makes (C++ instances exist
// only for the argument lists compiled in); null when there is none.
Class* ClassInflate(Class* definition, Class* const* arguments, int argumentCount);
// klass is parent or derives from it; with checkInterfaces also when it implements it.
bool ClassIsSubclassOf(Class* klass, Class* parent, bool checkInterfaces);
bool ClassDerivesFrom(Class* klass, Class* parent);
bool ClassImplements(Class* klass, Class* interfaceClass);
uint32_t ClassGetInstanceSize(Class* klass);      // header included
uint32_t ClassGetArrayElementSize(Class* klass);  // size of klass as an array element
uint32_t ClassGetValueSize(Class* klass);         // instance size without the header
Class* ClassGetArrayClass(Class* elementClass);   // one-dimensional
Class* ClassGetElementClass(Class* arrayClass);
Class* ClassGetEnumBaseType(Class* klass);
int ClassGetMethodCount(Class* klass);  // this class only, declaration order
Method* ClassGetMethod(Class* klass, int index);
int ClassGetFieldCount(Class* klass);
Field* ClassGetField(Class* klass, int index);
int ClassGetPropertyCount(Class* klass);
Property* ClassGetProperty(Class* klass, int index);
int ClassGetNestedTypeCount(Class* klass);
Class* ClassGetNestedType(Class* klass, int index);
int ClassGetInterfaceCount(Class* klass);
Class* ClassGetInterface(Class* klass, int index);
Field* ClassGetFieldFromName(Class* klass, const char* name);  // this class, then its parents
// This class only; argumentCount -1 for any.
Method* ClassGetMethodFromName(Class* klass, const char* name, int argumentCount);
Property* ClassGetPropertyFromName(Class* klass, const char* name);
bool ClassHasAttribute(Class* klass, Class* attribute);
int ClassGetAttributeCount(Class* klass);
Class* ClassGetAttribute(Class* klass, int index);
Object* ClassGetSystemType(Class* klass);  // the System.Type object, made once
Class* ClassFromSystemType(Object* systemType);
// One word per class for the embedder, stamped: ClassGetHostData answers it
// only when asked with the stamp it was stored with (stamp 0 is never one),
// so a new stamp invalidates every class's word at once. Stored while no
// other thread reads it; read from any thread.
void ClassSetHostData(Class* k, const void* data, uint64_t stamp);
const void* ClassGetHostData(Class* k, uint64_t stamp);
// The word of the class a System.Type object stands for (null for null or
// another object): one call where typeof(T) is the key.
const void* SystemTypeGetHostData(Object* systemType, uint64_t stamp);
void ClassInit(Class* klass);  // runs the class constructor once

// ---------------------------------------------------------------------------
// Types

Type* ClassGetType(Class* klass);
Type* ClassGetByRefType(Class* klass);
Class* ClassFromType(Type* type);
Class* TypeGetClassOrElementClass(Type* type);
int TypeGetKind(Type* type);  // ElementType
bool TypeIsByRef(Type* type);
char* TypeGetName(Type* type);  // "System.Int32", "ZazavEngine.Vector3&"; free() it

// ---------------------------------------------------------------------------
// Methods

const char* MethodGetName(Method* method);
int MethodGetArgumentCount(Method* method);
Type* MethodGetArgumentType(Method* method, int index);
Type* MethodGetReturnType(Method* method);
Class* MethodGetClass(Method* method);
uint32_t MethodGetFlags(Method* method);
bool MethodIsInstance(Method* method);
bool MethodIsGeneric(Method* method);
bool MethodIsInflated(Method* method);
// The type arguments of an instance of a generic method.
int MethodGetGenericArgumentCount(Method* method);
Class* MethodGetGenericArgument(Method* method, int index);
bool MethodHasAttribute(Method* method, Class* attribute);
// The method an object runs for a virtual or interface method. For a boxed
// value it is the value type's own method: invoke it on the value's address,
// or with the object through MethodInvokeOnObject.
Method* ObjectGetVirtualMethod(Object* object, Method* method);
// target: the object, the address of a value for a value-type method, or null.
// args[i]: the address of a value, or the reference itself. Returns the result
// (value results boxed) or null; a managed exception is stored in *exception.
// An interface or base-class method that a boxed value implements runs on the
// value inside the box.
Object* MethodInvoke(Method* method, void* target, void** args, Object** exception);
// As MethodInvoke with an object as the target. A value type's instance method
// then runs through its boxed entry point: on the value inside the box, which
// keeps what the method changes; a box of another class raises
// InvalidCastException.
Object* MethodInvokeOnObject(Method* method, Object* target, void** args, Object** exception);

// ---------------------------------------------------------------------------
// Fields and properties

const char* FieldGetName(Field* field);
uint32_t FieldGetFlags(Field* field);
Class* FieldGetParent(Field* field);
uint32_t FieldGetOffset(Field* field);  // header included; 0 for statics
Type* FieldGetType(Field* field);
bool FieldHasAttribute(Field* field, Class* attribute);
void* FieldGetStaticAddress(Field* field);  // null for instance fields
int64_t FieldGetConstant(Field* field);     // literal value of an enum member

const char* PropertyGetName(Property* property);
Method* PropertyGetGetMethod(Property* property);
Method* PropertyGetSetMethod(Property* property);
Class* PropertyGetParent(Property* property);

// ---------------------------------------------------------------------------
// Objects

Object* ObjectNew(Class* klass);  // null when allocation raised (exception dropped)
Object* ObjectNewOrRaise(Class* klass);
void ObjectRunConstructor(Object* object, Object** exception);
Class* ObjectGetClass(Object* object);
bool ObjectIsInstance(Object* object, Class* klass);
// The object, or InvalidCastException "Unable to cast object of type 'A' to type 'B'."
Object* ObjectCastChecked(Object* object, Class* klass);
int32_t ObjectGetHashCode(Object* object);  // identity: stable, address based
// Object.Equals(a, b): both null, the same object, or a->Equals(b).
bool ObjectEquals(Object* a, Object* b);
String* ObjectToString(Object* object);  // null for null
Object* Box(Class* klass, const void* value);  // a reference class gives *(Object**)value
void* Unbox(Object* object);

// ---------------------------------------------------------------------------
// Strings and arrays

String* StringNew(const char* utf8);
String* StringNewLength(const char* utf8, size_t length);
String* StringNewUTF16(const char16_t* chars, int32_t length);
int32_t StringLength(String* string);  // 0 for null
const char16_t* StringChars(String* string);
char* StringToCString(String* string);  // UTF-8 copy; free() it; null for null
// Bytes written to out (which holds 4 x length bytes), no terminator.
size_t UTF16ToUTF8(const char16_t* chars, int32_t length, char* out);

// Negative length raises OverflowException.
Array* ArrayNew(Class* elementClass, int64_t length);
int32_t ArrayLength(Array* array);  // 0 for null
Class* ArrayGetElementClass(Array* array);
inline void* ArrayElementAddress(Array* array, int32_t index, int32_t elementSize) {
    return static_cast<char*>(array->Data()) + static_cast<ptrdiff_t>(index) * elementSize;
}
// Bound- and store-checked reference access (IndexOutOfRange, ArrayTypeMismatch).
Object* ArrayGetReference(Array* array, int32_t index);
void ArraySetReference(Array* array, int32_t index, Object* value);

// ---------------------------------------------------------------------------
// GC handles. Objects never move, so every strong handle is pinned.

GCHandle GCHandleNew(Object* object, bool pinned);  // kNoGCHandle for null
GCHandle GCHandleNewWeak(Object* object);
// A strong handle the engine keeps from a native object to its own managed
// wrapper or iterator: it keeps its target through collections like any
// strong handle, but the liveness walk from handles does not start from it.
GCHandle GCHandleNewEngineLink(Object* object);
Object* GCHandleGetTarget(GCHandle handle);  // null for kNoGCHandle
void GCHandleFree(GCHandle handle);          // kNoGCHandle ignored

// ---------------------------------------------------------------------------
// Threads

Thread* ThreadCurrent();  // null when the thread is not attached
Thread* ThreadAttach(Domain* domain);
void ThreadDetach(Thread* thread);

// ---------------------------------------------------------------------------
// Exceptions

// A new exception of the named class with the message (its standard message
// when null), or null without the class.
Exception* ExceptionFromName(Image* image, const char* nameSpace, const char* name, const char* message);
Exception* ArgumentNullExceptionNew(const char* paramName);
String* ExceptionGetMessage(Object* exception);
[[noreturn]] void Raise(Object* exception);
// Raises a core-library exception, e.g. RaiseCorlib("System", "InvalidOperationException", "...").
[[noreturn]] void RaiseCorlib(const char* nameSpace, const char* name, const char* message);
[[noreturn]] void RaiseNullReference(const char* message);  // empty or null: the standard message
[[noreturn]] void RaiseIndexOutOfRange();
[[noreturn]] void RaiseInvalidCast(Class* from, Class* to);
[[noreturn]] void RaiseMissingMethod(const char* fullName);
[[noreturn]] void RaiseMarshalDirective(const char* message);
// The core library's exceptions with their standard messages where message is null.
[[noreturn]] void RaiseArgument(const char* message, const char* paramName);
[[noreturn]] void RaiseArgumentNull(const char* paramName);
[[noreturn]] void RaiseArgumentOutOfRange(const char* paramName, const char* message = nullptr);
[[noreturn]] void RaiseInvalidOperation(const char* message = nullptr);
[[noreturn]] void RaiseKeyNotFound();
[[noreturn]] void RaiseNotSupported(const char* message = nullptr);
[[noreturn]] void RaiseFormat(const char* message = nullptr);
[[noreturn]] void RaiseOverflow();
// "Collection was modified; enumeration operation may not execute."
[[noreturn]] void RaiseCollectionModified();
// The standard message of a core-library exception class ("System.KeyNotFoundException"
// gives "The given key was not present in the dictionary."), or null.
const char* ExceptionStandardMessage(Class* exceptionClass);

// ---------------------------------------------------------------------------
// Internal calls. Registration replaces an earlier function of the same name.
//
// A binding registered from a typed function pointer records its signature
// (InternalCallSignature<Sig>: one code per result and parameter, by how the
// value crosses: 'v' void, 'b' bool, '1' '2' '4' '8' integers and enums by
// size, 'f' float, 'd' double, 'p' any pointer or reference, 's' a structure
// by value). A typed look-up then refuses a binding of another signature, so
// a slot never calls a function through a type it does not have.

// signature null: not recorded; a typed look-up accepts it.
void AddInternalCall(const char* name, const void* function, const char* signature = nullptr);
template <class R, class... A>
inline void AddInternalCall(const char* name, R (*function)(A...)) {
    AddInternalCall(name, reinterpret_cast<const void*>(function), InternalCallSignature<R(A...)>());
}
// The full name with its signature first, then the name cut at the first "(".
const void* ResolveInternalCall(const char* fullName);
// The same, but a binding whose recorded signature differs from signature is
// not found (*mismatch, when given, is set). A null signature checks nothing.
const void* ResolveInternalCall(const char* fullName, const char* signature, bool* mismatch);
// How many times ResolveInternalCall has run in this process (a wrapper's
// binding slot resolves once; tests count the look-ups).
uint64_t GetInternalCallLookupCount();

// ---------------------------------------------------------------------------
// Collection. Collect() only at a safe point.

struct CollectStats {
    size_t liveObjects;
    size_t liveBytes;
    size_t freedObjects;
    size_t freedBytes;
};
CollectStats Collect();
size_t GCUsedHeapSize();
size_t GCReservedHeapSize();  // 0: no reserve
size_t GCObjectCount();

// Liveness walk: reports, in batches of at most maxObjects, every reachable
// object that is an instance of the filter class (null: all). Each object is
// reported once per walk.
using LivenessCallback = void (*)(Object** objects, int count, void* userData);
struct LivenessState;
LivenessState* LivenessBegin(Class* filter, int maxObjects, LivenessCallback callback, void* userData);
void LivenessFromRoot(Object* root, LivenessState* state);
void LivenessFromStatics(LivenessState* state);
// From the target of every strong handle (pinned or not) that is not an
// engine link: what script code and native code holding script objects keep.
void LivenessFromHandles(LivenessState* state);
void LivenessEnd(LivenessState* state);

// ---------------------------------------------------------------------------
// Delegates and atomics

class Delegate : public Object {
public:
    Object* m_Target = nullptr;
    Method* m_Method = nullptr;
    const void* m_NativeFunction = nullptr;
    Array* m_InvocationList = nullptr;  // of delegates, for a combined delegate
};

// delegateClass is a class registered with ImageBuilder::Delegate.
Delegate* DelegateNew(Class* delegateClass, Object* target, Method* method);
Delegate* DelegateFromFunctionPointer(Class* delegateClass, const void* function);
// The native function of a delegate made from one or bound to a static method;
// NotSupportedException for instance methods.
const void* DelegateToFunctionPointer(Delegate* delegate);
Object* DelegateInvoke(Delegate* delegate, void** args, Object** exception);
// Asynchronous calls complete at once on the calling thread (CompletedSynchronously);
// EndInvoke gives the result, raises the call's exception, and raises
// InvalidOperationException when called a second time. callback: an AsyncCallback.
Object* DelegateBeginInvoke(Delegate* delegate, void** args, Delegate* callback, Object* state);
Object* DelegateEndInvoke(Object* asyncResult);
Delegate* DelegateCombine(Delegate* a, Delegate* b);
Delegate* DelegateRemove(Delegate* from, Delegate* value);

// Returns the previous value of *location; stores value when it equalled comparand.
void* AtomicCompareExchangePointer(void* volatile* location, void* value, void* comparand);

}  // namespace script
