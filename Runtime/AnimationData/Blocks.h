#pragma once

// In-place animation blocks: plain records whose links are self-relative
// offsets, so a block tree read into one arena, or copied as a whole, is
// used where it lies. Here: the offset pointer, the vector value types and
// the transfer helpers every block routine is written with (sub-blocks,
// counted arrays, static arrays), and the blob image writer.
//
// Readers allocate from the allocator set as the transfer's user data
// (SetTransferAllocator). Every stored count is checked against the bytes
// left before anything is allocated; a reader that finds data it cannot hold
// marks the stream corrupt, so the object fails to load.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/AnimationData/Allocator.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace zuzuvoz
{
// Meta flag of vector nodes in a type tree.
enum : uint32_t
{
    kVectorTypeMetaFlag = 0x200000,
};

template <class T> class OffsetPtr
{
public:
    typedef T value_type;
    OffsetPtr() = default;
    // A link copied alone would measure from its new place.
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    T* Get() const
    {
        return m_Offset == 0 ? nullptr : reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + intptr_t(m_Offset));
    }
    void Set(T* target)
    {
        m_Offset =
            target == nullptr ? 0 : int64_t(reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(this));
    }
    OffsetPtr& operator=(T* target)
    {
        Set(target);
        return *this;
    }
    bool IsNull() const { return m_Offset == 0; }
    explicit operator bool() const { return m_Offset != 0; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t i) const { return Get()[i]; }
    int64_t GetOffset() const { return m_Offset; }
    void SetOffset(int64_t offset) { m_Offset = offset; }

private:
    int64_t m_Offset = 0;
};

template <class T> struct IsOffsetPtr : std::false_type
{
};
template <class T> struct IsOffsetPtr<OffsetPtr<T>> : std::true_type
{
};

struct alignas(16) float3
{
    float x = 0, y = 0, z = 0, w = 0;
    float3() = default;
    float3(float x_, float y_, float z_, float w_ = 0) : x(x_), y(y_), z(z_), w(w_) {}
    static const char* GetTypeString() { return "float3"; }
    static constexpr bool kVectorNode = true;
    static constexpr size_t kStreamBytes = 12;
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(x, "x");
        t.Transfer(y, "y");
        t.Transfer(z, "z");
    }
};

struct alignas(16) float4
{
    float x = 0, y = 0, z = 0, w = 0;
    float4() = default;
    float4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static const char* GetTypeString() { return "float4"; }
    static constexpr bool kVectorNode = true;
    static constexpr size_t kStreamBytes = 16;
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(x, "x");
        t.Transfer(y, "y");
        t.Transfer(z, "z");
        t.Transfer(w, "w");
    }
};

struct xform
{
    float3 t{0, 0, 0, 0};
    float4 q{0, 0, 0, 1};
    float3 s{1, 1, 1, 1};
    static const char* GetTypeString() { return "xform"; }
    static constexpr size_t kStreamBytes = 40;
    template <class TF> void Transfer(TF& transfer);
};

// Sign vectors the Euler-to-quaternion conversion applies, per rotation
// order 0 to 5.
enum
{
    kRotationOrderCount = 6
};
struct RotationOrderSigns
{
    float4 first;
    float4 second;
};
// An order out of range gives order 0's.
const RotationOrderSigns& GetRotationOrderSigns(int order);

// Start-up, while classes are registered and before any clip is bound: the
// human curve names and the older field names of the controller blocks.
// Running it again changes nothing.
void InitializeAnimationDataTables();

// Flags a field's node carries: vector nodes are marked.
template <class T> constexpr uint32_t BlockFieldFlags()
{
    if constexpr (requires { T::kVectorNode; })
        return kVectorTypeMetaFlag;
    else
        return 0;
}

// The fewest stream bytes one element can take (the bound for stored counts).
template <class T> constexpr size_t MinStreamBytes()
{
    if constexpr (std::is_arithmetic_v<T>)
        return sizeof(T);
    else if constexpr (requires { T::kStreamBytes; })
        return T::kStreamBytes;
    else
        return 1;
}

