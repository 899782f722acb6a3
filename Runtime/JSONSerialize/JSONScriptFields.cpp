// The script-field commands of the two JSON backends, the entry points that
// run them on a script object, and the module's start-up hooks.
//
// Sections: helpers / read commands / write commands / tables, providers
// and entry points.

#include "Runtime/JSONSerialize/JSONScriptFields.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Runtime/JSONSerialize/JSONRead.h"
#include "Runtime/JSONSerialize/JSONWrite.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/Scripting/ScriptFieldGUIStyle.h"
#include "Runtime/Scripting/ScriptFieldsInternal.h"
#include "Runtime/Scripting/ScriptMethodCache.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
// ---------------------------------------------------------------------------
// Helpers

ScriptingObjectPtr LoadRef(const void* p)
{
    // Copied as bytes, because `p` is a raw field address that carries no type or alignment
    // promise.
    ScriptingObjectPtr o;
    std::memcpy(&o, p, sizeof o);
    return o;
}
// Stores the pointer value `o` itself, not what it points to: the copy takes its bytes from the
// address of the parameter. Passing null clears the field.
void StoreRef(void* p, const void* o)
{
    std::memcpy(p, &o, sizeof o);
}

// Creates an object and runs its constructor. A throwing constructor is logged instead of passed
// on, and whatever object came back is still returned, so callers test the result for null and not
// for an exception.
ScriptingObjectPtr NewDefaultObject(ScriptingClassPtr klass)
{
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr o = ScriptingObjectNewAndConstruct(klass, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0);
    return o;
}

// `size` is the stride in bytes between elements and must match the one the array was made with.
// Callers pass the command's `elementSize` both here and in EnsureArray.
void* ElementAddress(ScriptingArrayPtr array, int32_t index, uint32_t size)
{
    return ScriptingArrayElementAddress(array, index, int32_t(size));
}

// A new array of the element class unless the slot holds `count` already.
void EnsureArray(ScriptArraySlot& slot, const SerializationCommand& c, int32_t count)
{
    // With an equal count the same array stays in use, elements included, so a read of 3 items
    // into an array of 3 can fill the objects already there. A read of 4 items gets a new array,
    // and the old elements are not carried over.
    if (slot.array != nullptr && slot.count == count)
        return;
    slot.array = ScriptingArrayNew(c.elementClass, c.elementSize, count);
    // A failed allocation leaves -1, which ReadArrayHeader takes as "nothing to store", so the
    // field keeps its earlier value. A count of 0 is different: it is a real, empty array.
    slot.count = slot.array != nullptr ? count : -1;
}

// The object of the id when it is an instance of the field's class.
ScriptingObjectPtr ResolveReference(int32_t instanceID, ScriptingClassPtr klass, uint32_t flags)
{
    // Just the thread-safe lookup bit goes through to the lookup; the other transfer flags are
    // masked off.
    ScriptingObjectPtr o = GetScriptingObjectForInstanceID(instanceID, flags & kTransferThreadSafeLookup);
    // An id can name an object of another class than the field declares. Storing that would put a
    // wrongly typed reference into a managed field, so it becomes null. With a null `klass` there
    // is nothing to compare and the object is accepted.
    if (o != nullptr && klass != nullptr && !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(o), klass))
        return nullptr;
    return o;
}

// A null reference is written as id 0.
int32_t InstanceIDOf(ScriptingObjectPtr o)
{
    return o != nullptr ? GetInstanceIDFromScriptingWrapper(o) : 0;
}

// The cast to `N` is unchecked: the caller must pick `N` from the command's value class, as
// WithValueClassType does. A null object gives a null pointer.
template <class N> N* NativeOf(ScriptingObjectPtr o)
{
    return o != nullptr ? static_cast<N*>(ScriptingObjectGetCachedPtr(o)) : nullptr;
}

// Into the wrapped object at `slot`, made when null.
template <class N> void MarshalValueToManaged(void* slot, ScriptingClassPtr klass, const N& value)
{
    // An existing wrapper is kept and only its native record is overwritten, so other holders of
    // the same managed object see the new value too. Just a null slot gets a new wrapper.
    ScriptingObjectPtr o = LoadRef(slot);
    if (o == nullptr)
    {
        o = NewDefaultObject(klass);
        if (o == nullptr)
            return;
        StoreRef(slot, o);
    }
    if (N* native = NativeOf<N>(o))
        *native = value;
}

// Returns a copy. A null wrapper, or one with no native record, yields a default-constructed `N`,
// so the write commands need no null case of their own.
template <class N> N MarshalValueToNative(ScriptingObjectPtr o)
{
    N* native = NativeOf<N>(o);
    return native != nullptr ? *native : N();
}


