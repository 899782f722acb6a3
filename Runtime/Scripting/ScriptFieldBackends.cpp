// The script-field commands of the six binary backends: primitive values,
// strings, engine value classes, references, nested objects, arrays and
// lists of each, and the serialization callbacks; and the entry points of
// the script component's transfers.
//
// Each command is one template over the transfer type; `if constexpr`
// picks the backend's behaviour, so a list's functions are those of its
// backend only.
//
// Sections: helpers / engine value class shapes / single values / arrays /
// headers and callbacks / tables and entry points.

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptReferenceFixups.h"
#include "Runtime/Scripting/ScriptMethodCache.h"
#include "Runtime/Scripting/ScriptFieldGUIStyle.h"
#include "Runtime/Scripting/ScriptFieldsInternal.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
// ---------------------------------------------------------------------------
// Helpers

template <class TF> constexpr bool kIsWrite = std::is_same_v<TF, StreamWriteTransfer>;
// Data in the other byte order. It shares the stream-read branches and adds a reversal after each
// raw read.
template <class TF> constexpr bool kIsSwapped = std::is_same_v<TF, SwappedStreamReadTransfer>;
template <class TF> constexpr bool kIsStreamRead = std::is_same_v<TF, StreamReadTransfer> || kIsSwapped<TF>;
template <class TF> constexpr bool kIsConverting = std::is_same_v<TF, ConvertingReadTransfer>;
template <class TF> constexpr bool kIsTypeTree = std::is_same_v<TF, TypeTreeBuildTransfer>;
template <class TF> constexpr bool kIsRemap = std::is_same_v<TF, RemapReferencesTransfer>;
// The backends that fill fields from stored data. Remapping is not one of them, though it may
// write back too, so the array header and the callbacks treat it apart.
template <class TF> constexpr bool kIsRead = kIsStreamRead<TF> || kIsConverting<TF>;

// Passed to BeginField where a node should match by field name whatever its stored type name is,
// as "PPtr<$>" has to match the "PPtr<$...>" of a particular class.
constexpr int kAnyType = ConvertingReadTransfer::kAnyStoredTypeName;
// Node meta flags of the engine value classes and the reference members.
constexpr uint32_t kVectorNodeMeta = 0x200000;
constexpr uint32_t kMemberMeta = 1;
constexpr uint32_t kBitsMeta = 0x400001;
// A count with elements of no stored size cannot be checked against the
// data; it is bounded instead.
constexpr int32_t kMaxCountOfEmptyElements = 1 << 16;

// Copies the pointer's bytes out, so the address may lie in an object, an array or a raw byte
// buffer. It must not be null.
ScriptingObjectPtr LoadRef(const void* p)
{
    ScriptingObjectPtr o;
    std::memcpy(&o, p, sizeof o);
    return o;
}
// Copies the pointer value itself, not what it points at; a null object clears the field.
void StoreRef(void* p, const void* o)
{
    std::memcpy(p, &o, sizeof o);
}

// 01 02 03 04 becomes 04 03 02 01. Applying it twice restores the value, which the packed colour's
// converting read relies on.
void Reverse(void* p, size_t n)
{
    uint8_t* b = static_cast<uint8_t*>(p);
    std::reverse(b, b + n);
}

void* ElementAddress(ScriptingArrayPtr array, int32_t index, uint32_t size)
{
    return ScriptingArrayElementAddress(array, index, int32_t(size));
}

// The slot's array gets a new one of the element class unless it already
// holds `count` elements.
void EnsureArray(ScriptArraySlot& slot, const SerializationCommand& c, int32_t count)
{
    // An array of the right length is filled in place, so other holders of it see the new elements
    // and element objects can be reused. For a list the count is its size: with capacity 8 and
    // size 3, a read of three elements keeps the longer array.
    if (slot.array != nullptr && slot.count == count)
        return;
    slot.array = ScriptingArrayNew(c.elementClass, c.elementSize, count);
    // -1 marks a slot without an array, which the array header takes to mean that there is nothing
    // to store back.
    slot.count = slot.array != nullptr ? count : -1;
}

// A constructor's exception is logged and goes no further. The result may be null, so callers have
// to test it before storing or filling the object.
ScriptingObjectPtr NewDefaultObject(ScriptingClassPtr klass)
{
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr o = ScriptingObjectNewAndConstruct(klass, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0);
    return o;
}

// A stream count: negative, or more elements than the bytes left can hold,
// is a corrupt stream (reported once) and reads as 0.
template <class TF> int32_t ReadCount(TF& t, uint32_t minElementBytes, const char* fieldName)
{
    int32_t count = 0;
    t.ReadDirect(&count, 4);
    // The count arrives raw in the stream's byte order and must be put right before the range
    // tests below mean anything.
    if constexpr (kIsSwapped<TF>)
        Reverse(&count, 4);
    CachedReader& reader = t.GetCachedReader();
    // Taken after the count was consumed, so its own four bytes are not mistaken for element data.
    uint64_t left = reader.RemainingBytes();
    // The product is formed in 64 bits, as 0x40000000 elements of 4 bytes would wrap to 0 in 32.
    // With 100 bytes left and 12-byte references, a count of 8 (96 bytes) passes and 9 (108 bytes)
    // is refused.
    bool bad = count < 0 || (minElementBytes == 0 ? count > kMaxCountOfEmptyElements
                                                  : uint64_t(count) * minElementBytes > left);
    if (bad)
    {
        // A reader already past its end stays quiet here, so one damaged stream does not log a
        // line for each later count.
        if (!reader.IsOutOfBounds())
            LogErrorF("Script field '%s' holds %d elements, more than the %llu bytes left of its data", fieldName,
                      count, static_cast<unsigned long long>(left));
        reader.ReportCorrupted();
        // Callers size their buffers from this result, so a refused count leads to an empty array
        // or string.
        return 0;
    }
    return count;
}

// Fixed sizes take the cached reader's and writer's inline paths.
template <class T, class TF> void ReadFixed(TF& t, void* p)
{
    // Read through a local of the exact type and copied out, so the destination needs no
    // alignment.
    T v;
    t.GetCachedReader().Read(v);
    if constexpr (kIsSwapped<TF>)
        Reverse(&v, sizeof v);
    std::memcpy(p, &v, sizeof v);
}
// The reversal treats the bytes as a single scalar. A value of several members must go through
// SwapShape instead, or the members would change places.
template <class TF> void ReadValueBytes(TF& t, void* p, uint32_t size)
{
    switch (size)
    {
    case 1: ReadFixed<uint8_t>(t, p); break;
    case 2: ReadFixed<uint16_t>(t, p); break;
    case 4: ReadFixed<uint32_t>(t, p); break;
    case 8: ReadFixed<uint64_t>(t, p); break;
    default:
        t.ReadDirect(p, size);
        if constexpr (kIsSwapped<TF>)
            Reverse(p, size);
    }
}
template <class T> void WriteFixed(StreamWriteTransfer& t, const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    t.GetCachedWriter().Write(v);
}
// Writes the bytes in memory order; no swapped writer is among the backends, so there is no
// reversal to match the read.
void WriteValueBytes(StreamWriteTransfer& t, const void* p, uint32_t size)
{
    switch (size)
    {
    case 1: WriteFixed<uint8_t>(t, p); break;
    case 2: WriteFixed<uint16_t>(t, p); break;
    case 4: WriteFixed<uint32_t>(t, p); break;
    case 8: WriteFixed<uint64_t>(t, p); break;
    default: t.WriteDirect(p, size);
    }
}

// Stored as a four-byte length in bytes, the text without a terminator, then padding: "abc" takes
// 4 + 3 + 1 = 8 bytes. ReadString, ElementString and DescribeString depend on this layout.
void WriteString(StreamWriteTransfer& t, ScriptingStringPtr s)
{
    CoreString text = ScriptingStringToUTF8(s);
    int32_t n = int32_t(text.size());
    t.WriteValue(n);
    t.WriteDirect(text.c_str(), text.size());
    t.Align();
}

// The stored text up to its first zero byte as a new managed string.
template <class TF> ScriptingStringPtr ReadString(TF& t, const char* fieldName)
{
    int32_t n = ReadCount(t, 1, fieldName);
    std::string text(size_t(n), '\0');
    if (n > 0)
        t.ReadDirect(&text[0], size_t(n));
    t.Align();
    // Five stored bytes "ab", zero, "cd" give the string "ab". The full length was consumed
    // before, so the stream stays in step even though the tail is dropped.
    return ScriptingStringNewLength(text.data(), strnlen(text.data(), text.size()));
}

// Takes twelve bytes: a four-byte file id and an eight-byte path id. Without remapping the
// instance id itself travels in the file id with path id 0, and InstanceIDFromStored takes it back
// from there.
void WriteReference(StreamWriteTransfer& t, int32_t instanceID)
{
    int32_t fileID = instanceID;
    int64_t pathID = 0;
    if (t.NeedsInstanceIDRemapping())
    {
        // Cleared before the resolver is asked, so without a resolver the null reference (0, 0) is
        // stored and not a raw instance id, which would mean nothing to a later reader.
        fileID = 0;
        if (SerializedReferenceResolver* resolver = GetSerializedReferenceResolver())
            resolver->InstanceIDToLocal(instanceID, fileID, pathID);
    }
    t.WriteValue(fileID);
    t.WriteValue(pathID);
}

// The inverse of WriteReference. Both test the transfer's remapping flag, so a stream must be read
// with the same setting it was written with. Without a resolver the result is 0, the null
// reference.
int32_t InstanceIDFromStored(const TransferBase& t, int32_t fileID, int64_t pathID)
{
    if (!t.NeedsInstanceIDRemapping())
        return fileID;
    SerializedReferenceResolver* resolver = GetSerializedReferenceResolver();
    return resolver != nullptr ? resolver->LocalToInstanceID(fileID, pathID) : 0;
}

template <class TF> int32_t ReadReference(TF& t)
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    // The two ids are read as separate scalars, so the swapped read reverses each within its own
    // bytes.
    ReadValueBytes(t, &fileID, 4);
    ReadValueBytes(t, &pathID, 8);
    return InstanceIDFromStored(t, fileID, pathID);
}

// Reads "m_FileID" and "m_PathID" of the open reference node.
int32_t ConvertReference(ConvertingReadTransfer& t)
{
    // The zeros stand for a member that the stored node lacks.
    int32_t fileID = 0;
    int64_t pathID = 0;
    t.Transfer(fileID, "m_FileID");
    t.Transfer(pathID, "m_PathID");
    return InstanceIDFromStored(t, fileID, pathID);
}

// The object of the id when its class is the field's or derives from it.
ScriptingObjectPtr ResolveReference(int32_t instanceID, ScriptingClassPtr klass, uint32_t flags)
{
    ScriptingObjectPtr o = GetScriptingObjectForInstanceID(instanceID, flags & kTransferThreadSafeLookup);
    // An object of an unrelated class must not reach the field, because managed code would use its
    // memory as the declared type. A null class skips the test.
    if (o != nullptr && klass != nullptr && !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(o), klass))
        return nullptr;
    return o;
}

