// Private to the runtime: the metadata records and the runtime's state.
#pragma once

#include "platform/scriptruntime/ScriptRegistration.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace script {

struct Type {
    int kind = 0;
    bool byRef = false;
    Class* klass = nullptr;
};

// Runtime flags of a class (not the ECMA ones).
enum : uint32_t {
    kRtValueType = 1u << 0,
    kRtEnum = 1u << 1,
    kRtInterface = 1u << 2,
    kRtArray = 1u << 3,
    kRtGeneric = 1u << 4,
    kRtInflated = 1u << 5,
    kRtEngineWrapper = 1u << 6,
    kRtLayoutDone = 1u << 7,
    kRtString = 1u << 8,
    kRtHasRefs = 1u << 9,  // instances hold references (after layout)
    kRtNoCppType = 1u << 10,  // registered without a C++ type: uses its parent's
};

class Image {
public:
    std::string fileName;
    std::string assemblyName;
    std::vector<Class*> classes;
    std::unordered_map<std::string, Class*> byName;  // namespace + '\0' + "Outer/Inner"
};

class Field {
public:
    std::string name;
    Type* type = nullptr;
    Class* parent = nullptr;
    uint32_t offset = 0;
    uint32_t flags = 0;
    void* staticAddress = nullptr;
    int64_t constant = 0;
    std::vector<Class*> attributes;
};

class Method : public detail::MethodCore {
public:
    std::string name;
    Class* klass = nullptr;
    Type* returnType = nullptr;
    std::vector<Type*> params;
    uint32_t flags = 0;
    detail::InvokerFn userInvoker = nullptr;  // for constructors: the class's own body
    const void* nativeFunction = nullptr;     // static methods registered from a function pointer
    bool generic = false;
    bool inflated = false;
    std::vector<Class*> genericArguments;  // of an instance of a generic method
    std::vector<Class*> attributes;
};

class Property {
public:
    std::string name;
    Class* parent = nullptr;
    Method* getter = nullptr;
    Method* setter = nullptr;
    std::vector<Class*> attributes;
};

class TypeObject;

class Class {
public:
    Image* image = nullptr;
    std::string nameSpace;
    std::string name;
    std::string fullName;  // "Outer/Inner" for a nested class
    Class* parent = nullptr;
    Class* declaringType = nullptr;
    Class* elementClass = nullptr;  // arrays
    Class* arrayClass = nullptr;    // the one-dimensional array of this class
    Class* enumBase = nullptr;
    std::vector<Class*> interfaces;
    std::vector<Class*> genericArguments;  // of an inflated class
    Class* genericDefinition = nullptr;    // of an inflated class
    std::vector<Class*> instances;         // of a generic definition, in the order made
    detail::InstantiatorFn instantiator = nullptr;
    std::string (*valueText)(const void* value) = nullptr;  // a value type's ToString
    // A value type's own Equals(object), GetHashCode() and ToString(), which
    // System.Object's run for it boxed; looked up on first use.
    std::atomic<Method*> ownEquals{nullptr};
    std::atomic<Method*> ownGetHashCode{nullptr};
    std::atomic<Method*> ownToString{nullptr};
    std::atomic<bool> ownMembersFound{false};
    std::vector<Class*> nested;
    std::vector<Field*> fields;
    std::vector<Method*> methods;
    std::vector<Property*> properties;
    std::vector<Class*> attributes;
    uint32_t flags = 0;
    uint32_t rtFlags = 0;
    uint32_t instanceSize = kObjectHeaderSize;
    uint32_t valueSize = 0;  // value types: size of the value
    Type type;
    Type byRefType;
    detail::FactoryFn factory = nullptr;
    detail::TraceFn trace = nullptr;
    void (*cctorFunction)() = nullptr;
    std::atomic<int> cctorState{0};  // 0 not run, 1 running, 2 done
    TypeObject* systemType = nullptr;
    // The embedder's word (ClassSetHostData), valid for its stamp.
    std::atomic<const void*> hostData{nullptr};
    std::atomic<uint64_t> hostStamp{0};
    std::vector<uint32_t> refOffsets;  // of instance references, header included
};

// System.Type objects point back at their class.
class TypeObject final : public Object {
public:
    Class* m_Class = nullptr;
};

// The result of an asynchronous delegate call. Calls complete while they
// begin, on the calling thread, so a call never runs beside a collection.
class AsyncResult final : public Object {
public:
    bool get_IsCompleted() { return true; }
    bool get_CompletedSynchronously() { return true; }
    Object* get_AsyncState() { return m_State; }

    Object* m_Result = nullptr;
    Object* m_Exception = nullptr;
    Object* m_State = nullptr;
    Delegate* m_Delegate = nullptr;
    bool m_Ended = false;
};

class Domain {
public:
    std::string name;
};

class Thread {
public:
    Domain* domain = nullptr;
};

struct GcCell {
    GcCell* next;
    uint32_t size;  // object bytes, without the cell
    uint8_t mark;
    uint8_t visited;      // liveness walks
    uint8_t constructed;  // the C++ constructor finished: the destructor may run
    uint8_t pad;
};
static_assert(sizeof(GcCell) == 16, "cells keep objects 16-byte aligned");