// The nested target of a field: a struct in place, or the field's object
// (made and stored when null). False when an object cannot be made.
bool ResolveNestedTarget(const SerializationCommand& c, const ScriptTransferTarget& enclosing,
                         ScriptTransferTarget& out, bool create)
{
    out.klass = c.valueClass;
    // This type code marks a struct stored inside its owner. No object is made for it: the target
    // keeps the owner's base and only moves the offset, so writes land directly in the owner.
    if (c.typeCode == 17)
    {
        out.isObject = 0;
        out.base = enclosing.base;
        // Field offsets count from the start of an object, header included, but a struct stored in
        // place has no header. Inside an object the offset is used as it is. Inside another struct
        // the header is taken off: with a 16-byte header, an enclosing offset of 24 and a field
        // offset of 20 give 24 + 20 - 16 = 28.
        out.inlineOffset = enclosing.isObject ? int32_t(c.offset)
                                              : enclosing.inlineOffset + int32_t(c.offset) -
                                                    int32_t(kScriptingObjectHeaderSize);
        return true;
    }
    out.isObject = 1;
    out.inlineOffset = -1;
    void* p = enclosing.FieldAddress(c.offset);
    // Without a field address there is nothing to load or create. The result is still true with a
    // null base, so the caller goes on to run the nested commands, which test their own field
    // address before touching memory.
    if (p == nullptr)
    {
        out.base = nullptr;
        return true;
    }
    ScriptingObjectPtr o = LoadRef(p);
    if (o == nullptr && create)
    {
        o = NewDefaultObject(c.valueClass);
        if (o == nullptr)
            return false;
        // Stored before the nested commands run, so the new object is already reachable from its
        // owner while its fields are being filled.
        StoreRef(p, o);
    }
    out.base = o;
    return o != nullptr;
}

// An array element as a target: a struct in the array, or its object (made
// when null and `create`).
bool ElementTarget(const SerializationCommand& c, ScriptingArrayPtr array, int32_t i, bool create,
                   ScriptTransferTarget& element)
{
    // For a struct the base is the element's own first byte, hence the inline offset of 0. A
    // struct nested in that element at field offset 24, with a 16-byte header, then resolves to 0
    // + 24 - 16 = 8.
    element.klass = c.elementClass;
    if (ScriptingClassIsValueType(c.elementClass))
    {
        element.isObject = 0;
        element.base = ElementAddress(array, i, c.elementSize);
        element.inlineOffset = 0;
        return true;
    }
    ScriptingObjectPtr o = ScriptingArrayGetElement(array, i);
    if (o == nullptr && create)
    {
        o = NewDefaultObject(c.elementClass);
        if (o != nullptr)
            ScriptingArraySetElement(array, i, o);
    }
    // The target is filled in even when the object is missing, so `element.base` is null whenever
    // this returns false.
    element.isObject = 1;
    element.base = o;
    element.inlineOffset = -1;
    return o != nullptr;
}

// A null name and an empty one both give the fallback text, so the reader is always handed a
// usable type name.
const char* NestedTypeName(const char* name)
{
    return name != nullptr && name[0] != 0 ? name : "Generic Mono";
}

void InvokeCallback(const SerializationCommand& c, const ScriptTransferTarget& target)
{
    if (target.base == nullptr)
        return;
    // A method of a class receives the object, and a method of a struct receives the address of
    // the struct's data, which lies `inlineOffset` bytes past the base.
    void* self = target.isObject ? target.base : static_cast<char*>(target.base) + target.inlineOffset;
    ScriptingObjectPtr exception = nullptr;
    // An exception from the callback is logged and goes no further, so the remaining commands of
    // the list still run.
    ScriptingMethodInvoke(c.method, self, nullptr, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0);
}

// Calls f with a typed pointer of the primitive code's storage type.
template <class F> void WithPrimitiveType(int code, F&& f)
{
    // The pointer is null and carries only a type: `f` recovers it with `remove_pointer` and must
    // not dereference it. Codes that share a storage type share a case, such as 2 and 5. For an
    // unlisted code `f` is not called, so the field is neither read nor written.
    switch (code)
    {
    case 2:
    case 5: f(static_cast<uint8_t*>(nullptr)); break;
    case 3:
    case 7: f(static_cast<uint16_t*>(nullptr)); break;
    case 4: f(static_cast<int8_t*>(nullptr)); break;
    case 6: f(static_cast<int16_t*>(nullptr)); break;
    case 8: f(static_cast<int32_t*>(nullptr)); break;
    case 9: f(static_cast<uint32_t*>(nullptr)); break;
    case 10: f(static_cast<int64_t*>(nullptr)); break;
    case 11: f(static_cast<uint64_t*>(nullptr)); break;
    case 12: f(static_cast<float*>(nullptr)); break;
    case 13: f(static_cast<double*>(nullptr)); break;
    default: break;
    }
}