// Stores the object of a read reference at `address` (a field or an array
// element). A read from a serialized file is part of the persistent
// manager's read, which never starts another: the object is produced without
// reading, as engine pointer fields do, and is read and woken in its turn. A
// script component produced so has no instance until its own read, which
// then fills the field.
void StoreReadReference(void* address, int32_t instanceID, ScriptingClassPtr klass, uint32_t flags)
{
    // Outside a serialized file the object can be looked up at once. Id 0 comes this way too,
    // since there is nothing to load for it.
    if ((flags & kReadWriteFromSerializedFile) == 0 || instanceID == 0)
    {
        StoreRef(address, ResolveReference(instanceID, klass, flags));
        return;
    }
    Object* object = ResolveLoadedReference(instanceID, true);
    ScriptingObjectPtr o = ScriptingWrapperFor(object);
    // Singles out a script component that exists but has neither a wrapper nor read data yet.
    // Other objects without a wrapper fall through and are stored as null.
    if (o == nullptr && object != nullptr && object->Is(TypeOf<MonoBehaviour>()) &&
        !static_cast<MonoBehaviour*>(object)->HasReadData())
    {
        // The field is cleared first, so it does not show its old object while it waits. The
        // pending entry keeps the raw address, the reader's id and the class; the memory at that
        // address therefore has to outlast this call.
        StoreRef(address, nullptr);
        AddPendingScriptReference(instanceID, GetScriptFieldReaderID(), address, klass);
        return;
    }
    // The same class test as in ResolveReference, which this path does not go through.
    if (o != nullptr && klass != nullptr && !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(o), klass))
        o = nullptr;
    StoreRef(address, o);
}

// A class named Transform gives "PPtr<$Transform>".
std::string ReferenceTypeName(const char* className)
{
    return std::string("PPtr<$") + className + ">";
}

// Describes the pair that WriteReference stores, 4 + 8 bytes in that order. The two must change
// together, or the tree no longer matches the data.
void DescribeReference(TypeTreeBuildTransfer& t, const char* name, const char* typeName, const void* address,
                       uint32_t meta)
{
    t.BeginField(name, typeName, address, meta);
    t.BeginField("m_FileID", "int", nullptr, kMemberMeta);
    t.SetCurrentByteSize(4);
    t.EndField();
    t.BeginField("m_PathID", "SInt64", nullptr, kMemberMeta);
    t.SetCurrentByteSize(8);
    t.EndField();
    t.EndField();
}

void DescribeString(TypeTreeBuildTransfer& t, const char* name, const void* address, uint32_t meta)
{
    std::string text;
    t.BeginField(name, "string", address, meta);
    // The children mirror WriteString: a counted array of one-byte characters, then the padding.
    // Align comes before the outer EndField, so it belongs to the string's own node.
    t.BeginArray("Array", "Array", nullptr, kHideInEditorMask);
    t.BeginField("data", "char", nullptr, 0);
    t.SetCurrentByteSize(1);
    t.EndField();
    t.EndArray();
    t.Align();
    t.EndField();
}

// ---------------------------------------------------------------------------
// Engine value class shapes. The plain classes' managed bytes are their
// members in order (all four-byte scalars), so streams move them as blocks.

struct Shape;
// One member of a plain value class, either a four-byte leaf or a nested shape. The swap and both
// descriptions step through these entries and not through the C++ types.
struct ShapeMember
{
    const char* name;
    const char* typeName; // "float" or "unsigned int" for leaves
    // Counted from the start of the enclosing shape, so nested offsets add up: the extent's "y" in
    // a bounds value lies at 12 + 4 = 16.
    uint32_t offset;
    uint32_t meta;
    const Shape* nested;  // a composite member
    bool keepBytes;       // the packed colour: its bytes keep their order in either byte order
};
// The single description from which a plain class gets its block size, byte swapping, type tree
// and converting read. The member count and size are entered by hand and have to agree with the
// member table and the managed layout.
struct Shape
{
    const char* typeName;
    int version; // 0: none
    uint32_t nodeMeta;
    const ShapeMember* members;
    int count;
    // Bytes of one value, used also as the distance between elements in an array.
    uint32_t size;
};

const ShapeMember kVector3Members[] = {{"x", "float", 0, 0, nullptr, false},
                                       {"y", "float", 4, 0, nullptr, false},
                                       {"z", "float", 8, 0, nullptr, false}};
const ShapeMember kVector2Members[] = {{"x", "float", 0, 0, nullptr, false}, {"y", "float", 4, 0, nullptr, false}};
const ShapeMember kVector4Members[] = {{"x", "float", 0, 0, nullptr, false},
                                       {"y", "float", 4, 0, nullptr, false},
                                       {"z", "float", 8, 0, nullptr, false},
                                       {"w", "float", 12, 0, nullptr, false}};
const ShapeMember kRectMembers[] = {{"x", "float", 0, 0, nullptr, false},
                                    {"y", "float", 4, 0, nullptr, false},
                                    {"width", "float", 8, 0, nullptr, false},
                                    {"height", "float", 12, 0, nullptr, false}};
// Column by column, as the engine's matrix transfers: "eRC" is float R + 4C.
#define ZZ_M(r, c) {"e" #r #c, "float", uint32_t((r + 4 * c) * 4), 0, nullptr, false}
// "e12", row 1 and column 2, is float 1 + 4 * 2 = 9 and lies at byte 36. The last entry, "e33",
// starts at byte 60 and ends at the shape's size of 64.
const ShapeMember kMatrixMembers[] = {ZZ_M(0, 0), ZZ_M(1, 0), ZZ_M(2, 0), ZZ_M(3, 0), ZZ_M(0, 1), ZZ_M(1, 1),
                                      ZZ_M(2, 1), ZZ_M(3, 1), ZZ_M(0, 2), ZZ_M(1, 2), ZZ_M(2, 2), ZZ_M(3, 2),
                                      ZZ_M(0, 3), ZZ_M(1, 3), ZZ_M(2, 3), ZZ_M(3, 3)};
#undef ZZ_M
const ShapeMember kColorMembers[] = {{"r", "float", 0, kMemberMeta, nullptr, false},
                                     {"g", "float", 4, kMemberMeta, nullptr, false},
                                     {"b", "float", 8, kMemberMeta, nullptr, false},
                                     {"a", "float", 12, kMemberMeta, nullptr, false}};
const ShapeMember kColor32Members[] = {{"rgba", "unsigned int", 0, kMemberMeta, nullptr, true}};
const ShapeMember kBitFieldMembers[] = {{"m_Bits", "unsigned int", 0, kBitsMeta, nullptr, false}};

// Has a name of its own because the bounds members point at it; the table below holds a copy.
const Shape kVector3Shape = {"Vector3f", 0, kVectorNodeMeta, kVector3Members, 3, 12};
const ShapeMember kBoundsMembers[] = {{"m_Center", "Vector3f", 0, kVectorNodeMeta, &kVector3Shape, false},
                                      {"m_Extent", "Vector3f", 12, kVectorNodeMeta, &kVector3Shape, false}};

// Indexed by ScriptValueClass (the plain ones).
const Shape kPlainShapes[] = {
    kVector3Shape,
    {"Vector2f", 0, kVectorNodeMeta, kVector2Members, 2, 8},
    {"Vector4f", 0, kVectorNodeMeta, kVector4Members, 4, 16},
    {"Rectf", 2, 0, kRectMembers, 4, 16},
    {"Quaternionf", 0, kVectorNodeMeta, kVector4Members, 4, 16},
    {"Matrix4x4f", 0, 0, kMatrixMembers, 16, 64},
    {"AABB", 0, 0, kBoundsMembers, 2, 24},
    {"ColorRGBA", 0, kVectorNodeMeta, kColorMembers, 4, 16},
    {"ColorRGBA", 2, 0, kColor32Members, 1, 4},
    {"BitField", 2, 0, kBitFieldMembers, 1, 4},
};
// Bounds the index in the name and size queries. The transfer commands index the table directly,
// so they must send the wrapped classes elsewhere first.
constexpr int kPlainShapeCount = int(sizeof(kPlainShapes) / sizeof(kPlainShapes[0]));

// Reverses each four-byte leaf of one value (the packed colour excepted).
void SwapShape(const Shape& s, uint8_t* data)
{
    // Works leaf by leaf because reversing a whole block would also reverse the order of its
    // members. A bounds value is swapped as two vectors of three floats, six separate reversals.
    for (int i = 0; i < s.count; ++i)
    {
        const ShapeMember& m = s.members[i];
        if (m.nested != nullptr)
            SwapShape(*m.nested, data + m.offset);
        else if (!m.keepBytes)
            Reverse(data + m.offset, 4);
    }
}

void DescribeShapeMembers(TypeTreeBuildTransfer& t, const Shape& s)
{
    // The node must already be open, since the version is recorded on it. Shapes with version 0
    // leave the node without one.
    if (s.version != 0)
        t.SetVersion(s.version);
    for (int i = 0; i < s.count; ++i)
    {
        const ShapeMember& m = s.members[i];
        // A nested member's node takes the flags of its own shape in addition to those of the
        // member entry. Leaves take the entry's flags alone.
        t.BeginField(m.name, m.typeName, nullptr, m.meta | (m.nested != nullptr ? m.nested->nodeMeta : 0));
        if (m.nested != nullptr)
            DescribeShapeMembers(t, *m.nested);
        else
            t.SetCurrentByteSize(4);
        t.EndField();
    }
}

// Opens the node that DescribeShapeMembers expects. Nested members go straight to that function,
// because their node is opened by the enclosing shape.
void DescribeShape(TypeTreeBuildTransfer& t, const Shape& s, const char* name, const void* address, uint32_t meta)
{
    t.BeginField(name, s.typeName, address, meta | s.nodeMeta);
    DescribeShapeMembers(t, s);
    t.EndField();
}

