// The built-in classes of the core library "mscorlib.dll".
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptRuntimeInternal.h"
#include "platform/scriptruntime/ScriptText.h"

namespace script {

namespace {

// Builds the class descriptions of the core library through an ImageBuilder and stores those
// needed elsewhere in the record returned by Corlib(). Registration runs from the roots outward:
// Object and ValueType, primitives, String and Array, attributes, collection interfaces,
// exceptions, delegates, then four further registration functions. The order matters, because
// later steps use the class pointers made by earlier ones as parents and interfaces. Empty tag
// structs give interfaces without a C++ type a distinct template argument, while Primitive and
// Derived shorten the two most repeated forms.
struct IDisposableTag {};
struct IListTag {};
struct IDictionaryTag {};
struct IEnumerableTag {};
struct ICollectionTag {};
struct IDictionaryEnumeratorTag {};
template <int N>
struct GenericValueTag {  // generic value-type definitions have no C++ type of their own
    int32_t unused;
};
struct IAsyncResultTag {};


// Fills in the description by hand, as no C++ type is passed for a primitive. The instance size is
// that of the boxed form and the value size that of the bare value: Int32 gets kObjectHeaderSize +
// 4 and 4. Corlib().valueType must be set before the first call, because it becomes the parent.
Class* Primitive(ImageBuilder& b, const char* name, uint32_t size, int kind) {
    detail::ClassDesc d{"System", name, kObjectHeaderSize + size, size,
                        kClassPublic | kClassSealed | kClassSequentialLayout | kClassSerializable,
                        kRtValueType, nullptr, nullptr, Corlib().valueType, nullptr};
    Class* k = detail::AddClass(b.GetImage(), d);
    // The by-reference type gets the same kind as the plain type, so reading kind from either one
    // gives the primitive.
    k->type.kind = k->byRefType.kind = kind;
    return k;
}

// For classes that differ from their parent only in name: it adds no fields, methods or flags. The
// returned class can serve as the parent of the next one.
Class* Derived(ImageBuilder& b, const char* nameSpace, const char* name, Class* parent) {
    return b.Class(nameSpace, name).Parent(parent).Get();
}

}  // namespace

// A null message leaves the field null instead of making an empty string, so the two cases stay
// distinguishable.
ObsoleteAttribute* ObsoleteAttribute::New(const char* message, bool isError) {
    auto* a = script::New<ObsoleteAttribute>();
    a->m_Message = message ? StringNew(message) : nullptr;
    a->m_Error = isError;
    return a;
}

// Each field of c is assigned when its class is made and read back further down. Moving a block
// above the classes it refers to would hand the builder a pointer that has not been set.
void RegisterCorlib(ImageBuilder& b) {
    CorlibClasses& c = Corlib();
    c.object = b.Class<Object>("System", "Object").Serializable().Get();
    c.object->type.kind = c.object->byRefType.kind = kTypeObject;
    // Has to precede the Primitive calls, which read it back through Corlib(), and Enum, which
    // names it as parent.
    c.valueType = b.Class("System", "ValueType").Abstract().Serializable().Get();
    c.enumClass = b.Class("System", "Enum").Parent(c.valueType).Abstract().Serializable().Get();

    // Void has value size 0, so its instance size is the header alone.
    c.voidClass = Primitive(b, "Void", 0, kTypeVoid);
    c.boolean = Primitive(b, "Boolean", 1, kTypeBoolean);
    c.charClass = Primitive(b, "Char", 2, kTypeChar);
    c.sbyte = Primitive(b, "SByte", 1, kTypeI1);
    c.byte = Primitive(b, "Byte", 1, kTypeU1);
    c.int16 = Primitive(b, "Int16", 2, kTypeI2);
    c.uint16 = Primitive(b, "UInt16", 2, kTypeU2);
    c.int32 = Primitive(b, "Int32", 4, kTypeI4);
    c.uint32 = Primitive(b, "UInt32", 4, kTypeU4);
    c.int64 = Primitive(b, "Int64", 8, kTypeI8);
    c.uint64 = Primitive(b, "UInt64", 8, kTypeU8);
    c.single = Primitive(b, "Single", 4, kTypeR4);
    c.doubleClass = Primitive(b, "Double", 8, kTypeR8);
    // The two native integers take the size of a pointer on the target, 8 bytes on a 64-bit one,
    // unlike the fixed sizes above.
    c.intPtr = Primitive(b, "IntPtr", sizeof(void*), kTypeI);
    c.uintPtr = Primitive(b, "UIntPtr", sizeof(void*), kTypeU);

    c.string = b.Class<String>("System", "String").Sealed().Serializable().Get();
    c.string->type.kind = c.string->byRefType.kind = kTypeString;
    // Added with an OR, so the flags the builder has already set are kept.
    c.string->rtFlags |= kRtString;
    // Leaves the class without a factory, whatever the builder derived from the C++ type; Array
    // below is treated the same way.
    c.string->factory = nullptr;
    // Reopens the Object class made at the top. Its methods are added only now because the
    // Boolean, Int32 and String classes did not exist at that point.
    ClassBuilder(c.object)
        .VirtualMethod("Equals", &Object::Equals)
        .VirtualMethod("GetHashCode", &Object::GetHashCode)
        .VirtualMethod("ToString", &Object::ToString);
    c.array = b.Class<Array>("System", "Array").Abstract().Serializable().Get();
    c.array->factory = nullptr;
    c.type = b.Class<TypeObject>("System", "Type").Serializable().Get();

    // ClassGetCustomAttributes looks this class up by namespace and name when it is given no
    // attribute class, so both strings have to stay as they are.
    Class* attribute = b.Class("System", "Attribute").Abstract().Serializable().Get();
    Derived(b, "System", "SerializableAttribute", attribute);
    Derived(b, "System", "NonSerializedAttribute", attribute);
    // Shared by the two constructors below, which carry the same name and are told apart by the
    // parameters of their C++ functions.
    constexpr uint32_t kCtorFlags = kMethodPublic | kMethodHideBySig | kMethodSpecialName | kMethodRTSpecialName;
    b.Class<ObsoleteAttribute>("System", "ObsoleteAttribute")
        .Parent(attribute)
        .Sealed()
        .Serializable()
        .Field("_message", &ObsoleteAttribute::m_Message, kFieldPrivate)
        .Field("_error", &ObsoleteAttribute::m_Error, kFieldPrivate)
        .Method(".ctor", &ObsoleteAttribute::Construct, kCtorFlags)
        .Method(".ctor", &ObsoleteAttribute::ConstructWithError, kCtorFlags)
        .Property("Message", &ObsoleteAttribute::get_Message)
        .Property("IsError", &ObsoleteAttribute::get_IsError);
    Derived(b, "System", "FlagsAttribute", attribute);

    // Comes first among the collection interfaces: GetEnumerator of IEnumerable returns it, and
    // IDictionaryEnumerator extends it.
    c.ienumerator = b.Interface<IEnumerator>("System.Collections", "IEnumerator")
                        .AbstractMethod<bool()>("MoveNext")
                        .AbstractMethod<Object*()>("get_Current")
                        .AbstractMethod<void()>("Reset")
                        .Get();
    Class* enumerable = b.Interface<IEnumerableTag>("System.Collections", "IEnumerable")
                            .AbstractMethod<IEnumerator()>("GetEnumerator")
                            .Get();
    c.idisposable = b.Interface<IDisposableTag>("System", "IDisposable").AbstractMethod<void()>("Dispose").Get();
    // Extends IEnumerable, so IList and IDictionary below name only ICollection and reach both
    // interfaces through it.
    Class* collection = b.Interface<ICollectionTag>("System.Collections", "ICollection")
                            .Implements(enumerable)
                            .AbstractMethod<int32_t()>("get_Count")
                            .Get();
    b.Interface<IListTag>("System.Collections", "IList")
        .Implements(collection)
        .AbstractMethod<Object*(int32_t)>("get_Item")
        .AbstractMethod<void()>("Clear")
        .AbstractMethod<void(int32_t)>("RemoveAt");
    b.Interface<IDictionaryTag>("System.Collections", "IDictionary").Implements(collection).AbstractMethod<void()>("Clear");
    b.Interface<IDictionaryEnumeratorTag>("System.Collections", "IDictionaryEnumerator")
        .Implements(c.ienumerator)
        .AbstractMethod<Object*()>("get_Key")
        .AbstractMethod<Object*()>("get_Value");

    // Generic definitions; their instances are made from C++ (List<T>, ...).
    b.Class("System.Collections.Generic", "List`1").Generic();
    // The number in GenericValueTag separates the three generic structs: 0 here, 1 for the
    // dictionary's Entry and 2 for the set's Slot. With one shared tag they would all be
    // registered for the same C++ type.
    b.ValueType<GenericValueTag<0>>("System.Collections.Generic", "KeyValuePair`2").Serializable().Generic();
    b.Class("System.Collections.Generic", "Dictionary`2").Serializable().Generic();
    // A slash joins a nested class to its outer class, and the digit after the backquote counts
    // type parameters. This is Enumerator inside Dictionary, which takes two: the key and the
    // value.
    b.Class("System.Collections.Generic", "Dictionary`2/Enumerator").Generic();
    b.Class("System.Collections.Generic", "Dictionary`2/KeyCollection").Generic();
    b.Class("System.Collections.Generic", "Dictionary`2/ValueCollection").Generic();
    b.ValueType<GenericValueTag<1>>("System.Collections.Generic", "Dictionary`2/Entry").Generic();
    b.Class("System.Collections.Generic", "HashSet`1").Serializable().Generic();
    b.ValueType<GenericValueTag<2>>("System.Collections.Generic", "HashSet`1/Slot").Generic();
    b.Class("System.Collections.Generic", "Queue`1").Serializable().Generic();
    b.Class("System.Collections.Generic", "Stack`1").Serializable().Generic();

    // HResult is the only property given a setter; the message, inner exception and stack trace
    // can be read through properties but not assigned through them.
    c.exception = b.Class<Exception>("System", "Exception")
                      .Serializable()
                      .Field("_message", &Exception::m_Message, kFieldPrivate)
                      .Field("_innerException", &Exception::m_InnerException, kFieldPrivate)
                      .Field("_stackTraceString", &Exception::m_StackTrace, kFieldPrivate)
                      .Field("_HResult", &Exception::m_HResult, kFieldPrivate)
                      .Property("Message", &Exception::get_Message)
                      .Property("InnerException", &Exception::get_InnerException)
                      .Property("StackTrace", &Exception::get_StackTrace)
                      .Property("HResult", &Exception::get_HResult, &Exception::set_HResult)
                      .Constructor(&Exception::Construct)
                      .Get();
    // Parent of most exceptions below. The tree decides what a catch clause accepts, so changing a
    // parent changes which handlers run.
    Class* system = Derived(b, "System", "SystemException", c.exception);
    // Has a C++ type of its own because it adds a field. The null and range exceptions below
    // derive from it and so have the parameter name too.
    Class* argument = b.Class<ArgumentException>("System", "ArgumentException")
                          .Parent(system)
                          .Serializable()
                          .Field("m_paramName", &ArgumentException::m_ParamName, kFieldPrivate)
                          .Property("ParamName", &ArgumentException::get_ParamName)
                          .Get();
    Derived(b, "System", "ArgumentNullException", argument);
    Derived(b, "System", "ArgumentOutOfRangeException", argument);
    Derived(b, "System", "NullReferenceException", system);
    Derived(b, "System", "InvalidOperationException", system);
    Derived(b, "System", "IndexOutOfRangeException", system);
    Derived(b, "System", "InvalidCastException", system);
    Derived(b, "System", "ArrayTypeMismatchException", system);
    Derived(b, "System", "NotSupportedException", system);
    Derived(b, "System", "NotImplementedException", system);
    Derived(b, "System", "FormatException", system);
    Derived(b, "System", "OutOfMemoryException", system);
    // Kept in a local so that overflow and division by zero can both be caught as
    // ArithmeticException.
    Class* arithmetic = Derived(b, "System", "ArithmeticException", system);
    Derived(b, "System", "OverflowException", arithmetic);
    Derived(b, "System", "DivideByZeroException", arithmetic);
    Class* memberAccess = Derived(b, "System", "MemberAccessException", system);
    // Middle of a chain: MissingMethodException derives from this class, then
    // MemberAccessException, SystemException and Exception, so a handler for any of them accepts
    // it.
    Class* missingMember = Derived(b, "System", "MissingMemberException", memberAccess);
    Derived(b, "System", "MissingMethodException", missingMember);
    Derived(b, "System", "MissingFieldException", missingMember);
    Derived(b, "System.Collections.Generic", "KeyNotFoundException", system);
    Derived(b, "System.Runtime.InteropServices", "MarshalDirectiveException", system);

    c.delegate = b.Class<Delegate>("System", "Delegate")
                     .Abstract()
                     .Serializable()
                     .Field("m_target", &Delegate::m_Target, kFieldPrivate)
                     .Field("method_info", &Delegate::m_Method, kFieldPrivate)
                     .Field("method_ptr", &Delegate::m_NativeFunction, kFieldPrivate)
                     .Field("delegates", &Delegate::m_InvocationList, kFieldPrivate)
                     .Get();
    // Adds no fields; the target, the method and the invocation list belong to Delegate.
    c.multicastDelegate = b.Class("System", "MulticastDelegate").Parent(c.delegate).Abstract().Serializable().Get();
    Class* iAsyncResult = b.Interface<IAsyncResultTag>("System", "IAsyncResult")
                              .AbstractMethod<bool()>("get_IsCompleted")
                              .AbstractMethod<bool()>("get_CompletedSynchronously")
                              .AbstractMethod<Object*()>("get_AsyncState")
                              .Get();
    // The three properties match the methods of IAsyncResult. The result, the exception and the
    // delegate are registered as private fields with no property.
    c.asyncResult = b.Class<AsyncResult>("System.Runtime.Remoting.Messaging", "AsyncResult")
                        .Implements(iAsyncResult)
                        .Field("result", &AsyncResult::m_Result, kFieldPrivate)
                        .Field("exception", &AsyncResult::m_Exception, kFieldPrivate)
                        .Field("state", &AsyncResult::m_State, kFieldPrivate)
                        .Field("async_delegate", &AsyncResult::m_Delegate, kFieldPrivate)
                        .Property("IsCompleted", &AsyncResult::get_IsCompleted)
                        .Property("CompletedSynchronously", &AsyncResult::get_CompletedSynchronously)
                        .Property("AsyncState", &AsyncResult::get_AsyncState)
                        .Get();
    // IAsyncResult has only a tag type in C++, so the callback's parameter is declared as a plain
    // Object.
    b.Delegate<void(Object*)>("System", "AsyncCallback");
    // The pointer to InvalidOperationException was not kept above, so the parent is found by name.
    // That class must therefore be registered before this line.
    Derived(b, "System", "ObjectDisposedException", ClassFromName(b.GetImage(), "System", "InvalidOperationException"));
    Derived(b, "System", "TimeoutException", system);
    // These four run last, when the fields of Corlib() set above and the exception classes are
    // available to them.
    RegisterCorlibTypes(b);
    RegisterCorlibValues(b);
    RegisterCorlibServices(b);
    RegisterCorlibEncodingUri(b);
}

}  // namespace script