// Calls f with a typed pointer of the value class's native type.
template <class F> void WithValueClassType(int index, F&& f)
{
    // `f` is compiled for every type listed here, which is why callers split wrapped and plain
    // classes with `if constexpr`: a plain branch would also have to compile for types it does not
    // suit. An unlisted index does nothing.
    switch (index)
    {
    case kValueVector3: f(static_cast<Vector3f*>(nullptr)); break;
    case kValueVector2: f(static_cast<Vector2f*>(nullptr)); break;
    case kValueVector4: f(static_cast<Vector4f*>(nullptr)); break;
    case kValueRect: f(static_cast<Rectf*>(nullptr)); break;
    case kValueQuaternion: f(static_cast<Quaternionf*>(nullptr)); break;
    case kValueMatrix4x4: f(static_cast<Matrix4x4f*>(nullptr)); break;
    case kValueBounds: f(static_cast<AABB*>(nullptr)); break;
    case kValueColor: f(static_cast<ColorRGBAf*>(nullptr)); break;
    case kValueColor32: f(static_cast<ColorRGBA32*>(nullptr)); break;
    case kValueLayerMask: f(static_cast<BitField*>(nullptr)); break;
    case kValueAnimationCurve: f(static_cast<AnimationCurve*>(nullptr)); break;
    case kValueGradient: f(static_cast<Gradient*>(nullptr)); break;
    case kValueRectOffset: f(static_cast<RectOffset*>(nullptr)); break;
    case kValueGUIStyle: f(static_cast<GUIStyle*>(nullptr)); break;
    default: break;
    }
}

// The classes whose managed object wraps a native record.
template <class N>
constexpr bool kIsWrapped = std::is_same_v<N, AnimationCurve> || std::is_same_v<N, Gradient> ||
                            std::is_same_v<N, RectOffset> || std::is_same_v<N, GUIStyle>;

// After a style was read into its managed object, the style wakes
// ("InternalOnAfterDeserialize", found when the list was built).
template <class N> void AfterWrappedRead(const SerializationCommand& c, ScriptingObjectPtr o)
{
    // For the other wrapped classes this compiles to nothing. The object must already hold its new
    // native value when this is called.
    if constexpr (std::is_same_v<N, GUIStyle>)
        InvokeGUIStyleAfterDeserialize(c.method, o);
}

// ---------------------------------------------------------------------------
// Read commands (key 9)

JSONReadTransfer& Reader(ScriptTransferRun& run)
{
    // The run carries its transfer untyped. The cast holds because these commands sit only in the
    // table registered under the JSON read key, and RunOnObject pairs that key with a
    // JSONReadTransfer.
    return *static_cast<JSONReadTransfer*>(run.transfer);
}

void ReadPrimitive(const SerializationCommand& c, ScriptTransferRun& run)
{
    void* p = run.target.FieldAddress(c.offset);
    if (p == nullptr)
        return;
    WithPrimitiveType(c.primitiveCode, [&](auto* type) {
        typedef std::remove_pointer_t<decltype(type)> T;
        T v;
        // The variable starts with the field's present value, so when the reader sets nothing the
        // copy back leaves the field as it was.
        std::memcpy(&v, p, sizeof v);
        Reader(run).Transfer(v, c.fieldName, c.metaFlags);
        std::memcpy(p, &v, sizeof v);
    });
}

// The string object is replaced only when the text supplied the field; otherwise the old string
// stays, null included.
void ReadString(const SerializationCommand& c, ScriptTransferRun& run)
{
    void* p = run.target.FieldAddress(c.offset);
    if (p == nullptr)
        return;
    CoreString text;
    JSONReadTransfer& r = Reader(run);
    r.Transfer(text, c.fieldName, c.metaFlags);
    // By length: bytes that are not UTF-8 become replacement characters.
    if (r.DidReadLastField())
        StoreRef(p, ScriptingStringNewLength(text.c_str(), text.size()));
}

void ReadValueClass(const SerializationCommand& c, ScriptTransferRun& run)
{
    void* p = run.target.FieldAddress(c.offset);
    if (p == nullptr)
        return;
    JSONReadTransfer& r = Reader(run);
    WithValueClassType(c.valueClassIndex, [&](auto* type) {
        typedef std::remove_pointer_t<decltype(type)> N;
        if constexpr (kIsWrapped<N>)
        {
            // Members absent from the text take the class's defaults.
            N native;
            r.Transfer(native, c.fieldName, c.metaFlags);
            if (r.DidReadLastField())
            {
                // The value goes in first and the wake-up call follows, because the call works on
                // the managed object. The reference is loaded again since MarshalValueToManaged
                // may just have created the object.
                MarshalValueToManaged(p, c.valueClass, native);
                AfterWrappedRead<N>(c, LoadRef(p));
            }
        }
        else
        {
            N native;
            // Seeded from the field, unlike the wrapped classes above, so members the reader does
            // not set survive. If only x is read as 1 into a vector (5, 6, 7), the result is (1,
            // 6, 7).
            std::memcpy(static_cast<void*>(&native), p, sizeof native);
            r.Transfer(native, c.fieldName, c.metaFlags);
            std::memcpy(p, static_cast<const void*>(&native), sizeof native);
        }
    });
}