// The members of the open node by name; each absent one keeps its value.
void ConvertShapeMembers(ConvertingReadTransfer& t, const Shape& s, uint8_t* data)
{
    if (s.version != 0)
        t.SetVersion(s.version);
    for (int i = 0; i < s.count; ++i)
    {
        const ShapeMember& m = s.members[i];
        uint8_t* p = data + m.offset;
        if (m.nested != nullptr)
        {
            // A nested node that is absent is left closed, and the bytes under it keep what they
            // held.
            if (t.BeginField(m.name, m.typeName, nullptr, kAnyType) != 0)
            {
                ConvertShapeMembers(t, *m.nested, p);
                t.EndField();
            }
        }
        else if (std::strcmp(m.typeName, "float") == 0)
        {
            // The local starts with the present value, so when Transfer finds no such member the
            // same value is copied back.
            float v;
            std::memcpy(&v, p, 4);
            t.Transfer(v, m.name);
            std::memcpy(p, &v, 4);
        }
        else
        {
            // The packed colour's bytes stay in stored order: the reversal
            // of the other byte order is undone.
            uint32_t v;
            std::memcpy(&v, p, 4);
            // Stored bytes 11 22 33 44 in the other byte order would come out of Transfer as 44 33
            // 22 11, and the second reversal restores them. The first one serves an absent member:
            // Transfer leaves the value alone, so two reversals cancel out.
            bool keep = m.keepBytes && t.ConvertEndianess();
            if (keep)
                Reverse(&v, 4);
            t.Transfer(v, m.name);
            if (keep)
                Reverse(&v, 4);
            std::memcpy(p, &v, 4);
        }
    }
    // A layer mask stored before version 2 kept "everything" only in bit 5.
    if (&s == &kPlainShapes[kValueLayerMask] && t.IsCurrentVersion(1))
    {
        // The shape was recognised by its address, which works because callers pass a reference
        // into the table; a copied shape would miss this step. Bits of 0x21 become 0xFFFF0021,
        // while a mask without bit 5 stays as it is.
        uint32_t bits;
        std::memcpy(&bits, data, 4);
        if (bits & 0x20)
            bits |= 0xFFFF0000u;
        std::memcpy(data, &bits, 4);
    }
}

// Wrapped classes: the managed object's first field is its native record.
template <class N> N* NativeOf(ScriptingObjectPtr o)
{
    return static_cast<N*>(ScriptingObjectGetCachedPtr(o));
}

// A null reference or an object without its record gives the default value.
template <class N> void MarshalValueToNative(ScriptingObjectPtr o, N& out)
{
    // Gives a private copy. Commands work on that copy, and the managed object's record stays
    // untouched until MarshalValueToManaged.
    if (N* native = NativeOf<N>(o))
        out = *native;
    else
        out = N();
}

// Into the object at `slot`, made with its default constructor when null.
template <class N> void MarshalValueToManaged(void* slot, ScriptingClassPtr klass, const N& value)
{
    // An object already in the slot is kept and its record overwritten, so other managed
    // references to it see the new value.
    ScriptingObjectPtr o = LoadRef(slot);
    if (o == nullptr)
    {
        o = NewDefaultObject(klass);
        // When the default constructor yields no object, the slot stays null and the value is
        // dropped.
        if (o == nullptr)
            return;
        StoreRef(slot, o);
    }
    if (N* native = NativeOf<N>(o))
        *native = value;
}

// ---------------------------------------------------------------------------
// RectOffset and GUIStyle: one class transfer for every backend. Composite
// members and references accept any stored type name in the converting
// read; scalars and the name need their own.

// A composite member: a node of its own in the type tree, opened by name in
// the converting read (absent: its members keep their values).
template <class TF, class F> void StyleNode(TF& t, const char* name, const char* typeName, uint32_t meta, F&& members)
{
    // Nodes take no bytes of their own, so the plain streams and the remap just run the members.
    if constexpr (kIsTypeTree<TF>)
    {
        t.BeginField(name, typeName, nullptr, meta);
        members();
        t.EndField();
    }
    else if constexpr (kIsConverting<TF>)
    {
        if (t.BeginField(name, typeName, nullptr, kAnyType) == 0)
            return;
        members();
        t.EndField();
    }
    else
        members();
}

// A reference member (instance id) in the form of a script reference.
template <class TF> void StyleReference(TF& t, int32_t& id, const char* name, const char* typeName)
{
    // Each backend uses the same helper as a script field's reference, so a style's references
    // have the same twelve-byte form.
    if constexpr (kIsWrite<TF>)
        WriteReference(t, id);
    else if constexpr (kIsStreamRead<TF>)
        id = ReadReference(t);
    else if constexpr (kIsTypeTree<TF>)
        DescribeReference(t, name, typeName, nullptr, 0);
    else if constexpr (kIsConverting<TF>)
    {
        if (t.BeginField(name, typeName, nullptr, kAnyType) != 0)
        {
            id = ConvertReference(t);
            t.EndField();
        }
    }
    else if constexpr (kIsRemap<TF>)
    {
        // The functor is asked even when nothing is written back, as it may want to see the
        // references without changing them. Its answer is used on write-back alone.
        int32_t remapped = t.GetFunctor().GenerateInstanceID(id, t.GetCurrentMetaFlags());
        if (t.IsWriteBack())
            id = remapped;
    }
}

template <class TF> void TransferRectOffsetMembers(TF& t, RectOffset& r)
{
    // The order of these calls is the stored order. Four integers make the 16 bytes that
    // WrappedMinimumBytes counts on.
    t.Transfer(r.left, "m_Left");
    t.Transfer(r.right, "m_Right");
    t.Transfer(r.top, "m_Top");
    t.Transfer(r.bottom, "m_Bottom");
}

// The order of the calls is the stream format. Moving, adding or dropping one changes the stored
// form in the five serializing backends and needs the minimum size in WrappedMinimumBytes adjusted
// as well.
template <class TF> void TransferGUIStyleMembers(TF& t, GUIStyle& style)
{
    // Position i names states[i], so the list has to follow the order of the style's state array.
    static const char* const kStateNames[GUIStyle::kStateCount] = {
        "m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
    t.Transfer(style.name, "m_Name");
    // Names vary in length; the padding puts the first state back on a four-byte boundary.
    t.Align();
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        GUIStyleState& state = style.states[i];
        StyleNode(t, kStateNames[i], "GUIStyleState", 0,
                  [&]
                  {
                      // One state stores 12 bytes for the background and 16 for the colour, 28
                      // together.
                      StyleReference(t, state.background, "m_Background", "PPtr<Texture2D>");
                      StyleNode(t, "m_TextColor", "ColorRGBA", kVectorNodeMeta,
                                [&]
                                {
                                    t.Transfer(state.textColor.r, "r", kMemberMeta);
                                    t.Transfer(state.textColor.g, "g", kMemberMeta);
                                    t.Transfer(state.textColor.b, "b", kMemberMeta);
                                    t.Transfer(state.textColor.a, "a", kMemberMeta);
                                });
                  });
    }
    StyleNode(t, "m_Border", "RectOffset", 0, [&] { TransferRectOffsetMembers(t, style.border); });
    StyleNode(t, "m_Margin", "RectOffset", 0, [&] { TransferRectOffsetMembers(t, style.margin); });
    StyleNode(t, "m_Padding", "RectOffset", 0, [&] { TransferRectOffsetMembers(t, style.padding); });
    StyleNode(t, "m_Overflow", "RectOffset", 0, [&] { TransferRectOffsetMembers(t, style.overflow); });
    StyleReference(t, style.font, "m_Font", "PPtr<Font>");
    t.Transfer(style.fontSize, "m_FontSize");
    t.Transfer(style.fontStyle, "m_FontStyle");
    t.Transfer(style.alignment, "m_Alignment");
    t.Transfer(style.wordWrap, "m_WordWrap");
    t.Transfer(style.richText, "m_RichText");
    // The two flags before this take one byte each, so two bytes of padding precede the text
    // clipping.
    t.Align();
    t.Transfer(style.textClipping, "m_TextClipping");
    t.Transfer(style.imagePosition, "m_ImagePosition");
    StyleNode(t, "m_ContentOffset", "Vector2f", kVectorNodeMeta,
              [&]
              {
                  t.Transfer(style.contentOffset.x, "x");
                  t.Transfer(style.contentOffset.y, "y");
              });
    t.Transfer(style.fixedWidth, "m_FixedWidth");
    t.Transfer(style.fixedHeight, "m_FixedHeight");
    t.Transfer(style.stretchWidth, "m_StretchWidth");
    t.Transfer(style.stretchHeight, "m_StretchHeight");
    // Pads the last two flags to four bytes, so in an array the next style starts aligned.
    t.Align();
}

// The wrapped class's serialized form, in every backend.
template <class TF, class N> void TransferWrapped(TF& t, N& native)
{
    if constexpr (std::is_same_v<N, AnimationCurve>)
    {
        // The version is set before the members are transferred, while the curve's node is the
        // current one.
        t.SetVersion(2);
        native.Transfer(t);
    }
    else if constexpr (std::is_same_v<N, RectOffset>)
        TransferRectOffsetMembers(t, native);
    else if constexpr (std::is_same_v<N, GUIStyle>)
        TransferGUIStyleMembers(t, native);
    else
    {
        // The gradient lands here, being the one wrapped class without a branch of its own. A
        // further wrapped class would take this form too unless it gets a branch.
        native.Transfer(t);
        t.Align();
    }
}

template <class N> const char* WrappedTypeName()
{
    // The final branch answers for every other type, so a new wrapped class needs its own case or
    // its nodes are named "Gradient".
    if constexpr (std::is_same_v<N, AnimationCurve>)
        return "AnimationCurve";
    else if constexpr (std::is_same_v<N, RectOffset>)
        return "RectOffset";
    else if constexpr (std::is_same_v<N, GUIStyle>)
        return "GUIStyle";
    else
        return "Gradient";
}

// The fewest stored bytes of one element (bounds a streamed count).
template <class N> constexpr uint32_t WrappedMinimumBytes()
{
    // The style's 348 is 4 for the name's length, 8 * 28 for the states, 4 * 16 for the offsets,
    // 12 for the font, 12 for size, style and alignment, 4 for two padded flags, 8 for clipping
    // and image position, 8 for the content offset, 8 for the fixed sizes and 4 for the last two
    // flags. Too high a number here would make ReadCount refuse valid data.
    if constexpr (std::is_same_v<N, RectOffset>)
        return 16;
    else if constexpr (std::is_same_v<N, GUIStyle>)
        return 348; // an empty name, then every fixed-size member with its padding
    else
        return 4;
}

// After a read into the managed object: a style wakes ("InternalOnAfterDeserialize").
template <class N> void AfterWrappedRead(const SerializationCommand& c, ScriptingObjectPtr o)
{
    // The command's method is the one Callback invokes for callback commands; on a style's command
    // it holds the wake method. The other wrapped classes have nothing to run.
    if constexpr (std::is_same_v<N, GUIStyle>)
        InvokeGUIStyleAfterDeserialize(c.method, o);
}

// Runs a remap of the style's nine references under the field's flags.
template <class N> void RemapWrapped(RemapReferencesTransfer& t, const SerializationCommand& c, N* natives, size_t n)
{
    // The nine references are eight state backgrounds and the font. For the other wrapped classes
    // the body is empty, as they have no reference to remap.
    if constexpr (std::is_same_v<N, GUIStyle>)
    {
        // Zero flags are not pushed, so the flags of the enclosing field stay in effect. The push
        // and the pop test the same value and thus stay paired.
        if (c.metaFlags != 0)
            t.PushFieldFlags(c.metaFlags);
        for (size_t i = 0; i < n; ++i)
            TransferGUIStyleMembers(t, natives[i]);
        if (c.metaFlags != 0)
            t.PopFieldFlags();
    }
}

// ---------------------------------------------------------------------------
// Single values