template <class TF> constexpr bool kIsTypeTreeTransfer = std::is_same_v<TF, TypeTreeBuildTransfer>;
template <class TF> constexpr bool kIsConvertingTransfer = std::is_same_v<TF, ConvertingReadTransfer>;
template <class TF>
constexpr bool kIsStreamReadTransfer =
    std::is_same_v<TF, StreamReadTransfer> || std::is_same_v<TF, SwappedStreamReadTransfer>;
template <class TF> constexpr bool kIsStreamWriteTransfer = std::is_same_v<TF, StreamWriteTransfer>;
template <class TF> constexpr bool kIsRemapTransfer = std::is_same_v<TF, RemapReferencesTransfer>;

// The allocator readers take block memory from.
inline void SetTransferAllocator(TransferBase& transfer, memory::Allocator* allocator)
{
    transfer.SetUserData(allocator);
}
inline memory::Allocator* GetTransferAllocator(const TransferBase& transfer)
{
    return static_cast<memory::Allocator*>(transfer.GetUserData());
}

// Marks the data being read unusable (the object fails to load).
template <class TF> void RefuseStoredData(TF& t)
{
    if constexpr (kIsStreamReadTransfer<TF> || kIsConvertingTransfer<TF>)
        t.GetCachedReader().ReportCorrupted();
}
// Whether a reader has met data it refused (or ran past the end).
template <class TF> bool StoredDataRefused(TF& t)
{
    if constexpr (kIsStreamReadTransfer<TF> || kIsConvertingTransfer<TF>)
        return t.GetCachedReader().IsOutOfBounds();
    else
        return false;
}

// A new T (defaults set) from the allocator, or null.
template <class T> T* NewBlock(memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(T), alignof(T));
    return memory == nullptr ? nullptr : new (memory) T();
}
// count defaults (null for 0 or a failed allocation).
template <class T> T* NewBlockArray(uint32_t count, memory::Allocator& allocator)
{
    if (count == 0)
        return nullptr;
    if (uint64_t(count) * sizeof(T) > uint64_t(SIZE_MAX) / 2)
        return nullptr;
    void* memory = allocator.Allocate(size_t(count) * sizeof(T), alignof(T));
    if (memory == nullptr)
        return nullptr;
    T* elements = static_cast<T*>(memory);
    for (uint32_t i = 0; i < count; ++i)
        new (elements + i) T();
    return elements;
}

// A field of any block type (scalars, vectors, inline records).
template <class TF, class T> void TransferBlockField(TF& t, T& value, const char* name)
{
    if constexpr (!kIsRemapTransfer<TF>)
        t.Transfer(value, name, BlockFieldFlags<T>());
}

template <class TF, class T> void TransferOffsetPtr(TF& t, OffsetPtr<T>& pointer, const char* name);

namespace detail
{
template <class TF, class E> void TransferElement(TF& t, E& element)
{
    if constexpr (IsOffsetPtr<E>::value)
        TransferOffsetPtr(t, element, "data");
    else
        t.Transfer(element, "data", BlockFieldFlags<E>());
}

// Elements whose memory is their stream form: the native-order reader
// takes a whole array of them in one read ("float3" has a padded slot).
template <class E> constexpr bool ReadsAsOneBlock()
{
    if constexpr (std::is_arithmetic_v<E>)
        return true;
    else if constexpr (requires { E::kVectorNode; E::kStreamBytes; })
        return sizeof(E) == E::kStreamBytes;
    else
        return false;
}

// Allocates the element array of a stored count; refuses counts the bytes
// left cannot hold, and arrays the allocator cannot give.
template <class TF, class E>
bool AllocateStoredArray(TF& t, int64_t stored, uint64_t remaining, size_t minBytes, uint32_t& count,
                         OffsetPtr<E>& data)
{
    if (stored < 0 || uint64_t(stored) > remaining / (minBytes == 0 ? 1 : minBytes))
    {
        RefuseStoredData(t);
        return false;
    }
    count = uint32_t(stored);
    if (count == 0)
    {
        data.Set(nullptr);
        return true;
    }
    memory::Allocator* allocator = GetTransferAllocator(t);
    E* elements = allocator != nullptr ? NewBlockArray<E>(count, *allocator) : nullptr;
    if (elements == nullptr)
    {
        count = 0;
        data.Set(nullptr);
        RefuseStoredData(t);
        return false;
    }
    data.Set(elements);
    return true;
}

// The fewest bytes a stored node takes: fixed sizes as stored, a variable
// array at least its count, a variable record the sum of its children.
inline uint64_t MinStoredBytes(const TypeTreeIterator& node, int depth = 0)
{
    if (node.IsNull() || depth > 64)
        return 0;
    const TypeTreeNode& n = node.Node();
    if (n.byteSize >= 0)
        return uint64_t(n.byteSize);
    if (n.isArray)
        return 4;
    uint64_t sum = 0;
    for (TypeTreeIterator c = node.FirstChild(); !c.IsNull(); c = c.NextSibling())
        sum += MinStoredBytes(c, depth + 1);
    return sum;
}

template <class E> void DescribeArray(TypeTreeBuildTransfer& t, const char* name, const char* typeName)
{
    t.BeginField(name, typeName, nullptr, 0);
    t.BeginArray("Array", "Array", nullptr, 0);
    E element{};
    TransferElement(t, element);
    t.EndArray();
    t.EndField();
}
} // namespace detail