// A field the text leaves out keeps its reference, while one that is present is always stored,
// even as null when the id resolves to no object or to one of the wrong class.
void ReadReference(const SerializationCommand& c, ScriptTransferRun& run)
{
    void* p = run.target.FieldAddress(c.offset);
    if (p == nullptr)
        return;
    JSONReadTransfer& r = Reader(run);
    JSONObjectReference ref;
    r.Transfer(ref, c.fieldName, c.metaFlags);
    if (r.DidReadLastField())
        StoreRef(p, ResolveReference(ref.instanceID, c.valueClass, r.GetFlags()));
}

// Like the other element commands, this needs `run.slot`, which ReadArrayHeader sets around the
// call. It changes only the slot; the header stores the result in the field.
void ReadPrimitiveArray(const SerializationCommand& c, ScriptTransferRun& run)
{
    JSONReadTransfer& r = Reader(run);
    ScriptArraySlot& slot = *run.slot;
    WithPrimitiveType(c.primitiveCode, [&](auto* type) {
        typedef std::remove_pointer_t<decltype(type)> T;
        dynamic_array<T> values(kMemTempAlloc);
        r.TransferArray(values, c.fieldName, c.metaFlags);
        if (!r.DidReadLastField())
            return;
        EnsureArray(slot, c, int32_t(values.size()));
        // Values are packed in the temporary, so one block copy fills the array: 4 floats are 16
        // bytes. The empty check avoids asking for the address of element 0 in an array that has
        // none.
        if (slot.array != nullptr && !values.empty())
            std::memcpy(ElementAddress(slot.array, 0, c.elementSize), values.data(), values.size() * sizeof(T));
    });
}

void ReadStringArray(const SerializationCommand& c, ScriptTransferRun& run)
{
    JSONReadTransfer& r = Reader(run);
    ScriptArraySlot& slot = *run.slot;
    std::vector<CoreString> texts;
    r.TransferArray(texts, c.fieldName, c.metaFlags);
    if (!r.DidReadLastField())
        return;
    EnsureArray(slot, c, int32_t(texts.size()));
    // The array test belongs to the loop condition because EnsureArray can fail with texts still
    // waiting; the loop then does nothing.
    for (size_t i = 0; i < texts.size() && slot.array != nullptr; ++i)
        ScriptingArraySetElement(slot.array, int32_t(i),
                                 reinterpret_cast<ScriptingObjectPtr>(
                                     ScriptingStringNewLength(texts[i].c_str(), texts[i].size())));
}

void ReadValueClassArray(const SerializationCommand& c, ScriptTransferRun& run)
{
    JSONReadTransfer& r = Reader(run);
    ScriptArraySlot& slot = *run.slot;
    WithValueClassType(c.valueClassIndex, [&](auto* type) {
        typedef std::remove_pointer_t<decltype(type)> N;
        if constexpr (kIsWrapped<N>)
        {
            std::vector<N> values;
            r.TransferArray(values, c.fieldName, c.metaFlags);
            if (!r.DidReadLastField())
                return;
            EnsureArray(slot, c, int32_t(values.size()));
            for (size_t i = 0; i < values.size() && slot.array != nullptr; ++i)
            {
                // Wrappers in a reused array are kept and get new contents; just the null entries
                // are created. An entry that cannot be created stays null and the rest are still
                // filled.
                ScriptingObjectPtr o = ScriptingArrayGetElement(slot.array, int32_t(i));
                if (o == nullptr)
                {
                    o = NewDefaultObject(c.elementClass);
                    if (o == nullptr)
                        continue;
                    ScriptingArraySetElement(slot.array, int32_t(i), o);
                }
                if (N* native = NativeOf<N>(o))
                    *native = values[i];
            }
            // A second pass, so every value is in place before the first style wakes.
            for (size_t i = 0; i < values.size() && slot.array != nullptr; ++i)
                AfterWrappedRead<N>(c, ScriptingArrayGetElement(slot.array, int32_t(i)));
        }
        else
        {
            dynamic_array<N> values(kMemTempAlloc);
            r.TransferArray(values, c.fieldName, c.metaFlags);
            if (!r.DidReadLastField())
                return;
            EnsureArray(slot, c, int32_t(values.size()));
            // The block copy is valid only when the managed stride equals the native size. With
            // any other stride, values after the first would land at the wrong addresses, so the
            // copy is skipped.
            if (slot.array != nullptr && !values.empty() && c.elementSize == sizeof(N))
                std::memcpy(ElementAddress(slot.array, 0, c.elementSize), static_cast<const void*>(values.data()),
                            values.size() * sizeof(N));
        }
    });
}

void ReadReferenceArray(const SerializationCommand& c, ScriptTransferRun& run)
{
    JSONReadTransfer& r = Reader(run);
    ScriptArraySlot& slot = *run.slot;
    dynamic_array<JSONObjectReference> ids(kMemTempAlloc);
    r.TransferArray(ids, c.fieldName, c.metaFlags);
    if (!r.DidReadLastField())
        return;
    EnsureArray(slot, c, int32_t(ids.size()));
    for (size_t i = 0; i < ids.size() && slot.array != nullptr; ++i)
        ScriptingArraySetElement(slot.array, int32_t(i),
                                 ResolveReference(ids[i].instanceID, c.elementClass, r.GetFlags()));
}