// A stored flag byte other than 0 or 1 reads as true: a C++ bool holding
// any other value is undefined.
inline void NormaliseBool(const SerializationCommand& c, void* p)
{
    // Code 2 is the managed bool. A stored 0x40 becomes 1, and other codes pass through untouched.
    if (c.primitiveCode == 2)
        *static_cast<uint8_t*>(p) = *static_cast<uint8_t*>(p) != 0 ? 1 : 0;
}

// The remap has no branch here, so the command does nothing for it: a primitive holds no
// reference.
template <class TF> void SinglePrimitive(const SerializationCommand& c, ScriptTransferRun& run)
{
    TF& t = *static_cast<TF*>(run.transfer);
    void* p = run.target.FieldAddress(c.offset);
    uint32_t size = c.primitiveSize;
    // Values narrower than four bytes are padded after each field. A bool followed by an int thus
    // takes 1 + 3 + 4 = 8 bytes, and the writer, the readers and the tree must agree on it.
    bool aligned = size < 4;
    if constexpr (kIsWrite<TF>)
    {
        WriteValueBytes(t, p, size);
        if (aligned)
            t.Align();
    }
    else if constexpr (kIsStreamRead<TF>)
    {
        ReadValueBytes(t, p, size);
        NormaliseBool(c, p);
        if (aligned)
            t.Align();
    }
    else if constexpr (kIsTypeTree<TF>)
    {
        t.BeginField(c.fieldName, ScriptPrimitiveTypeName(c.primitiveCode), p, c.metaFlags);
        t.SetCurrentByteSize(int32_t(size));
        t.EndField();
        if (aligned)
            t.Align();
    }
    else if constexpr (kIsConverting<TF>)
    {
        ConversionFunction* conversion = nullptr;
        // 0 means the field is absent and keeps its value. A positive result allows a direct read,
        // and a negative one goes through the conversion function, if there is one.
        int r = t.BeginField(c.fieldName, ScriptPrimitiveTypeName(c.primitiveCode), &conversion, 0);
        if (r == 0)
            return;
        if (r > 0)
        {
            uint8_t bytes[8] = {};
            // The bytes are copied unchanged, so the width alone picks the read: a float field
            // takes the 32-bit one.
            switch (size)
            {
            case 1: t.ReadAtCurrent(*reinterpret_cast<uint8_t*>(bytes)); break;
            case 2: t.ReadAtCurrent(*reinterpret_cast<uint16_t*>(bytes)); break;
            case 4: t.ReadAtCurrent(*reinterpret_cast<uint32_t*>(bytes)); break;
            default: t.ReadAtCurrent(*reinterpret_cast<uint64_t*>(bytes)); break;
            }
            std::memcpy(p, bytes, size);
        }
        else if (conversion != nullptr)
            conversion(p, t);
        // Placed after both branches, because a converted number can leave a byte other than 0 or
        // 1 just as a direct read can.
        NormaliseBool(c, p);
        t.EndField();
    }
}

// A text no stored string can equal (0xFF never occurs in UTF-8): what the
// converting read leaves when the field is absent.
const char kUnreadText[] = "\xFF\xFE\x01unread";

template <class TF> void SingleString(const SerializationCommand& c, ScriptTransferRun& run)
{
    TF& t = *static_cast<TF*>(run.transfer);
    void* p = run.target.FieldAddress(c.offset);
    if constexpr (kIsWrite<TF>)
        WriteString(t, reinterpret_cast<ScriptingStringPtr>(LoadRef(p)));
    else if constexpr (kIsStreamRead<TF>)
        StoreRef(p, ReadString(t, c.fieldName));
    else if constexpr (kIsTypeTree<TF>)
        DescribeString(t, c.fieldName, p, c.metaFlags);
    else if constexpr (kIsConverting<TF>)
    {
        // Transfer does not report whether it found the field, so the text is filled with the
        // marker beforehand. If the marker is still there afterwards, the managed string is left
        // alone; an empty stored string does replace it.
        std::string text(kUnreadText, sizeof kUnreadText - 1);
        t.Transfer(text, c.fieldName);
        if (text.compare(0, std::string::npos, kUnreadText, sizeof kUnreadText - 1) != 0)
            StoreRef(p, ScriptingStringNewLength(text.data(), strnlen(text.data(), text.size())));
    }
}

// Works on a native value on the stack. The managed object is read before the transfer where its
// old value matters and written after it, so nothing half-read ever shows in it.
template <class TF, class N> void SingleWrapped(TF& t, const SerializationCommand& c, void* p)
{
    N native;
    if constexpr (kIsWrite<TF>)
    {
        MarshalValueToNative(LoadRef(p), native);
        TransferWrapped(t, native);
    }
    else if constexpr (kIsStreamRead<TF>)
    {
        // The old value is not loaded first: a stream has no absent members, so the default is
        // overwritten as the data comes in.
        TransferWrapped(t, native);
        MarshalValueToManaged(p, c.valueClass, native);
        // The reference is loaded again because the step before may have put a new object into the
        // field.
        AfterWrappedRead<N>(c, LoadRef(p));
    }
    else if constexpr (kIsTypeTree<TF>)
    {
        t.BeginField(c.fieldName, WrappedTypeName<N>(), p, c.metaFlags);
        TransferWrapped(t, native);
        t.EndField();
    }
    else if constexpr (kIsConverting<TF>)
    {
        // The held value is loaded first, so members that the stored node lacks keep it.
        if (p != nullptr)
            MarshalValueToNative(LoadRef(p), native);
        // An absent field returns before anything is stored: a null field stays null and no wake
        // method runs.
        if (t.BeginField(c.fieldName, WrappedTypeName<N>(), nullptr, kAnyType) == 0)
            return;
        TransferWrapped(t, native);
        t.EndField();
        MarshalValueToManaged(p, c.valueClass, native);
        AfterWrappedRead<N>(c, LoadRef(p));
    }
    else if constexpr (kIsRemap<TF>)
    {
        // To native and back: a null field ends holding a new default object.
        MarshalValueToNative(LoadRef(p), native);
        RemapWrapped(t, c, &native, 1);
        MarshalValueToManaged(p, c.valueClass, native);
    }
}

// Sends the four wrapped classes to SingleWrapped and moves the plain ones by their shape.
template <class TF> void SingleValueClass(const SerializationCommand& c, ScriptTransferRun& run)
{
    TF& t = *static_cast<TF*>(run.transfer);
    void* p = run.target.FieldAddress(c.offset);
    // A type tree can be built without an instance, so a null address stops the other backends but
    // not that one.
    if (p == nullptr && !kIsTypeTree<TF>)
        return;
    // These four tests have to come before the shape table is indexed, as it holds the plain
    // classes alone.
    if (c.valueClassIndex == kValueAnimationCurve)
        return SingleWrapped<TF, AnimationCurve>(t, c, p);
    if (c.valueClassIndex == kValueGradient)
        return SingleWrapped<TF, Gradient>(t, c, p);
    if (c.valueClassIndex == kValueRectOffset)
        return SingleWrapped<TF, RectOffset>(t, c, p);
    if (c.valueClassIndex == kValueGUIStyle)
        return SingleWrapped<TF, GUIStyle>(t, c, p);
    if constexpr (kIsRemap<TF>)
        return; // the plain classes hold no reference
    else
    {
        const Shape& s = kPlainShapes[c.valueClassIndex];
        if constexpr (kIsWrite<TF>)
            t.WriteDirect(p, s.size);
        else if constexpr (kIsStreamRead<TF>)
        {
            // The managed bytes already have the stored layout, so a matrix moves as one block of
            // 64 bytes. The swapped read then repairs the leaves in place.
            t.ReadDirect(p, s.size);
            if constexpr (kIsSwapped<TF>)
                SwapShape(s, static_cast<uint8_t*>(p));
        }
        else if constexpr (kIsTypeTree<TF>)
            DescribeShape(t, s, c.fieldName, p, c.metaFlags);
        else if constexpr (kIsConverting<TF>)
        {
            if (t.BeginField(c.fieldName, s.typeName, nullptr, kAnyType) == 0)
                return;
            ConvertShapeMembers(t, s, static_cast<uint8_t*>(p));
            t.EndField();
        }
    }
}

// Moves one engine reference. The field holds a managed wrapper, the stored form an id pair, and
// the instance id is the common step between them.
template <class TF> void SingleReference(const SerializationCommand& c, ScriptTransferRun& run)
{
    TF& t = *static_cast<TF*>(run.transfer);
    void* p = run.target.FieldAddress(c.offset);
    if constexpr (kIsTypeTree<TF>)
        DescribeReference(t, c.fieldName, ReferenceTypeName(c.typeName).c_str(), p, c.metaFlags);
    else
    {
        if (p == nullptr)
            return;
        // The field's wrapper is turned into its object's instance id, which WriteReference then
        // stores in the form the transfer asks for.
        if constexpr (kIsWrite<TF>)
            WriteReference(t, GetInstanceIDFromScriptingWrapper(LoadRef(p)));
        else if constexpr (kIsStreamRead<TF>)
            StoreReadReference(p, ReadReference(t), c.valueClass, t.GetFlags());
        else if constexpr (kIsConverting<TF>)
        {
            // An absent field returns here and keeps the reference it holds; a stored null
            // reference, in contrast, clears it.
            if (t.BeginField(c.fieldName, "PPtr<$>", nullptr, kAnyType) == 0)
                return;
            int32_t id = ConvertReference(t);
            t.EndField();
            StoreReadReference(p, id, c.valueClass, t.GetFlags());
        }
        else if constexpr (kIsRemap<TF>)
        {
            // Pushed before the functor is asked, because GetCurrentMetaFlags hands it the flags
            // in force at that moment.
            if (c.metaFlags != 0)
                t.PushFieldFlags(c.metaFlags);
            int32_t id = GetInstanceIDFromScriptingWrapper(LoadRef(p));
            int32_t remapped = t.GetFunctor().GenerateInstanceID(id, t.GetCurrentMetaFlags());
            if (t.IsWriteBack())
                id = remapped;
            if (c.metaFlags != 0)
                t.PopFieldFlags();
            // Runs without write-back too. The id is then the field's own, and the field ends with
            // the object that id resolves to now, or null.
            StoreRef(p, ResolveReference(id, c.valueClass, t.GetFlags()));
        }
    }
}

// ---------------------------------------------------------------------------
// Arrays. The array header (below) hands each element command the slot.

// The field node "vector" with "Array" and one "data" element: opened here,
// the element described by the caller, closed by EndVector.
void BeginVector(TypeTreeBuildTransfer& t, const char* name, const char* fieldType, uint32_t meta)
{
    // The field's flags go on the outer node; the array node and its "data" element get none from
    // here. Each BeginVector needs one EndVector.
    t.BeginField(name, fieldType, nullptr, meta);
    t.BeginArray("Array", "Array", nullptr, 0);
}
// The two alignments differ in place: the first is noted while the field's node is still open, the
// second after it has closed.
void EndVector(TypeTreeBuildTransfer& t, bool alignInside, bool alignAfter)
{
    t.EndArray();
    if (alignInside)
        t.Align();
    t.EndField();
    if (alignAfter)
        t.Align();
}

