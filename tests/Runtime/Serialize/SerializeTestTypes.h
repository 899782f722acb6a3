/*
 * Supplies structures whose templated Transfer methods name their fields in stream order, and
 * helpers that run such a method through a chosen backend. One Transfer serves writing, reading
 * and tree building, so the order of its calls is the stream layout. WriteToBytes turns an object
 * into bytes, ReadFromBytes fills another object from them, and BuildTree describes the layout for
 * SwapStreamByTree, which follows that tree to turn the bytes into the other byte order.
 * MakeEverything provides a filled object to send round that path.
 */
#pragma once

// Test structures covering every field shape, and helpers that write and
// read them through the backends.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

// A stand-in object reference: an instance id.
struct TestRef
{
    int32_t id = 0;
    bool operator==(const TestRef&) const = default;
};

// Marks TestRef as an object reference instead of a structure with fields. The id passes through
// GetInstanceID and SetInstanceID, so a backend can read or replace it without touching the
// member.
template <>
struct SerializeTraits<TestRef>
{
    static constexpr SerializeKind kKind = kSerializeReference;
    static const char* GetTypeString() { return "PPtr<Object>"; }
    static int32_t GetInstanceID(const TestRef& r) { return r.id; }
    template <class TF>
    static void SetInstanceID(TestRef& r, int32_t id, TF&)
    {
        r.id = id;
    }
};

struct Inner
{
    float x = 0, y = 0;
    std::string label;
    TestRef target;
    static const char* GetTypeString() { return "Inner"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(x, "x");
        t.Transfer(y, "y");
        t.Transfer(label, "label");
        // The mask travels with the reference as its flags. The reference visitor hands it to its
        // functor, which is how a test tells this field from a reference transferred without
        // flags.
        t.Transfer(target, "target", kStrongPPtrMask);
    }
    bool operator==(const Inner&) const = default;
};

struct Sample
{
    int32_t i = 0;
    bool b = false;
    std::string s;
    static const char* GetTypeString() { return "Sample"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(i, "m_Int");
        t.Transfer(b, "m_Bool");
        // The int and the bool end at offset 5; padding to 8 puts the string's length on a
        // four-byte boundary.
        t.Align();
        t.Transfer(s, "m_Str");
    }
    bool operator==(const Sample&) const = default;
};

struct Everything
{
    int8_t i8 = 0;
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    float f = 0;
    double d = 0;
    bool flag = false;
    std::string name;
    std::vector<int32_t> ints;
    std::vector<std::string> names;
    std::vector<Inner> inners;
    dynamic_array<float> floats{kMemTempAlloc};
    dynamic_array<uint8_t> blob{kMemTempAlloc};
    Inner inner;
    TestRef ref;
    std::vector<TestRef> refs;
    static const char* GetTypeString() { return "Everything"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(2);
        t.Transfer(i8, "m_I8");
        t.Transfer(u8, "m_U8");
        t.Transfer(i16, "m_I16");
        t.Transfer(u16, "m_U16");
        t.Transfer(i32, "m_I32");
        t.Transfer(u32, "m_U32");
        t.Transfer(i64, "m_I64");
        t.Transfer(u64, "m_U64");
        t.Transfer(f, "m_Float");
        t.Transfer(d, "m_Double");
        t.Transfer(flag, "m_Flag");
        // The fields above take 1+1+2+2+4+4+8+8+4+8+1 = 43 bytes without gaps, so this adds one
        // byte to reach 44.
        t.Align();
        t.Transfer(name, "m_Name");
        t.Transfer(ints, "m_Ints");
        t.Transfer(names, "m_Names");
        t.Transfer(inners, "m_Inners");
        t.Transfer(floats, "m_Floats");
        t.TransferTypeless(blob, "m_Blob");
        t.Transfer(inner, "m_Inner");
        t.Transfer(ref, "m_Ref");
        t.Transfer(refs, "m_Refs");
    }
    bool operator==(const Everything& o) const
    {
        // The dynamic_array members compare sizes before contents, because std::equal with three
        // iterators assumes that the second range is at least as long as the first.
        return i8 == o.i8 && u8 == o.u8 && i16 == o.i16 && u16 == o.u16 && i32 == o.i32 && u32 == o.u32 &&
               i64 == o.i64 && u64 == o.u64 && f == o.f && d == o.d && flag == o.flag && name == o.name &&
               ints == o.ints && names == o.names && inners == o.inners && floats.size() == o.floats.size() &&
               std::equal(floats.begin(), floats.end(), o.floats.begin()) && blob.size() == o.blob.size() &&
               std::equal(blob.begin(), blob.end(), o.blob.begin()) && inner == o.inner && ref == o.ref &&
               refs == o.refs;
    }
};

inline Everything MakeEverything()
{
    Everything e;
    e.i8 = -5;
    e.u8 = 200;
    e.i16 = -30000;
    e.u16 = 60000;
    e.i32 = -123456789;
    e.u32 = 4000000000u;
    e.i64 = -1234567890123LL;
    // Eight different bytes, so a wrong byte order cannot give the same value.
    e.u64 = 0xF123456789ABCDEFull;
    e.f = 3.25f;
    e.d = -1.0 / 3.0;
    e.flag = true;
    e.name = "hello world";
    e.ints = {1, -2, 3, 1 << 30};
    // Lengths 0, 1 and 5 need 0, 3 and 3 bytes of padding to reach a four-byte boundary.
    e.names = {"", "a", "abcde"};
    e.inners = {{1.5f, 2.5f, "first", {7}}, {-1, 0, "", {0}}, {9, 8, "third one", {-3}}};
    for (int i = 0; i < 70; ++i)
        e.floats.push_back(float(i) * 0.5f);
    // The values wrap at 256 (i = 86 gives 258, stored as 2), and 301 bytes is not a multiple of
    // four, so the block's end needs padding.
    for (int i = 0; i < 301; ++i)
        e.blob.push_back(uint8_t(i * 3));
    e.inner = {4, 5, "in", {11}};
    e.ref = {42};
    e.refs = {{1}, {0}, {-9}};
    return e;
}

// Takes a non-const reference because Transfer also serves readers and so is not const. The flags
// go to the writer unchanged.
template <class T>
dynamic_array<uint8_t> WriteToBytes(T& data, uint32_t flags = 0)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(flags);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(data, T::GetTypeString());
    // Writing has to be completed while the sink still exists and before bytes is handed back.
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Reader is named by the caller and T is deduced. The result is the position at which reading
// ended: the full size when the stream was consumed exactly.
template <class Reader, class T>
uint64_t ReadFromBytes(T& data, const dynamic_array<uint8_t>& bytes, uint32_t flags = 0)
{
    MemoryCacheReader source(bytes);
    Reader reader(flags);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    reader.TransferRoot(data, T::GetTypeString());
    return reader.GetCachedReader().End();
}

// Uses the same root type name as WriteToBytes, so a tree and a stream made from one type describe
// the same root.
template <class T>
void BuildTree(T& data, TypeTree& tree, uint32_t flags = 0)
{
    BuildTypeTreeOf(data, T::GetTypeString(), tree, flags);
}

// Reverses every scalar of a native stream, walking the type tree: the
// stream a device of the other byte order writes.
dynamic_array<uint8_t> SwapStreamByTree(TypeTree& tree, const dynamic_array<uint8_t>& bytes);