void ReadNestedArray(const SerializationCommand& c, ScriptTransferRun& run)
{
    JSONReadTransfer& r = Reader(run);
    ScriptArraySlot& slot = *run.slot;
    const SerializationCommand* first = run.current;
    // On entry `run.current` points at the first element command. It moves past them before any
    // return, so the outer loop does not run them as fields of the owner. With 3 element commands
    // starting at index 5, `first` stays at 5 and the loop resumes at 8; those 3 then run once per
    // element.
    run.current += c.subCommandCount;
    if (!r.BeginField(c.fieldName, "Array", c.metaFlags))
        return;
    int32_t count = r.CurrentArraySize();
    // This count marks a node that is not an array: it is logged and the field keeps its array.
    // Any other negative count is clamped to 0 and gives an empty array. All these paths reach
    // EndField, since BeginField has succeeded.
    if (count == -2)
        LogFormatted(kLogError, 0, "Unexpected node type.");
    else
    {
        EnsureArray(slot, c, std::max(count, 0));
        const char* typeName = NestedTypeName(c.elementClassName);
        for (int32_t i = 0; i < count && slot.array != nullptr; ++i)
        {
            ScriptTransferTarget element;
            // An element object that cannot be made is skipped before BeginArrayElement, so begin
            // and end calls stay paired. Later elements still match their text, because each is
            // selected by its index.
            if (!ElementTarget(c, slot.array, i, true, element))
                continue;
            r.BeginArrayElement(i, typeName);
            RunSubCommands(first, c.subCommandCount, run.transfer, element);
            r.EndArrayElement();
        }
    }
    r.EndField();
}

void ReadArrayHeader(const SerializationCommand& c, ScriptTransferRun& run)
{
    ScriptArrayAccessor accessor{c, run.target.FieldAddress(c.offset)};
    if (accessor.field == nullptr)
    {
        // The element command is what normally steps over its sub-commands, and it does not run
        // here, so the header must do it. Only arrays of nested elements have such commands
        // following.
        run.current += c.elementKind == kCommandArrayOfNested ? c.subCommandCount : 0;
        return;
    }
    ScriptArraySlot slot = accessor.GetSlot();
    // The slot lives on this stack frame, so the pointer is cleared as soon as the element command
    // returns.
    run.slot = &slot;
    c.elementExecute(c, run);
    run.slot = nullptr;
    // A count of -1 means there is no array, either because the field had none and the text gave
    // none, or because the allocation failed. The field is then left alone.
    if (slot.count != -1)
        accessor.SetSlot(slot);
}

void ReadNestedObject(const SerializationCommand& c, ScriptTransferRun& run)
{
    JSONReadTransfer& r = Reader(run);
    const SerializationCommand* first = run.current;
    // Moved past the nested commands before the early returns below; otherwise a field missing
    // from the text would have its members run against the enclosing target.
    run.current += c.subCommandCount;
    // Made before the text is looked at: a null field is never null after.
    ScriptTransferTarget nested;
    if (!ResolveNestedTarget(c, run.target, nested, true))
        return;
    if (!r.BeginField(c.fieldName, NestedTypeName(c.typeName), c.metaFlags))
        return;
    RunSubCommands(first, c.subCommandCount, run.transfer, nested);
    r.EndField();
}

// The same callback command can appear for either direction; on reading, just those flagged for
// after deserialization are invoked. It runs at its place in the list, so only the fields of
// earlier commands have been read by then.
void ReadCallback(const SerializationCommand& c, ScriptTransferRun& run)
{
    if (c.isAfterDeserialize)
        InvokeCallback(c, run.target);
}

// ---------------------------------------------------------------------------
// Write commands (key 8)

JSONWriteTransfer& Writer(ScriptTransferRun& run)
{
    // The cast relies on these commands being registered only under the JSON write key, the
    // counterpart of Reader.
    return *static_cast<JSONWriteTransfer*>(run.transfer);
}

void WritePrimitive(const SerializationCommand& c, ScriptTransferRun& run)
{
    void* p = run.target.FieldAddress(c.offset);
    if (p == nullptr)
        return;
    WithPrimitiveType(c.primitiveCode, [&](auto* type) {
        typedef std::remove_pointer_t<decltype(type)> T;
        T v;
        std::memcpy(&v, p, sizeof v);
        Writer(run).Transfer(v, c.fieldName, c.metaFlags);
    });
}

// A null string and an empty one both produce empty text, so the difference between them is not
// kept in the output.
CoreString TextOf(ScriptingObjectPtr s)
{
    return s != nullptr ? ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(s)) : CoreString();
}

void WriteString(const SerializationCommand& c, ScriptTransferRun& run)
{
    void* p = run.target.FieldAddress(c.offset);
    if (p == nullptr)
        return;
    Writer(run).Transfer(TextOf(LoadRef(p)), c.fieldName, c.metaFlags);
}