template <class T>
void ConvertPrimitiveArray(ConvertingReadTransfer& t, const SerializationCommand& c, ScriptArraySlot& slot)
{
    // Read into a native array of the element type first and copied over as a block. T must
    // therefore have the size of the managed element.
    dynamic_array<T> values(kMemTempAlloc);
    if (t.BeginField(c.fieldName, "vector", nullptr, kAnyType) != 0)
    {
        t.TransferSTLStyleArray(values);
        t.EndField();
    }
    // Absent data ends as an empty array.
    EnsureArray(slot, c, int32_t(values.size()));
    // The test for empty values avoids asking for the address of element 0 in an array that has
    // none.
    if (slot.array != nullptr && !values.empty())
        std::memcpy(ElementAddress(slot.array, 0, sizeof(T)), values.data(), values.size() * sizeof(T));
}

// Moves the whole array in one block where it can. The padding follows the last element and not
// each one: five shorts take 4 + 10 + 2 = 16 bytes.
template <class TF> void ElementPrimitive(const SerializationCommand& c, ScriptTransferRun& run)
{
    TF& t = *static_cast<TF*>(run.transfer);
    ScriptArraySlot& slot = *run.slot;
    uint32_t size = c.primitiveSize;
    bool small = size < 4;
    if constexpr (kIsWrite<TF>)
    {
        // A slot without an array has count -1 and is written as 0.
        int32_t count = std::max(slot.count, 0);
        t.WriteValue(count);
        if (count > 0)
            t.WriteDirect(ElementAddress(slot.array, 0, size), size_t(count) * size);
        if (small)
            t.Align();
    }
    else if constexpr (kIsStreamRead<TF>)
    {
        // The element size is the bound here, so a count larger than the remaining data is refused
        // before the array is allocated.
        int32_t count = ReadCount(t, size, c.fieldName);
        EnsureArray(slot, c, count);
        if (slot.array != nullptr && count > 0)
        {
            // The bytes go straight into the managed array's memory, without a temporary copy, and
            // are corrected there.
            uint8_t* data = static_cast<uint8_t*>(ElementAddress(slot.array, 0, size));
            t.ReadDirect(data, size_t(count) * size);
            if constexpr (kIsSwapped<TF>)
                if (size > 1)
                    for (int32_t i = 0; i < count; ++i)
                        Reverse(data + size_t(i) * size, size);
            // The bool clean-up of NormaliseBool for each element; these are one byte wide, so the
            // index is the byte offset.
            if (c.primitiveCode == 2)
                for (int32_t i = 0; i < count; ++i)
                    data[i] = data[i] != 0 ? 1 : 0;
        }
        if (small)
            t.Align();
    }
    else if constexpr (kIsTypeTree<TF>)
    {
        BeginVector(t, c.fieldName, "vector", c.metaFlags);
        t.BeginField("data", ScriptPrimitiveTypeName(c.primitiveCode), nullptr, 0);
        t.SetCurrentByteSize(int32_t(size));
        t.EndField();
        // Codes 2 and 5 are the two primitives described as "UInt8". Their arrays are aligned
        // inside the field's node as well as after it; the other narrow types get the second
        // alignment alone.
        EndVector(t, size == 1 && (c.primitiveCode == 2 || c.primitiveCode == 5), small);
    }
    else if constexpr (kIsConverting<TF>)
    {
        // The cases pair each code with a type of the width and sign that ScriptPrimitiveTypeName
        // reports: 4 is "SInt8" and takes int8_t, while 3 and 7 are both "UInt16" and share
        // uint16_t. An unlisted code leaves the slot as it was.
        switch (c.primitiveCode)
        {
        case 2:
            // Bools are read as plain bytes, because putting arbitrary stored values into C++
            // bools would be undefined; the loop below then reduces them to 0 or 1.
            ConvertPrimitiveArray<uint8_t>(t, c, slot);
            if (slot.array != nullptr)
                for (int32_t i = 0; i < slot.count; ++i)
                {
                    auto* b = static_cast<uint8_t*>(ElementAddress(slot.array, i, 1));
                    *b = *b != 0 ? 1 : 0;
                }
            break;
        case 5: ConvertPrimitiveArray<uint8_t>(t, c, slot); break;
        case 3:
        case 7: ConvertPrimitiveArray<uint16_t>(t, c, slot); break;
        case 4: ConvertPrimitiveArray<int8_t>(t, c, slot); break;
        case 6: ConvertPrimitiveArray<int16_t>(t, c, slot); break;
        case 8: ConvertPrimitiveArray<int32_t>(t, c, slot); break;
        case 9: ConvertPrimitiveArray<uint32_t>(t, c, slot); break;
        case 10: ConvertPrimitiveArray<int64_t>(t, c, slot); break;
        case 11: ConvertPrimitiveArray<uint64_t>(t, c, slot); break;
        case 12: ConvertPrimitiveArray<float>(t, c, slot); break;
        case 13: ConvertPrimitiveArray<double>(t, c, slot); break;
        default: break;
        }
    }
}

// Each managed string as UTF-8; null elements give "".
void MarshalStringArrayToNative(const ScriptArraySlot& slot, std::vector<CoreString>& out)
{
    // A count of -1 gives an empty vector, and the loop below does not run.
    out.resize(size_t(std::max(slot.count, 0)));
    for (int32_t i = 0; i < slot.count; ++i)
        out[size_t(i)] = ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(ScriptingArrayGetElement(slot.array, i)));
}

// A new managed array when the count differs, every element a new string.
void MarshalStringArrayToManaged(const std::vector<std::string>& texts, const SerializationCommand& c,
                                 ScriptArraySlot& slot)
{
    EnsureArray(slot, c, int32_t(texts.size()));
    if (slot.array == nullptr)
        return;
    // The strings are replaced even in an array that is kept, and each is cut at its first zero
    // byte as in ReadString.
    for (size_t i = 0; i < texts.size(); ++i)
        ScriptingArraySetElement(slot.array, int32_t(i),
                                 reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNewLength(
                                     texts[i].data(), strnlen(texts[i].data(), texts[i].size()))));
}

// The read backends collect the texts natively first and build managed strings in a second step;
// the writer turns the managed strings into UTF-8 before it stores the count.
template <class TF> void ElementString(const SerializationCommand& c, ScriptTransferRun& run)
{
    TF& t = *static_cast<TF*>(run.transfer);
    ScriptArraySlot& slot = *run.slot;
    if constexpr (kIsWrite<TF>)
    {
        std::vector<CoreString> texts;
        MarshalStringArrayToNative(slot, texts);
        t.WriteValue(int32_t(texts.size()));
        // Each text has the layout of WriteString, so a string in an array and a string field look
        // the same in the stream.
        for (const CoreString& text : texts)
        {
            t.WriteValue(int32_t(text.size()));
            t.WriteDirect(text.c_str(), text.size());
            t.Align();
        }
    }
    else if constexpr (kIsStreamRead<TF>)
    {
        // An element takes at least its own four-byte length, which gives the bound for the count.
        int32_t count = ReadCount(t, 4, c.fieldName);
        std::vector<std::string> texts(static_cast<size_t>(count));
        for (std::string& text : texts)
        {
            // Checked against the bytes left just like the array's count. After a corrupt length
            // the text is empty.
            int32_t n = ReadCount(t, 1, c.fieldName);
            text.resize(size_t(n));
            if (n > 0)
                t.ReadDirect(&text[0], size_t(n));
            t.Align();
        }
        MarshalStringArrayToManaged(texts, c, slot);
    }
    else if constexpr (kIsTypeTree<TF>)
    {
        BeginVector(t, c.fieldName, "vector", c.metaFlags);
        DescribeString(t, "data", nullptr, 0);
        EndVector(t, false, false);
    }
    else if constexpr (kIsConverting<TF>)
    {
        // Absent data keeps the array.
        if (t.BeginField(c.fieldName, "vector", nullptr, kAnyType) == 0)
            return;
        std::vector<std::string> texts;
        t.TransferSTLStyleArray(texts);
        t.EndField();
        MarshalStringArrayToManaged(texts, c, slot);
    }
}

// The instance id of each element's engine object (0 for null or none).
void MarshalReferenceArrayToNative(const ScriptArraySlot& slot, dynamic_array<int32_t>& ids)
{
    // The memory can stay uninitialised because the loop below assigns every element.
    ids.resize_uninitialized(size_t(std::max(slot.count, 0)));
    for (int32_t i = 0; i < slot.count; ++i)
        ids[size_t(i)] = GetInstanceIDFromScriptingWrapper(ScriptingArrayGetElement(slot.array, i));
}

// A new managed array when the count differs; each element the object of its id.
void MarshalReferenceArrayToManaged(const dynamic_array<int32_t>& ids, const SerializationCommand& c,
                                    ScriptArraySlot& slot, uint32_t flags)
{
    EnsureArray(slot, c, int32_t(ids.size()));
    // Passes the address inside the array, so an element that has to wait for a later component
    // can be filled in there afterwards. The array must be settled before this loop for that
    // reason.
    for (size_t i = 0; i < ids.size() && slot.array != nullptr; ++i)
        StoreReadReference(ElementAddress(slot.array, int32_t(i), sizeof(ScriptingObjectPtr)), ids[i],
                           c.elementClass, flags);
}

// Works on a temporary list of instance ids in each backend but the type tree; the ids turn into
// managed objects, or come from them, in one pass at the end or the start.
template <class TF> void ElementReference(const SerializationCommand& c, ScriptTransferRun& run)
{
    TF& t = *static_cast<TF*>(run.transfer);
    ScriptArraySlot& slot = *run.slot;
    if constexpr (kIsWrite<TF>)
    {
        dynamic_array<int32_t> ids(kMemTempAlloc);
        MarshalReferenceArrayToNative(slot, ids);
        t.WriteValue(int32_t(ids.size()));
        for (int32_t id : ids)
            WriteReference(t, id);
    }
    else if constexpr (kIsStreamRead<TF>)
    {
        // One reference is 4 + 8 = 12 bytes.
        int32_t count = ReadCount(t, 12, c.fieldName);
        dynamic_array<int32_t> ids(kMemTempAlloc);
        ids.resize_uninitialized(size_t(count));
        for (int32_t i = 0; i < count; ++i)
            ids[size_t(i)] = ReadReference(t);
        MarshalReferenceArrayToManaged(ids, c, slot, t.GetFlags());
    }
    else if constexpr (kIsTypeTree<TF>)
    {
        BeginVector(t, c.fieldName, "vector", c.metaFlags);
        DescribeReference(t, "data", ReferenceTypeName(c.elementClassName).c_str(), nullptr, 0);
        EndVector(t, false, false);
    }
    else if constexpr (kIsConverting<TF>)
    {
        if (t.BeginField(c.fieldName, "vector", nullptr, kAnyType) == 0)
            return;
        dynamic_array<int32_t> ids(kMemTempAlloc);
        int32_t count = 0;
        if (t.BeginArray("Array", "Array", count))
        {
            // Starts at 0, so an element whose node does not open ends as a null reference.
            ids.resize_initialized(size_t(count), 0);
            for (int32_t i = 0; i < count; ++i)
                if (t.BeginField("data", "PPtr<$>", nullptr, kAnyType) != 0)
                {
                    ids[size_t(i)] = ConvertReference(t);
                    t.EndField();
                }
            t.EndArray();
        }
        t.EndField();
        MarshalReferenceArrayToManaged(ids, c, slot, t.GetFlags());
    }
    else if constexpr (kIsRemap<TF>)
    {
        dynamic_array<int32_t> ids(kMemTempAlloc);
        MarshalReferenceArrayToNative(slot, ids);
        // One push covers the whole array, since its elements share the field's flags.
        if (c.metaFlags != 0)
            t.PushFieldFlags(c.metaFlags);
        for (int32_t& id : ids)
        {
            int32_t remapped = t.GetFunctor().GenerateInstanceID(id, t.GetCurrentMetaFlags());
            if (t.IsWriteBack())
                id = remapped;
        }
        if (c.metaFlags != 0)
            t.PopFieldFlags();
        // As with a single reference, the elements are stored again even without write-back,
        // resolved from their unchanged ids.
        MarshalReferenceArrayToManaged(ids, c, slot, t.GetFlags());
    }
}