// A link to a sub-block: "OffsetPtr" with one child "data". Readers
// allocate a null target; the writer writes a null one as a default block.
template <class TF, class T> void TransferOffsetPtr(TF& t, OffsetPtr<T>& pointer, const char* name)
{
    if constexpr (kIsRemapTransfer<TF>)
        return;
    else if constexpr (kIsTypeTreeTransfer<TF>)
    {
        t.BeginField(name, "OffsetPtr", &pointer, 0);
        T local{};
        t.Transfer(local, "data", BlockFieldFlags<T>());
        t.EndField();
    }
    else if constexpr (kIsStreamWriteTransfer<TF>)
    {
        if (pointer.IsNull())
        {
            T local{};
            t.Transfer(local, "data", BlockFieldFlags<T>());
        }
        else
            t.Transfer(*pointer, "data", BlockFieldFlags<T>());
    }
    else
    {
        if constexpr (kIsConvertingTransfer<TF>)
        {
            ConversionFunction* conversion = nullptr;
            int found = t.BeginField(name, "OffsetPtr", &conversion, 0);
            // Absent keeps the link; a stored field of another kind cannot
            // be a link.
            if (found == 0)
                return;
            if (found < 0)
            {
                t.EndField();
                return;
            }
        }
        if (StoredDataRefused(t))
        {
            if constexpr (kIsConvertingTransfer<TF>)
                t.EndField();
            return;
        }
        if (pointer.IsNull())
        {
            memory::Allocator* allocator = GetTransferAllocator(t);
            T* target = allocator != nullptr ? NewBlock<T>(*allocator) : nullptr;
            if (target == nullptr)
            {
                RefuseStoredData(t);
                if constexpr (kIsConvertingTransfer<TF>)
                    t.EndField();
                return;
            }
            pointer.Set(target);
        }
        t.Transfer(*pointer, "data", BlockFieldFlags<T>());
        if constexpr (kIsConvertingTransfer<TF>)
            t.EndField();
    }
}