void WriteValueClass(const SerializationCommand& c, ScriptTransferRun& run)
{
    void* p = run.target.FieldAddress(c.offset);
    if (p == nullptr)
        return;
    WithValueClassType(c.valueClassIndex, [&](auto* type) {
        typedef std::remove_pointer_t<decltype(type)> N;
        // A null wrapper writes a default value and the field itself stays null. This differs from
        // WriteNestedObject, which creates the missing object and stores it.
        if constexpr (kIsWrapped<N>)
            Writer(run).Transfer(MarshalValueToNative<N>(LoadRef(p)), c.fieldName, c.metaFlags);
        else
        {
            N native;
            std::memcpy(static_cast<void*>(&native), p, sizeof native);
            Writer(run).Transfer(native, c.fieldName, c.metaFlags);
        }
    });
}

void WriteReference(const SerializationCommand& c, ScriptTransferRun& run)
{
    void* p = run.target.FieldAddress(c.offset);
    if (p == nullptr)
        return;
    JSONObjectReference ref;
    // Only the id is written, not the object's contents; ReadReference turns it back into an
    // object through ResolveReference.
    ref.instanceID = InstanceIDOf(LoadRef(p));
    Writer(run).Transfer(ref, c.fieldName, c.metaFlags);
}

void WritePrimitiveArray(const SerializationCommand& c, ScriptTransferRun& run)
{
    ScriptArraySlot& slot = *run.slot;
    WithPrimitiveType(c.primitiveCode, [&](auto* type) {
        typedef std::remove_pointer_t<decltype(type)> T;
        // Sized from the slot, with a negative count taken as 0. For an empty array the copy is
        // skipped, so a null `slot.array` is not touched, and an empty list is still written.
        dynamic_array<T> values(size_t(std::max(slot.count, 0)), kMemTempAlloc);
        if (!values.empty())
            std::memcpy(values.data(), ElementAddress(slot.array, 0, c.elementSize), values.size() * sizeof(T));
        Writer(run).TransferArray(values, c.fieldName, c.metaFlags);
    });
}

void WriteStringArray(const SerializationCommand& c, ScriptTransferRun& run)
{
    ScriptArraySlot& slot = *run.slot;
    std::vector<CoreString> texts;
    for (int32_t i = 0; i < slot.count; ++i)
        texts.push_back(TextOf(ScriptingArrayGetElement(slot.array, i)));
    Writer(run).TransferArray(texts, c.fieldName, c.metaFlags);
}

void WriteValueClassArray(const SerializationCommand& c, ScriptTransferRun& run)
{
    ScriptArraySlot& slot = *run.slot;
    WithValueClassType(c.valueClassIndex, [&](auto* type) {
        typedef std::remove_pointer_t<decltype(type)> N;
        std::vector<N> values;
        for (int32_t i = 0; i < slot.count; ++i)
        {
            if constexpr (kIsWrapped<N>)
                values.push_back(MarshalValueToNative<N>(ScriptingArrayGetElement(slot.array, i)));
            else
            {
                N native;
                // Elements are taken one at a time by the managed stride, so this does not depend
                // on that stride being equal to the native size as the block copy in
                // ReadValueClassArray does.
                std::memcpy(static_cast<void*>(&native), ElementAddress(slot.array, i, c.elementSize), sizeof native);
                values.push_back(native);
            }
        }
        Writer(run).TransferArray(values, c.fieldName, c.metaFlags);
    });
}

void WriteReferenceArray(const SerializationCommand& c, ScriptTransferRun& run)
{
    ScriptArraySlot& slot = *run.slot;
    dynamic_array<JSONObjectReference> ids(kMemTempAlloc);
    // Each element adds one id, with 0 for null, so the positions in the output match those in the
    // array.
    for (int32_t i = 0; i < slot.count; ++i)
        ids.push_back(JSONObjectReference{InstanceIDOf(ScriptingArrayGetElement(slot.array, i))});
    Writer(run).TransferArray(ids, c.fieldName, c.metaFlags);
}

void WriteNestedArray(const SerializationCommand& c, ScriptTransferRun& run)
{
    JSONWriteTransfer& w = Writer(run);
    ScriptArraySlot& slot = *run.slot;
    const SerializationCommand* first = run.current;
    // Moved before the early return, as in ReadNestedArray, so the outer loop continues after the
    // element commands whether or not the field is written.
    run.current += c.subCommandCount;
    if (!w.BeginArrayField(c.fieldName, c.metaFlags))
        return;
    for (int32_t i = 0; i < slot.count; ++i)
    {
        // A null class element is made first, as in the binary backends, so
        // it writes a default object (an empty one when it cannot be made).
        ScriptTransferTarget element;
        // The object made for a null element is also stored in the live array, so writing can
        // change the object being written.
        bool present = ElementTarget(c, slot.array, i, true, element);
        if (!w.BeginField("data", 0))
            continue;
        // The element is opened and closed even when no target exists, which keeps the number of
        // written elements equal to the array's count.
        if (present)
            RunSubCommands(first, c.subCommandCount, run.transfer, element);
        w.EndField();
    }
    w.EndField();
}