// A temporary native array of the managed array's length; null elements keep the default.
template <class N> void MarshalArrayToNative(const ScriptArraySlot& slot, std::vector<N>& out)
{
    // Starting from defaults means that a null element is written like a freshly constructed
    // value.
    out.assign(size_t(std::max(slot.count, 0)), N());
    for (int32_t i = 0; i < slot.count; ++i)
        if (ScriptingObjectPtr o = ScriptingArrayGetElement(slot.array, i))
            MarshalValueToNative(o, out[size_t(i)]);
}
// A new managed array when the count differs; every element non-null afterwards.
template <class N>
void MarshalArrayToManaged(const std::vector<N>& natives, const SerializationCommand& c, ScriptArraySlot& slot)
{
    // With the count unchanged the array and its objects are kept and just their records are
    // overwritten. Null elements get a new object.
    EnsureArray(slot, c, int32_t(natives.size()));
    for (size_t i = 0; i < natives.size() && slot.array != nullptr; ++i)
        MarshalValueToManaged(ScriptingArrayElementPtr(slot.array, int32_t(i)), c.elementClass, natives[i]);
}

// Runs after the whole array has been stored, so each style wakes with its final values in place.
template <class N> void AfterWrappedArrayRead(const SerializationCommand& c, const ScriptArraySlot& slot)
{
    if constexpr (std::is_same_v<N, GUIStyle>)
        for (int32_t i = 0; i < slot.count && slot.array != nullptr; ++i)
            InvokeGUIStyleAfterDeserialize(c.method, ScriptingArrayGetElement(slot.array, i));
}

// The array form of SingleWrapped: it works on a vector of native values and touches the managed
// objects before and after the transfer.
template <class TF, class N> void ElementWrapped(TF& t, const SerializationCommand& c, ScriptArraySlot& slot)
{
    if constexpr (kIsWrite<TF>)
    {
        std::vector<N> natives;
        MarshalArrayToNative(slot, natives);
        t.WriteValue(int32_t(natives.size()));
        for (N& native : natives)
            TransferWrapped(t, native);
    }
    else if constexpr (kIsStreamRead<TF>)
    {
        // The minimum size per element keeps a corrupt count from allocating a huge vector. A
        // count of 10 styles needs at least 3480 bytes left.
        int32_t count = ReadCount(t, WrappedMinimumBytes<N>(), c.fieldName);
        std::vector<N> natives(static_cast<size_t>(count));
        for (N& native : natives)
            TransferWrapped(t, native);
        MarshalArrayToManaged(natives, c, slot);
        AfterWrappedArrayRead<N>(c, slot);
    }
    else if constexpr (kIsTypeTree<TF>)
    {
        N native;
        BeginVector(t, c.fieldName, "vector", c.metaFlags);
        t.BeginField("data", WrappedTypeName<N>(), nullptr, 0);
        TransferWrapped(t, native);
        t.EndField();
        EndVector(t, false, false);
    }
    else if constexpr (kIsConverting<TF>)
    {
        if (t.BeginField(c.fieldName, "vector", nullptr, kAnyType) == 0)
            return;
        std::vector<N> natives;
        // The present elements are the starting values, so a member missing from a stored element
        // keeps what the element at that index held.
        MarshalArrayToNative(slot, natives);
        int32_t count = 0;
        if (t.BeginArray("Array", "Array", count))
        {
            // With three elements held and five stored, 0 to 2 start from the held values and 3
            // and 4 from defaults. With fewer stored, the surplus is cut off.
            natives.resize(size_t(count));
            for (int32_t i = 0; i < count; ++i)
            {
                if (t.BeginField("data", WrappedTypeName<N>(), nullptr, kAnyType) != 0)
                {
                    TransferWrapped(t, natives[size_t(i)]);
                    t.EndField();
                }
            }
            t.EndArray();
        }
        t.EndField();
        MarshalArrayToManaged(natives, c, slot);
        AfterWrappedArrayRead<N>(c, slot);
    }
    else if constexpr (kIsRemap<TF>)
    {
        // Null elements end as new default objects.
        std::vector<N> natives;
        MarshalArrayToNative(slot, natives);
        RemapWrapped(t, c, natives.data(), natives.size());
        MarshalArrayToManaged(natives, c, slot);
    }
}

// The same split as SingleValueClass: the wrapped classes go one by one through native values, the
// plain ones as a block.
template <class TF> void ElementValueClass(const SerializationCommand& c, ScriptTransferRun& run)
{
    TF& t = *static_cast<TF*>(run.transfer);
    ScriptArraySlot& slot = *run.slot;
    if (c.valueClassIndex == kValueAnimationCurve)
        return ElementWrapped<TF, AnimationCurve>(t, c, slot);
    if (c.valueClassIndex == kValueGradient)
        return ElementWrapped<TF, Gradient>(t, c, slot);
    if (c.valueClassIndex == kValueRectOffset)
        return ElementWrapped<TF, RectOffset>(t, c, slot);
    if (c.valueClassIndex == kValueGUIStyle)
        return ElementWrapped<TF, GUIStyle>(t, c, slot);
    if constexpr (kIsRemap<TF>)
        return;
    else
    {
        // Reached by plain classes alone, after the four tests above; the index is not checked
        // again.
        const Shape& s = kPlainShapes[c.valueClassIndex];
        if constexpr (kIsWrite<TF>)
        {
            int32_t count = std::max(slot.count, 0);
            t.WriteValue(count);
            if (count > 0)
                t.WriteDirect(ElementAddress(slot.array, 0, s.size), size_t(count) * s.size);
        }
        else if constexpr (kIsStreamRead<TF>)
        {
            int32_t count = ReadCount(t, s.size, c.fieldName);
            EnsureArray(slot, c, count);
            if (slot.array != nullptr && count > 0)
            {
                uint8_t* data = static_cast<uint8_t*>(ElementAddress(slot.array, 0, s.size));
                // A block read of all elements; four 12-byte vectors are one read of 48 bytes. The
                // swapped read corrects them element by element afterwards.
                t.ReadDirect(data, size_t(count) * s.size);
                if constexpr (kIsSwapped<TF>)
                    for (int32_t i = 0; i < count; ++i)
                        SwapShape(s, data + size_t(i) * s.size);
            }
        }
        else if constexpr (kIsTypeTree<TF>)
        {
            BeginVector(t, c.fieldName, "vector", c.metaFlags);
            DescribeShape(t, s, "data", nullptr, 0);
            EndVector(t, false, false);
        }
        else if constexpr (kIsConverting<TF>)
        {
            // Collected in native memory first, so the managed array is created once, when the
            // number of elements is known.
            dynamic_array<uint8_t> values(kMemTempAlloc);
            if (t.BeginField(c.fieldName, "vector", nullptr, kAnyType) != 0)
            {
                int32_t count = 0;
                if (t.BeginArray("Array", "Array", count))
                {
                    // Elements start as zero bytes and not as the values the array held, so a
                    // member missing from a stored element reads as 0 here, unlike in a single
                    // field.
                    values.resize_initialized(size_t(count) * s.size, 0);
                    for (int32_t i = 0; i < count; ++i)
                        if (t.BeginField("data", s.typeName, nullptr, kAnyType) != 0)
                        {
                            ConvertShapeMembers(t, s, values.data() + size_t(i) * s.size);
                            t.EndField();
                        }
                    t.EndArray();
                }
                t.EndField();
            }
            // Absent data ends as an empty array.
            int32_t count = int32_t(values.size() / s.size);
            EnsureArray(slot, c, count);
            if (slot.array != nullptr && count > 0)
                std::memcpy(ElementAddress(slot.array, 0, s.size), values.data(), values.size());
        }
    }
}

// Whether elements of this sub-list take stored bytes (for the count check).
uint32_t NestedMinimumBytes(const SerializationCommand* first, uint32_t count)
{
    // A nested object's own sub-commands lie in this same range, so its stored members are found
    // although its header is passed over. 1 is a low bound, not the true size; it is enough to tie
    // the count to the bytes left.
    for (uint32_t i = 0; i < count; ++i)
        if (first[i].kind != kCommandCallback && first[i].kind != kCommandNestedObject)
            return 1;
    // Sends ReadCount to its fixed limit of 65536 elements.
    return 0;
}

// Runs sub-commands of a class whose instance cannot be made (its
// constructor raised) against zeroed storage of the instance's size that is
// dropped afterwards: a stream still takes (or gets) the element's bytes, so
// the fields after it stay in step. Nothing inside waits for a later
// component (the storage goes) and no callback runs on it.
void RunOnScratch(const SerializationCommand* first, uint32_t count, void* transfer, ScriptingClassPtr klass)
{
    dynamic_array<uint8_t> storage(kMemTempAlloc);
    // At least one byte, so the scratch target gets real storage even for a class that reports
    // size 0.
    storage.resize_initialized(std::max<size_t>(ScriptingClassGetInstanceSize(klass), 1), 0);
    ScriptTransferTarget scratch;
    // Marked as an object, so the sub-commands apply their field offsets as they would to a real
    // instance; the storage is as large as one. On a write, the zeroed fields give zeros, null
    // references and empty arrays.
    scratch.isObject = 1;
    scratch.base = storage.data();
    scratch.klass = klass;
    scratch.inlineOffset = -1;
    scratch.scratch = 1;
    ScriptFieldReaderScope noReader(0);
    RunSubCommands(first, count, transfer, scratch);
}