// A counted array ("vector" / "Array" / "data"): a 32-bit count and a link
// to count contiguous elements. Reading replaces the array with a new one of
// the stored size (the old one belongs to the arena).
template <class TF, class E>
void TransferBlockArray(TF& t, uint32_t& count, OffsetPtr<E>& data, const char* name, const char* typeName = "vector")
{
    if constexpr (kIsRemapTransfer<TF>)
        return;
    else if constexpr (kIsTypeTreeTransfer<TF>)
        detail::DescribeArray<E>(t, name, typeName);
    else if constexpr (kIsStreamWriteTransfer<TF>)
    {
        E* elements = data.Get();
        uint32_t n = elements == nullptr ? 0 : count;
        t.WriteValue(int32_t(n));
        for (uint32_t i = 0; i < n; ++i)
            detail::TransferElement(t, elements[i]);
    }
    else if constexpr (kIsStreamReadTransfer<TF>)
    {
        if (StoredDataRefused(t))
            return;
        int32_t stored = 0;
        t.ReadValue(stored);
        if (!detail::AllocateStoredArray(t, stored, t.GetCachedReader().RemainingBytes(), MinStreamBytes<E>(), count,
                                         data))
            return;
        E* elements = data.Get();
        if constexpr (std::is_same_v<TF, StreamReadTransfer> && detail::ReadsAsOneBlock<E>())
        {
            if (count == 0)
                return;
            t.GetCachedReader().Read(static_cast<void*>(elements), size_t(count) * sizeof(E));
            if constexpr (std::is_same_v<E, bool>)
            {
                // Any byte other than 0 is true; a bool holds only 0 and 1.
                uint8_t* bytes = reinterpret_cast<uint8_t*>(elements);
                for (uint32_t i = 0; i < count; ++i)
                    bytes[i] = bytes[i] != 0 ? 1 : 0;
            }
        }
        else
            for (uint32_t i = 0; i < count && !StoredDataRefused(t); ++i)
                detail::TransferElement(t, elements[i]);
    }
    else if constexpr (kIsConvertingTransfer<TF>)
    {
        ConversionFunction* conversion = nullptr;
        int found = t.BeginField(name, typeName, &conversion, ConvertingReadTransfer::kAnyStoredTypeName);
        if (found == 0)
            return;
        int32_t stored = 0;
        if (found < 0 || StoredDataRefused(t) || !t.BeginArray("Array", "Array", stored))
        {
            t.EndField();
            return;
        }
        // Bound by the fewest bytes a stored element can take.
        TypeTreeIterator node = t.GetCurrentNode();
        TypeTreeIterator element = node.IsNull() ? TypeTreeIterator() : node.ArrayElement();
        uint64_t elementBytes = detail::MinStoredBytes(element);
        size_t minBytes = elementBytes > 0 ? size_t(elementBytes) : 1;
        CachedReader& cache = t.GetCachedReader();
        uint64_t at = t.GetCurrentPosition();
        uint64_t limit = cache.GetMaxPosition();
        uint64_t remaining = at < limit ? limit - at : 0;
        if (detail::AllocateStoredArray(t, stored, remaining, minBytes, count, data))
        {
            E* elements = data.Get();
            for (uint32_t i = 0; i < count && !StoredDataRefused(t); ++i)
                detail::TransferElement(t, elements[i]);
        }
        t.EndArray();
        t.EndField();
    }
}

// A fixed number of elements inline ("staticvector"): written with the
// capacity as its count; readers keep at most the capacity and skip the rest.
template <class TF, class E, size_t N> void TransferStaticArray(TF& t, E (&elements)[N], const char* name)
{
    if constexpr (kIsRemapTransfer<TF>)
        return;
    else if constexpr (kIsTypeTreeTransfer<TF>)
        detail::DescribeArray<E>(t, name, "staticvector");
    else if constexpr (kIsStreamWriteTransfer<TF>)
    {
        t.WriteValue(int32_t(N));
        for (size_t i = 0; i < N; ++i)
            detail::TransferElement(t, elements[i]);
    }
    else
    {
        int32_t stored = 0;
        if constexpr (kIsConvertingTransfer<TF>)
        {
            ConversionFunction* conversion = nullptr;
            int found = t.BeginField(name, "staticvector", &conversion, ConvertingReadTransfer::kAnyStoredTypeName);
            if (found == 0)
                return;
            if (found < 0 || !t.BeginArray("Array", "Array", stored))
            {
                t.EndField();
                return;
            }
        }
        else
        {
            if (StoredDataRefused(t))
                return;
            t.ReadValue(stored);
            if (stored < 0 || uint64_t(stored) > t.GetCachedReader().RemainingBytes() / MinStreamBytes<E>())
            {
                RefuseStoredData(t);
                return;
            }
        }
        for (int32_t i = 0; i < stored && !StoredDataRefused(t); ++i)
        {
            if (size_t(i) < N)
                detail::TransferElement(t, elements[i]);
            else
            {
                E surplus{};
                detail::TransferElement(t, surplus);
            }
        }
        if constexpr (kIsConvertingTransfer<TF>)
        {
            t.EndArray();
            t.EndField();
        }
    }
}