inline GcCell* CellOf(Object* o) { return reinterpret_cast<GcCell*>(o) - 1; }

struct ObjectAccess {
    static void SetClass(Object* o, Class* k) { o->m_Class = k; }
    static void SetStringLength(String* s, int32_t n) { s->m_Length = n; }
    static void SetArrayLength(Array* a, int64_t n) { a->m_Length = n; }
};

// Core-library classes the runtime uses directly.
struct CorlibClasses {
    Class* object = nullptr;
    Class* valueType = nullptr;
    Class* enumClass = nullptr;
    Class* voidClass = nullptr;
    Class* boolean = nullptr;
    Class* charClass = nullptr;
    Class* sbyte = nullptr;
    Class* byte = nullptr;
    Class* int16 = nullptr;
    Class* uint16 = nullptr;
    Class* int32 = nullptr;
    Class* uint32 = nullptr;
    Class* int64 = nullptr;
    Class* uint64 = nullptr;
    Class* single = nullptr;
    Class* doubleClass = nullptr;
    Class* intPtr = nullptr;
    Class* uintPtr = nullptr;
    Class* string = nullptr;
    Class* array = nullptr;
    Class* type = nullptr;
    Class* delegate = nullptr;
    Class* multicastDelegate = nullptr;
    Class* exception = nullptr;
    Class* ienumerator = nullptr;
    Class* idisposable = nullptr;
    Class* iterator = nullptr;
    Class* asyncResult = nullptr;
};

struct RuntimeState {
    bool initialized = false;
    std::unique_ptr<Domain> domain;
    std::vector<std::unique_ptr<Image>> images;
    std::vector<std::unique_ptr<Class>> classes;  // every class, arrays included
    std::vector<std::unique_ptr<Method>> methods;
    std::vector<std::unique_ptr<Field>> fields;
    std::vector<std::unique_ptr<Property>> properties;
    std::vector<std::unique_ptr<Type>> types;  // stand-alone types (none yet)
    std::vector<Class**> classCaches;          // ClassOf<T> cells, cleared at shut-down
    std::vector<Field*> staticRefFields;       // statics that hold references
    Image* corlib = nullptr;
    CorlibClasses corlibClasses;
    std::recursive_mutex metadataMutex;  // images opening, lazy array classes
    // Attribute constructors with arguments, by owner (class, field, method or
    // property): one entry per attribute of the owner, null for a plain one.
    std::unordered_map<const void*, std::vector<detail::AttributeMakerFn>> attributeMakers;
};

RuntimeState& State();
inline CorlibClasses& Corlib() { return State().corlibClasses; }

// Internal services shared between the runtime's files.
void RegisterCorlib(ImageBuilder& b);
void RegisterCorlibTypes(ImageBuilder& b);  // Hashtable, ArrayList, DateTime, Enum, StringBuilder ...
void RegisterCorlibValues(ImageBuilder& b);  // Guid, Decimal, DateTimeOffset, Uri, IDictionary`2
void RegisterCoroutineClasses(ImageBuilder& b);
void RegisterCorlibServices(ImageBuilder& b);  // stack traces, the unhandled-exception event, String.Format
Object* ConstructObject(Class* klass);  // allocation + C++ construction, raises
void ComputeLayout(Class* klass);
Class* NewClass(Image* image, const char* nameSpace, const char* name);
Object* AllocateObject(Class* klass, size_t size);  // zeroed cell, class set, no C++ construction
void HeapDestroyAll();
void HandlesReset();
void ThreadsReset();
void RootsForEach(void (*visit)(Object*, void*), void* ctx);  // local roots of every thread
void InternalCallsReset();
Exception* NewCorlibException(const char* nameSpace, const char* name, const char* message);
Object* InvokeUnchecked(Method* method, void* target, void** args);
bool IsReferenceClass(Class* klass);
void TraceHandles(void (*visit)(Object*, void*), void* ctx);
void ScriptHeldTargets(std::vector<Object*>& out);  // targets of the strong handles, engine links left out
void WeakHandlesSweep(bool (*isLive)(Object*));

// Values as System.ValueType sees them (boxed primitives, enums, structures).
bool ValueEquals(Class* valueClass, const void* a, const void* b);
int32_t ValueHashCode(Class* valueClass, const void* value);
// Invariant-culture text forms, as the core library's ToString gives them.
std::string FormatInt64(int64_t value);
std::string FormatUInt64(uint64_t value);
std::string FormatSingle(float value);   // "G": 7 significant digits
std::string FormatDouble(double value);  // "G": 15 significant digits
std::string ValueText(Class* valueClass, const void* value);  // boxed values' ToString
std::string EnumText(Class* enumClass, int64_t value);         // names, "A, B" for flags, else the number
int64_t EnumValueOf(Class* enumClass, const void* value);      // the underlying value, sign-extended
String* StringFromUTF8(const std::string& text);

}  // namespace script