// The walk over an array of nested objects: each element's target (the
// bytes in the array for structs, the object, made when null, for
// classes) and one sub-command range run against each in turn.
struct NestedElementCursor
{
    const SerializationCommand& c;
    ScriptArraySlot& slot;
    const SerializationCommand* first;
    int32_t index = -1;
    // Shared by the whole walk; Prepare points it at the next element before each run.
    ScriptTransferTarget element;

    // Prepares element `i`; false when a class element cannot be made.
    bool Prepare(int32_t i)
    {
        index = i;
        element.klass = c.elementClass;
        // Structs lie in the array itself, so the target is an address in its memory and not an
        // object. The inline offset is 0 because the struct begins right at that address.
        if (ScriptingClassIsValueType(c.elementClass))
        {
            element.isObject = 0;
            element.base = ElementAddress(slot.array, i, c.elementSize);
            element.inlineOffset = 0;
            return true;
        }
        ScriptingObjectPtr o = ScriptingArrayGetElement(slot.array, i);
        if (o == nullptr)
        {
            o = NewDefaultObject(c.elementClass);
            if (o == nullptr)
                return false;
            // Stored before its fields are filled, so the array already holds the object while the
            // sub-commands run.
            ScriptingArraySetElement(slot.array, i, o);
        }
        element.isObject = 1;
        element.base = o;
        element.inlineOffset = -1;
        return true;
    }
    // The sub-commands, rewound, against the prepared element.
    void Run(void* transfer) { RunSubCommands(first, c.subCommandCount, transfer, element); }
    // Streams: an element that cannot be made still takes its bytes.
    void RunAll(void* transfer, int32_t count, bool streamed = true)
    {
        // The non-streaming caller skips an element that cannot be made, as no bytes have to be
        // accounted for.
        for (int32_t i = 0; i < count && slot.array != nullptr; ++i)
            if (Prepare(i))
                Run(transfer);
            else if (streamed)
                RunOnScratch(first, c.subCommandCount, transfer, c.elementClass);
    }
};

// The element's sub-commands follow this command in the list, and they run once per element
// against a target that NestedElementCursor prepares.
template <class TF> void ElementNested(const SerializationCommand& c, ScriptTransferRun& run)
{
    TF& t = *static_cast<TF*>(run.transfer);
    ScriptArraySlot& slot = *run.slot;
    const SerializationCommand* first = run.current;
    // Steps over the sub-commands before anything else happens. The branches below may return
    // early or run no element, and the outer loop must still go on behind them, or it would run
    // them against the enclosing object.
    run.current += c.subCommandCount;
    NestedElementCursor cursor{c, slot, first};
    if constexpr (kIsWrite<TF>)
    {
        int32_t count = std::max(slot.count, 0);
        t.WriteValue(count);
        cursor.RunAll(run.transfer, count);
    }
    else if constexpr (kIsStreamRead<TF>)
    {
        // The bound is 1 byte per element if the class stores something. With 50 bytes left, a
        // count of 51 is refused.
        int32_t count = ReadCount(t, NestedMinimumBytes(first, c.subCommandCount), c.fieldName);
        EnsureArray(slot, c, count);
        cursor.RunAll(run.transfer, count);
    }
    else if constexpr (kIsTypeTree<TF>)
    {
        // A class without a name is still given a type name, as the node needs one.
        const char* typeName = c.elementClassName[0] != 0 ? c.elementClassName : "Generic Mono";
        t.BeginField(c.fieldName, typeName, nullptr, c.metaFlags);
        t.BeginArray("Array", "Array", nullptr, 0);
        t.BeginField("data", typeName, nullptr, 0);
        // A target that names just the class: the sub-commands run once to describe one element,
        // however many the array holds.
        ScriptTransferTarget none;
        none.klass = c.elementClass;
        RunSubCommands(first, c.subCommandCount, run.transfer, none);
        t.EndField();
        t.EndArray();
        t.EndField();
    }
    else if constexpr (kIsConverting<TF>)
    {
        if (t.BeginField(c.fieldName, c.elementClassName, nullptr, kAnyType) == 0)
            return;
        int32_t count = 0;
        if (t.BeginArray("Array", "Array", count))
        {
            // Done after the stored count is known and before the first element, since the cursor
            // takes its elements from this array.
            EnsureArray(slot, c, count);
            for (int32_t i = 0; i < count && slot.array != nullptr; ++i)
            {
                if (!cursor.Prepare(i))
                    continue;
                if (t.BeginField("data", c.elementClassName, nullptr, kAnyType) != 0)
                {
                    cursor.Run(run.transfer);
                    t.EndField();
                }
            }
            t.EndArray();
        }
        t.EndField();
    }
    else if constexpr (kIsRemap<TF>)
    {
        if (c.metaFlags != 0)
            t.PushFieldFlags(c.metaFlags);
        // Passes false because a remap reads and writes no stream; an element without an object
        // has nothing to remap.
        cursor.RunAll(run.transfer, slot.count, false);
        if (c.metaFlags != 0)
            t.PopFieldFlags();
    }
}

// ---------------------------------------------------------------------------
// Headers and callbacks

template <class TF> void ArrayHeader(const SerializationCommand& c, ScriptTransferRun& run)
{
    // Wraps the element command: it gets the field's array or list as a slot, lets the command
    // work on the slot and puts the result back. The element commands thus need not know whether
    // the field is an array or a list.
    ScriptArrayAccessor accessor{c, run.target.FieldAddress(c.offset)};
    ScriptArraySlot slot = accessor.GetSlot();
    // A null array is treated as an empty one, so both are written as count 0. In a remap with
    // write-back the field then ends holding an empty array instead of null.
    if constexpr (kIsWrite<TF> || kIsRemap<TF>)
        if (slot.count == -1)
        {
            slot.array = ScriptingArrayNew(accessor.ElementClass(), c.elementSize, 0);
            slot.count = 0;
        }
    // The slot is a local, so the pointer is valid for the element command alone and is cleared
    // right after it.
    run.slot = &slot;
    c.elementExecute(c, run);
    run.slot = nullptr;
    if constexpr (kIsRead<TF>)
    {
        // -1 means that the read produced no array, because the data was absent or the array could
        // not be made. The field then keeps what it had.
        if (slot.count != -1)
            accessor.SetSlot(slot);
    }
    else if constexpr (kIsRemap<TF>)
    {
        TF& t = *static_cast<TF*>(run.transfer);
        // Without write-back the field itself is not assigned, so the empty array made above for a
        // null field is dropped.
        if (t.IsWriteBack() && slot.count != -1)
            accessor.SetSlot(slot);
    }
}

// The target of a nested field; false when a class instance cannot be made.
bool ResolveNestedTarget(const SerializationCommand& c, const ScriptTransferTarget& enclosing,
                         ScriptTransferTarget& out)
{
    out.klass = c.valueClass;
    // A class instance is a real object even when the field that refers to it is in scratch
    // storage, so its callbacks may run. A struct takes the encloser's mark below, because its
    // bytes are that storage.
    out.scratch = 0;
    // Code 17 is the struct case: the value has no object of its own and lies within the encloser,
    // which therefore stays the base.
    if (c.typeCode == 17)
    {
        out.isObject = 0;
        out.base = enclosing.base;
        out.scratch = enclosing.scratch;
        // A struct member's offset includes an object header that an inline struct does not have,
        // so deeper levels subtract it. With a 16-byte header, a struct at offset 24 holding
        // another at offset 20 puts the inner one at 24 + 20 - 16 = 28.
        out.inlineOffset = enclosing.isObject ? int32_t(c.offset)
                                              : enclosing.inlineOffset + int32_t(c.offset) -
                                                    int32_t(kScriptingObjectHeaderSize);
        return true;
    }
    out.isObject = 1;
    out.inlineOffset = -1;
    void* p = enclosing.FieldAddress(c.offset);
    // Without an instance, as in a type tree, the null base is passed on and still counts as
    // success, so the members get described.
    if (p == nullptr)
    {
        out.base = nullptr;
        return true;
    }
    ScriptingObjectPtr o = LoadRef(p);
    if (o == nullptr)
    {
        o = NewDefaultObject(c.valueClass);
        if (o == nullptr)
            return false;
        // Applies to every backend with an instance, the writer included: a null class field holds
        // a new default object afterwards.
        StoreRef(p, o);
    }
    out.base = o;
    return true;
}

template <class TF> void NestedObjectHeader(const SerializationCommand& c, ScriptTransferRun& run)
{
    TF& t = *static_cast<TF*>(run.transfer);
    const SerializationCommand* first = run.current;
    // As in ElementNested, the sub-commands are skipped before the first return, so the outer loop
    // continues at the right command.
    run.current += c.subCommandCount;
    ScriptTransferTarget nested;
    if (!ResolveNestedTarget(c, run.target, nested))
    {
        // A stream has to take or give the bytes of the object that could not be made. The other
        // backends have no position to keep and just leave the field out.
        if constexpr (kIsWrite<TF> || kIsStreamRead<TF>)
            RunOnScratch(first, c.subCommandCount, run.transfer, c.valueClass);
        return;
    }
    if constexpr (kIsTypeTree<TF>)
    {
        t.BeginField(c.fieldName, c.typeName, nullptr, c.metaFlags);
        RunSubCommands(first, c.subCommandCount, run.transfer, nested);
        t.EndField();
    }
    else if constexpr (kIsConverting<TF>)
    {
        // The nested object was resolved before this test, so a null field holds a default object
        // even when the stored data lacks the field.
        if (t.BeginField(c.fieldName, c.typeName, nullptr, kAnyType) == 0)
            return;
        RunSubCommands(first, c.subCommandCount, run.transfer, nested);
        t.EndField();
    }
    else if constexpr (kIsRemap<TF>)
    {
        if (c.metaFlags != 0)
            t.PushFieldFlags(c.metaFlags);
        // The pushed flags apply to every reference below this field, in addition to those the
        // inner fields push themselves.
        RunSubCommands(first, c.subCommandCount, run.transfer, nested);
        if (c.metaFlags != 0)
            t.PopFieldFlags();
    }
    else
        RunSubCommands(first, c.subCommandCount, run.transfer, nested);
}

// Runs a serialization callback at the point the list gives it. The type tree has no branch, so
// describing a class calls none of its methods.
template <class TF> void Callback(const SerializationCommand& c, ScriptTransferRun& run)
{
    // A remap reads the fields, so it needs the before-callback each time. It changes them on
    // write-back alone, and the after-callback follows that.
    bool runs = false;
    if constexpr (kIsWrite<TF>)
        runs = c.isBeforeSerialize;
    else if constexpr (kIsRead<TF>)
        runs = c.isAfterDeserialize;
    else if constexpr (kIsRemap<TF>)
        runs = c.isBeforeSerialize || (c.isAfterDeserialize && static_cast<TF*>(run.transfer)->IsWriteBack());
    if (!runs || run.target.base == nullptr || run.target.scratch)
        return;
    // A struct's method gets the address of its bytes within the base, an object's method the
    // object itself.
    void* target = run.target.isObject ? run.target.base
                                       : static_cast<char*>(run.target.base) + run.target.inlineOffset;
    ScriptingObjectPtr exception = nullptr;
    ScriptingMethodInvoke(c.method, target, nullptr, &exception);
    // A callback that raises is logged, and the transfer goes on with the next command.
    if (exception != nullptr)
        LogScriptingException(exception, 0);
}