template <class TF> void xform::Transfer(TF& transfer)
{
    TransferBlockField(transfer, t, "t");
    TransferBlockField(transfer, q, "q");
    TransferBlockField(transfer, s, "s");
}

// Copies a block tree into one buffer (64-bit offsets, running byte
// order): each block as it lies in memory, each link re-measured inside the
// buffer, targets appended depth first at their alignment. A null link or an
// empty array is 0 and takes no bytes. Blocks name their links through
// `template <class W> void BlobLinks(W&) const`.
class BlockBlobWriter
{
public:
    explicit BlockBlobWriter(dynamic_array<uint8_t>& output) : m_Output(output) {}

    template <class T> size_t WriteRoot(const T& root)
    {
        size_t at = Reserve(sizeof(T), alignof(T));
        WriteBlockAt(at, root);
        return at;
    }

    // A link of the block being written, to count elements.
    template <class E> void Link(const OffsetPtr<E>& link, uint32_t count = 1)
    {
        size_t field = m_BlockAt + size_t(reinterpret_cast<const uint8_t*>(&link) - m_BlockBase);
        const E* source = link.Get();
        int64_t offset = 0;
        if (source != nullptr && count != 0)
        {
            size_t at = Reserve(size_t(count) * sizeof(E), alignof(E));
            for (uint32_t i = 0; i < count; ++i)
                WriteBlockAt(at + i * sizeof(E), source[i]);
            offset = int64_t(at) - int64_t(field);
        }
        std::memcpy(m_Output.data() + field, &offset, sizeof(offset));
    }

private:
    template <class T> void WriteBlockAt(size_t at, const T& block)
    {
        if constexpr (IsOffsetPtr<T>::value)
        {
            ScopedBlock scope(*this, at, reinterpret_cast<const uint8_t*>(&block));
            Link(block, 1);
        }
        else
        {
            std::memcpy(m_Output.data() + at, &block, sizeof(T));
            if constexpr (requires { block.BlobLinks(*this); })
            {
                ScopedBlock scope(*this, at, reinterpret_cast<const uint8_t*>(&block));
                block.BlobLinks(*this);
            }
        }
    }
    struct ScopedBlock
    {
        ScopedBlock(BlockBlobWriter& w, size_t at, const uint8_t* base)
            : writer(w), savedAt(w.m_BlockAt), savedBase(w.m_BlockBase)
        {
            w.m_BlockAt = at;
            w.m_BlockBase = base;
        }
        ~ScopedBlock()
        {
            writer.m_BlockAt = savedAt;
            writer.m_BlockBase = savedBase;
        }
        BlockBlobWriter& writer;
        size_t savedAt;
        const uint8_t* savedBase;
    };
    size_t Reserve(size_t size, size_t alignment)
    {
        size_t at = (m_Output.size() + alignment - 1) & ~(alignment - 1);
        m_Output.resize_initialized(at + size, 0);
        return at;
    }

    dynamic_array<uint8_t>& m_Output;
    size_t m_BlockAt = 0;
    const uint8_t* m_BlockBase = nullptr;
};

// The blob image of a block tree; the buffer is 16-byte aligned, so the
// image works in place there or at any copy of it on such an address.
template <class T> void BlobWrite(const T& root, dynamic_array<uint8_t>& output)
{
    output.clear();
    BlockBlobWriter writer(output);
    writer.WriteRoot(root);
}

// The byte size one block takes in a blob image (its tree excluded).
template <class T> constexpr size_t BlobSize()
{
    return sizeof(T);
}

// Reads a block tree's root from a stream or stored tree, allocating it
// when the link is null.
template <class TF, class T> void TransferBlockRoot(TF& t, OffsetPtr<T>& root, const char* name)
{
    TransferOffsetPtr(t, root, name);
}
} // namespace zuzuvoz