void WriteArrayHeader(const SerializationCommand& c, ScriptTransferRun& run)
{
    ScriptArrayAccessor accessor{c, run.target.FieldAddress(c.offset)};
    if (accessor.field == nullptr)
    {
        run.current += c.elementKind == kCommandArrayOfNested ? c.subCommandCount : 0;
        return;
    }
    ScriptArraySlot slot = accessor.GetSlot();
    // A missing array is written as an empty one. Only the local slot changes and there is no
    // SetSlot here, so the field itself stays null.
    if (slot.count == -1)
        slot.count = 0;
    run.slot = &slot;
    c.elementExecute(c, run);
    run.slot = nullptr;
}

void WriteNestedObject(const SerializationCommand& c, ScriptTransferRun& run)
{
    JSONWriteTransfer& w = Writer(run);
    const SerializationCommand* first = run.current;
    run.current += c.subCommandCount;
    // Got or made: a null field writes a default object.
    ScriptTransferTarget nested;
    bool present = ResolveNestedTarget(c, run.target, nested, true);
    if (!w.BeginField(c.fieldName, c.metaFlags))
        return;
    // When the object could not be made the field is still opened and closed, so the output holds
    // an empty object under its name.
    if (present)
        RunSubCommands(first, c.subCommandCount, run.transfer, nested);
    w.EndField();
}

void WriteCallback(const SerializationCommand& c, ScriptTransferRun& run)
{
    if (c.isBeforeSerialize)
        InvokeCallback(c, run.target);
}

// ---------------------------------------------------------------------------
// Tables, providers and entry points

ScriptFieldBackendTable MakeReadTable()
{
    // Zero-initialised, so a kind without a command stays null. `single` handles one value,
    // `element` handles a whole array's contents from within the array header command, and nested
    // objects have an entry of their own.
    ScriptFieldBackendTable t{};
    t.single[kCommandPrimitive] = &ReadPrimitive;
    t.single[kCommandString] = &ReadString;
    t.single[kCommandValueClass] = &ReadValueClass;
    t.single[kCommandReference] = &ReadReference;
    t.element[kCommandPrimitive] = &ReadPrimitiveArray;
    t.element[kCommandString] = &ReadStringArray;
    t.element[kCommandValueClass] = &ReadValueClassArray;
    t.element[kCommandReference] = &ReadReferenceArray;
    t.element[kCommandArrayOfNested] = &ReadNestedArray;
    t.nestedObject = &ReadNestedObject;
    t.array = &ReadArrayHeader;
    t.callback = &ReadCallback;
    return t;
}

ScriptFieldBackendTable MakeWriteTable()
{
    // Must fill the same entries as MakeReadTable, so that each kind of field that can be written
    // can also be read back.
    ScriptFieldBackendTable t{};
    t.single[kCommandPrimitive] = &WritePrimitive;
    t.single[kCommandString] = &WriteString;
    t.single[kCommandValueClass] = &WriteValueClass;
    t.single[kCommandReference] = &WriteReference;
    t.element[kCommandPrimitive] = &WritePrimitiveArray;
    t.element[kCommandString] = &WriteStringArray;
    t.element[kCommandValueClass] = &WriteValueClassArray;
    t.element[kCommandReference] = &WriteReferenceArray;
    t.element[kCommandArrayOfNested] = &WriteNestedArray;
    t.nestedObject = &WriteNestedObject;
    t.array = &WriteArrayHeader;
    t.callback = &WriteCallback;
    return t;
}

// The tables are registered by address, so they need static storage that lasts as long as the
// registration.
const ScriptFieldBackendTable kReadTable = MakeReadTable();
const ScriptFieldBackendTable kWriteTable = MakeWriteTable();
bool g_Initialized = false;

void ProvideList(ScriptingClassPtr klass, SerializationCommandCache& cache, uint8_t& warned, uint16_t key)
{
    SerializationCommandList list;
    // The warning state goes in and comes back out, so a depth warning given while building one
    // list is known when the next list for the class is built.
    list.depthWarningIssued = warned;
    BuildSerializationCommandList(klass, key, list);
    warned |= list.depthWarningIssued;
    AddSerializationCommandCacheEntry(cache, key, list);
}
// A provider receives no key, so each backend needs its own function to supply one.
void ProvideJSONRead(ScriptingClassPtr klass, SerializationCommandCache& cache, uint8_t& warned)
{
    ProvideList(klass, cache, warned, kBackendJSONRead);
}
void ProvideJSONWrite(ScriptingClassPtr klass, SerializationCommandCache& cache, uint8_t& warned)
{
    ProvideList(klass, cache, warned, kBackendJSONWrite);
}