// ---------------------------------------------------------------------------
// Tables and entry points

template <class TF> constexpr ScriptFieldBackendTable MakeTable()
{
    // Value-initialised, so a slot not listed below stays null. Nested arrays, for instance, have
    // an element function and no single one. The functions cast the run's transfer back to TF, so
    // a table must be used with that transfer type alone.
    ScriptFieldBackendTable table{};
    table.single[kCommandPrimitive] = &SinglePrimitive<TF>;
    table.single[kCommandString] = &SingleString<TF>;
    table.single[kCommandValueClass] = &SingleValueClass<TF>;
    table.single[kCommandReference] = &SingleReference<TF>;
    table.element[kCommandPrimitive] = &ElementPrimitive<TF>;
    table.element[kCommandString] = &ElementString<TF>;
    table.element[kCommandValueClass] = &ElementValueClass<TF>;
    table.element[kCommandReference] = &ElementReference<TF>;
    table.element[kCommandArrayOfNested] = &ElementNested<TF>;
    table.nestedObject = &NestedObjectHeader<TF>;
    table.array = &ArrayHeader<TF>;
    table.callback = &Callback<TF>;
    return table;
}

const ScriptFieldBackendTable kStreamReadTable = MakeTable<StreamReadTransfer>();
const ScriptFieldBackendTable kSwappedReadTable = MakeTable<SwappedStreamReadTransfer>();
const ScriptFieldBackendTable kStreamWriteTable = MakeTable<StreamWriteTransfer>();
const ScriptFieldBackendTable kConvertingReadTable = MakeTable<ConvertingReadTransfer>();
const ScriptFieldBackendTable kTypeTreeTable = MakeTable<TypeTreeBuildTransfer>();
const ScriptFieldBackendTable kRemapTable = MakeTable<RemapReferencesTransfer>();

// The common path of the six entry points: finds or builds the command list for the class and
// backend, then runs it with the instance as the outermost target.
template <class TF>
void TransferWithKey(TF& transfer, uint16_t key, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                     MonoScriptCache* cache)
{
    if (instance == nullptr || klass == nullptr)
        return;
    // Filled by the cache lookup and handed to the temporary list, so a depth warning already
    // given is not issued again by the second build.
    uint8_t warned = 0;
    const SerializationCommandList* list = GetSerializationCommands(cache, key, warned);
    // Declared outside the branch because the list pointer may refer to it until the commands have
    // run.
    SerializationCommandList temporary;
    if (list == nullptr)
    {
        // Key 2 and classes without a cache: a list for this transfer only.
        temporary.depthWarningIssued = warned;
        BuildSerializationCommandList(klass, key, temporary);
        list = &temporary;
    }
    ScriptTransferTarget target;
    // The instance is an object of its own, so the inline offset is -1, the value the nested class
    // targets use as well.
    target.isObject = 1;
    target.base = instance;
    target.klass = klass;
    target.inlineOffset = -1;
    if constexpr (kIsRead<TF>)
    {
        if (transfer.GetFlags() & kReadWriteFromSerializedFile)
        {
            // References that wait for a later component belong to this one.
            // Only an engine object's wrapper holds a native record: a plain
            // serializable instance (a nested class) keeps the reader
            // around it.
            const CommonScriptingClasses& common = GetCommonScriptingClasses();
            // With no engine base class known, the instance counts as a plain one and keeps the
            // reader already in force.
            const bool engineWrapper =
                common.engineObject != nullptr && ScriptingClassIsSubclassOf(klass, common.engineObject);
            // The scope sets the reader's id for the calls to AddPendingScriptReference. It ends
            // with this block, which is why the commands run inside it and not at the common call
            // below.
            ScriptFieldReaderScope reader(engineWrapper ? GetInstanceIDFromScriptingWrapper(instance)
                                                        : GetScriptFieldReaderID());
            ExecuteSerializationCommands(*list, &transfer, target);
            return;
        }
    }
    ExecuteSerializationCommands(*list, &transfer, target);
}
} // namespace

// A null field, a null value or a list without an items array gives the slot in its initial state,
// which the array header tests as count -1.
ScriptArraySlot ScriptArrayAccessor::GetSlot() const
{
    ScriptArraySlot slot;
    if (field == nullptr)
        return slot;
    ScriptingObjectPtr value = LoadRef(field);
    if (value == nullptr)
        return slot;
    if (!c.isList)
    {
        slot.array = reinterpret_cast<ScriptingArrayPtr>(value);
        slot.count = ScriptingArrayLength(slot.array);
        return slot;
    }
    char* list = reinterpret_cast<char*>(value);
    ScriptingArrayPtr items = reinterpret_cast<ScriptingArrayPtr>(LoadRef(list + c.listItemsOffset));
    if (items == nullptr)
        return slot;
    int32_t count;
    std::memcpy(&count, list + c.listSizeOffset, 4);
    slot.array = items;
    // A list's array is usually longer than its size: capacity 8 and size 3 give 3 elements. The
    // clamp keeps a size beyond the array or below 0 from leading outside it; size 9 with capacity
    // 8 gives 8.
    slot.count = std::clamp(count, 0, ScriptingArrayLength(items));
    return slot;
}

// The counterpart of GetSlot. An array field is simply replaced, while a list object is kept and
// gets a new items array and size.
void ScriptArrayAccessor::SetSlot(const ScriptArraySlot& slot) const
{
    if (field == nullptr)
        return;
    if (!c.isList)
    {
        StoreRef(field, slot.array);
        return;
    }
    ScriptingObjectPtr list = LoadRef(field);
    // A null list field needs a list object first. If its constructor yields none, the field stays
    // null and the read elements are dropped.
    if (list == nullptr)
        list = NewDefaultObject(c.valueClass);
    if (list == nullptr)
        return;
    char* l = reinterpret_cast<char*>(list);
    StoreRef(l + c.listItemsOffset, slot.array);
    // Items and size are written together: a size larger than the new array would break the list's
    // own indexing.
    std::memcpy(l + c.listSizeOffset, &slot.count, 4);
    StoreRef(field, list);
}

namespace
{
// Entry 0 is for backend 8 and entry 1 for backend 9; both are null until set. The pointer is
// kept, not the table's contents, so the table must stay alive.
const ScriptFieldBackendTable* g_JSONTables[2] = {};
}

void SetScriptFieldBackendTable(uint8_t backendId, const ScriptFieldBackendTable* table)
{
    // Other ids are ignored, so the six tables above cannot be replaced.
    if (backendId == 8 || backendId == 9)
        g_JSONTables[backendId - 8] = table;
}

const ScriptFieldBackendTable* GetScriptFieldBackendTable(uint8_t backendId)
{
    // Null comes back for an unknown id, and also for 8 and 9 while no table is set, so the result
    // needs a test before use.
    switch (backendId)
    {
    case 8:
    case 9: return g_JSONTables[backendId - 8];
    case 1: return &kStreamReadTable;
    case 2: return &kSwappedReadTable;
    case 3: return &kStreamWriteTable;
    case 5: return &kConvertingReadTable;
    case 6: return &kTypeTreeTable;
    case 7: return &kRemapTable;
    default: return nullptr;
    }
}

const char* ScriptPrimitiveTypeName(int code)
{
    // Indexed by code - 2, so code 8 is entry 6, "int". Names are not unique: bool (2) and 5 are
    // both "UInt8", 3 and 7 both "UInt16", so a name cannot be turned back into its code.
    static const char* const kNames[] = {"UInt8",        "UInt16", "SInt8",  "UInt8", "SInt16", "UInt16", "int",
                                         "unsigned int", "SInt64", "UInt64", "float", "double", "string"};
    return code >= 2 && code <= 14 ? kNames[code - 2] : "";
}

uint32_t ScriptPrimitiveSize(int code)
{
    // Follows the order of the names above; the two lists must be changed together. Code 14, the
    // string, has size 0 because its length varies, and so do codes outside 2 to 14.
    static const uint8_t kSizes[] = {1, 2, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 0};
    return code >= 2 && code <= 14 ? kSizes[code - 2] : 0;
}

const char* ScriptValueClassTypeName(int index)
{
    switch (index)
    {
    case kValueAnimationCurve: return "AnimationCurve";
    case kValueGradient: return "Gradient";
    case kValueRectOffset: return "RectOffset";
    case kValueGUIStyle: return "GUIStyle";
    default: break;
    }
    // An index outside the table gives an empty text and not null, so the result can be used as a
    // string directly.
    return index >= 0 && index < kPlainShapeCount ? kPlainShapes[index].typeName : "";
}

uint32_t ScriptValueClassSize(int index)
{
    // Elements of a wrapped class are object references, 8 bytes each, whatever their native value
    // takes in the stream.
    if (ScriptValueClassIsWrapped(index))
        return 8;
    return index >= 0 && index < kPlainShapeCount ? kPlainShapes[index].size : 0;
}

bool ScriptValueClassIsWrapped(int index)
{
    return index == kValueAnimationCurve || index == kValueGradient || index == kValueRectOffset ||
           index == kValueGUIStyle;
}

// The overloads differ in the key alone. The key picks a table whose functions cast the transfer
// back to one type, so it must name the backend of the overload's own transfer type; a mismatch
// would compile and go wrong at run time.
void TransferScriptFields(StreamReadTransfer& t, ScriptingObjectPtr o, ScriptingClassPtr k, MonoScriptCache* c)
{
    TransferWithKey(t, kBackendStreamRead, o, k, c);
}
void TransferScriptFields(SwappedStreamReadTransfer& t, ScriptingObjectPtr o, ScriptingClassPtr k,
                          MonoScriptCache* c)
{
    // The swapped read has no cached list, but builds the cache like the others.
    TransferWithKey(t, kBackendSwappedStreamRead, o, k, c);
}
void TransferScriptFields(StreamWriteTransfer& t, ScriptingObjectPtr o, ScriptingClassPtr k, MonoScriptCache* c)
{
    TransferWithKey(t, kBackendStreamWrite, o, k, c);
}
void TransferScriptFields(ConvertingReadTransfer& t, ScriptingObjectPtr o, ScriptingClassPtr k, MonoScriptCache* c)
{
    TransferWithKey(t, kBackendConvertingRead, o, k, c);
}
void TransferScriptFields(TypeTreeBuildTransfer& t, ScriptingObjectPtr o, ScriptingClassPtr k, MonoScriptCache* c)
{
    TransferWithKey(t, kBackendTypeTreeBuild, o, k, c);
}
void TransferScriptFields(RemapReferencesTransfer& t, ScriptingObjectPtr o, ScriptingClassPtr k,
                          MonoScriptCache* c)
{
    TransferWithKey(t, kBackendRemapReferences, o, k, c);
}