template <class TF>
void RunOnObject(TF& transfer, uint16_t key, ScriptingObjectPtr object, ScriptingClassPtr klass,
                 MonoScriptCache* cache)
{
    // Before initialization the backend tables are not registered, so the call returns silently
    // and leaves the object and the transfer untouched.
    if (object == nullptr || klass == nullptr || !g_Initialized)
        return;
    uint8_t warned = 0;
    const SerializationCommandList* list = GetSerializationCommands(cache, key, warned);
    // Declared outside the block because `list` may point at it until execution ends. It serves
    // calls for which the cache yields no list, and is rebuilt on each such call.
    SerializationCommandList temporary;
    if (list == nullptr)
    {
        temporary.depthWarningIssued = warned;
        BuildSerializationCommandList(klass, key, temporary);
        list = &temporary;
    }
    ScriptTransferTarget target;
    // The root is a whole object, so it has no inline offset; -1 is the same marker
    // ResolveNestedTarget uses for class fields.
    target.isObject = 1;
    target.base = object;
    target.klass = klass;
    target.inlineOffset = -1;
    ExecuteSerializationCommands(*list, &transfer, target);
}

void InitializeCallback()
{
    InitializeJSONSerializeModule();
}
void CleanupCallback()
{
    CleanupJSONSerializeModule();
}
} // namespace

void BuildJSONReadCommands(ScriptingClassPtr klass, SerializationCommandList& list, int depth, bool onlyReferences)
{
    // The key is the backend number with the references-only bit added when asked for. The cast is
    // needed because combining the two with `|` gives a wider integer.
    BuildSerializationCommandList(klass, uint16_t(kBackendJSONRead | (onlyReferences ? kBackendReferencesOnly : 0)),
                                  depth, list);
}

void BuildJSONWriteCommands(ScriptingClassPtr klass, SerializationCommandList& list, int depth, bool onlyReferences)
{
    BuildSerializationCommandList(klass, uint16_t(kBackendJSONWrite | (onlyReferences ? kBackendReferencesOnly : 0)),
                                  depth, list);
}

void ReadScriptObjectFromJSON(JSONReadTransfer& reader, ScriptingObjectPtr object, ScriptingClassPtr klass,
                              MonoScriptCache* cache)
{
    RunOnObject(reader, kBackendJSONRead, object, klass, cache);
}

void WriteScriptObjectToJSON(JSONWriteTransfer& writer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                             MonoScriptCache* cache)
{
    RunOnObject(writer, kBackendJSONWrite, object, klass, cache);
}

ScriptingObjectPtr JsonUtilityReadNewObject(char* text, ScriptingClassPtr klass, CoreString& error,
                                            uint32_t backendFlags)
{
    // The reader comes first, so text it rejects returns null without running any constructor of
    // `klass`; `error` is handed to the reader's creation for that case.
    JSONReadTransfer* reader = CreateJSONReaderForObject(text, error, backendFlags);
    if (reader == nullptr)
        return nullptr;
    // Null when the object cannot be made; the read is then skipped but the reader is still
    // destroyed. Fields the text does not mention keep what the constructor gave them.
    ScriptingObjectPtr object = NewDefaultObject(klass);
    if (object != nullptr)
        ReadScriptObjectFromJSON(*reader, object, klass, nullptr);
    DestroyJSONReader(reader);
    return object;
}

// Declared by the JsonUtility binding of the scripting module.
using JsonUtilityReader = ScriptingObjectPtr (*)(char*, ScriptingClassPtr, CoreString&, uint32_t);
void SetJsonUtilityReader(JsonUtilityReader reader);

void InitializeJSONSerializeModule()
{
    // Repeated calls do nothing, which keeps the providers from being registered twice.
    if (g_Initialized)
        return;
    // The tables go in before the providers and the reader hook, and the flag is set last, so
    // RunOnObject stays inactive until everything is in place.
    SetScriptFieldBackendTable(kBackendJSONRead, &kReadTable);
    SetScriptFieldBackendTable(kBackendJSONWrite, &kWriteTable);
    RegisterSerializationCommandProvider(&ProvideJSONRead);
    RegisterSerializationCommandProvider(&ProvideJSONWrite);
    SetJsonUtilityReader(&JsonUtilityReadNewObject);
    g_Initialized = true;
}

void CleanupJSONSerializeModule()
{
    if (!g_Initialized)
        return;
    // The reader hook goes first, then the providers, then the tables, so both tables remain set
    // for as long as either provider is registered. The flag is cleared last, which allows a later
    // initialization.
    SetJsonUtilityReader(nullptr);
    UnregisterSerializationCommandProvider(&ProvideJSONRead);
    UnregisterSerializationCommandProvider(&ProvideJSONWrite);
    SetScriptFieldBackendTable(kBackendJSONRead, nullptr);
    SetScriptFieldBackendTable(kBackendJSONWrite, nullptr);
    g_Initialized = false;
}

bool IsJSONSerializeModuleInitialized()
{
    return g_Initialized;
}

void RegisterJSONSerializeModuleCallbacks()
{
    // This only registers the two hooks; the tables and providers are set up when the registry
    // runs its initialize callbacks.
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    registry.initializeModule.Register(&InitializeCallback);
    registry.cleanupModule.Register(&CleanupCallback);
}
