/*
 * Moves objects to and from a flat byte stream. Transfer picks a path at compile time from the
 * kind in SerializeTraits; containers call it again for their elements, and other types have their
 * own Transfer routine run with this backend, which calls back for the fields. Position alone
 * identifies a field, so reading and writing must visit the same fields in the same order. The
 * cursor lives in m_Cache, which also takes the reports of damaged data; the methods here return
 * no failure.
 */
#pragma once

// The three stream backends: StreamReadTransfer (device byte order),
// SwappedStreamReadTransfer (every multi-byte value reversed) and
// StreamWriteTransfer. Stream layout: fields in routine order, no padding
// unless the routine aligns (to 4); arrays and strings carry a signed 32-bit
// count; a string is followed by alignment; a reference is a 32-bit file id
// and a 64-bit path id, unaligned.

#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferBase.h"

struct ResourceImageTable;

// The reading backends share everything; Derived::kSwaps (a compile-time
// constant) says whether multi-byte values are reversed.
template <class Derived>
class StreamReadTransferCommon : public TransferBase
{
public:
    using TransferBase::TransferBase;

    CachedReader& GetCachedReader() { return m_Cache; }

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    // Version questions get fixed answers, so upgrade branches in a type's routine do not run
    // here. Use this backend only for data whose stored layout matches the code's.
    bool IsVersionSmallerOrEqual(int) const { return false; }
    bool IsCurrentVersion() const { return true; }
    void SetVersion(int) {}
    void Align() { m_Cache.Align4(); }

    template <class T>
    void TransferRoot(T& data, const char*)
    {
        Transfer(data, "Base");
    }

    template <class T>
    void Transfer(T& data, const char* = nullptr, uint32_t = 0)
    {
        // The name and flags are ignored: passing kAlignBytesFlag to this method moves nothing,
        // the routine has to call Align itself. The branches use if constexpr because a discarded
        // one is not instantiated; a plain if would demand a Transfer member even on an int.
        typedef SerializeTraits<T> Traits;
        if constexpr (Traits::kKind == kSerializeScalar)
            ReadValue(data);
        else if constexpr (Traits::kKind == kSerializeString)
            ReadString(data);
        else if constexpr (Traits::kKind == kSerializeArray)
            TransferSTLStyleArray(data);
        else if constexpr (Traits::kKind == kSerializeReference)
            ReadReference(data);
        else if constexpr (Traits::kKind == kSerializeMap)
            ReadMap(data);
        else if constexpr (Traits::kKind == kSerializeScalarProxy)
        {
            // The proxy is read, and swapped if needed, in its stored form before FromProxy
            // converts it; swapping the converted value would scramble it.
            typename Traits::proxy_type stored{};
            ReadValue(stored);
            Traits::FromProxy(data, stored);
        }
        else
            data.Transfer(Self());
    }

    template <class T>
    void TransferSTLStyleArray(T& data, uint32_t = 0)
    {
        typedef typename SerializeTraits<T>::value_type Element;
        int32_t count = ReadCount();
        // Plain scalars are read as one block and then swapped in place: a 16-bit 0x1234 stored in
        // the other order arrives as 0x3412 and is turned back. Bools are excluded because each
        // byte has to be reduced to 0 or 1.
        if constexpr (SerializeTraits<Element>::kKind == kSerializeScalar && !std::is_same_v<Element, bool>)
        {
            ResizeArrayForOverwrite(data, size_t(count));
            // A resize that could not allocate leaves a shorter array: never
            // read past it.
            if (data.size() != size_t(count))
            {
                m_Cache.ReportCorrupted();
                return;
            }
            if (count > 0)
            {
                m_Cache.Read(&data[0], size_t(count) * sizeof(Element));
                if constexpr (sizeof(Element) > 1 && Derived::kSwaps)
                    for (int32_t i = 0; i < count; ++i)
                        SwapEndianBytes(data[size_t(i)]);
            }
        }
        else
        {
            SerializeTraits<T>::Resize(data, size_t(count));
            for (int32_t i = 0; i < count; ++i)
                Transfer(data[size_t(i)], "data");
        }
    }

    // Byte block: count, bytes, alignment. The writer aligns after an empty
    // block too, so the reader does as well (skipping it would misread every
    // field after an empty block that starts unaligned).
    void TransferTypeless(dynamic_array<uint8_t>& data, const char* = nullptr, uint32_t = 0)
    {
        int32_t count = ReadCount();
        data.resize_uninitialized(size_t(count));
        if (count != 0)
            m_Cache.Read(data.data(), size_t(count));
        m_Cache.Align4();
    }
    // Skips a byte block without a destination.
    void SkipTypeless()
    {
        // Must consume exactly what TransferTypeless does, or every later field shifts: a count of
        // 5 at an aligned cursor takes 4 + 5 bytes and 3 of padding, 12 in all.
        int32_t count = ReadCount();
        if (count != 0)
            m_Cache.Skip(count);
        m_Cache.Align4();
    }

    // A scalar at the cursor.
    template <class T>
    void ReadValue(T& value)
    {
        m_Cache.Read(value);
        if constexpr (Derived::kSwaps)
            SwapEndianBytes(value);
    }
    // Any byte other than 0 reads as true: a C++ bool holds only 0 and 1,
    // whatever byte the file holds.
    void ReadValue(bool& value)
    {
        // For a bool argument this non-template overload wins over the template, so Transfer gets
        // here without a case of its own.
        uint8_t b;
        m_Cache.ReadByte(b);
        value = b != 0;
    }

    // Neither call swaps, even in the swapped backend; multi-byte data read this way keeps the
    // file's byte order.
    void ReadDirect(void* destination, size_t size) { m_Cache.Read(destination, size); }
    void ReadRaw(void* destination, size_t size) { m_Cache.Read(destination, size); }

protected:
    Derived& Self() { return static_cast<Derived&>(*this); }

    // A count beyond the bytes left cannot be real data: the stream is
    // reported corrupt and the container comes back empty.
    int32_t ReadCount()
    {
        int32_t count = 0;
        ReadValue(count);
        // Each element is taken to need at least one byte: with 100 bytes left, a count of 101 or
        // -1 is refused and 100 passes. The element size plays no part in this test.
        if (count < 0 || uint64_t(count) > m_Cache.RemainingBytes())
        {
            m_Cache.ReportCorrupted();
            return 0;
        }
        return count;
    }

    void ReadString(std::string& data)
    {
        // Alignment follows the text even when it is empty. From an aligned cursor, five
        // characters take 4 + 5 + 3 = 12 bytes and an empty string takes 4.
        int32_t count = ReadCount();
        data.resize(size_t(count));
        if (count != 0)
            m_Cache.Read(&data[0], size_t(count));
        m_Cache.Align4();
    }
    template <class S>
    void ReadString(S& data)
    {
        std::string text;
        ReadString(text);
        AssignReadString(data, text);
    }

    template <class T>
    void ReadReference(T& data)
    {
        int32_t fileID = 0;
        int64_t pathID = 0;
        ReadValue(fileID);
        ReadValue(pathID);
        // Outside serialized files the file id slot carries the instance id itself and the path id
        // is read only to move the cursor, so a reference takes 12 bytes in both modes.
        int32_t instanceID = fileID;
        if (NeedsInstanceIDRemapping())
        {
            SerializedReferenceResolver* resolver = GetSerializedReferenceResolver();
            instanceID = resolver != nullptr ? resolver->LocalToInstanceID(fileID, pathID) : 0;
        }
        SerializeTraits<T>::SetInstanceID(data, instanceID, *this);
    }

    template <class T>
    void ReadMap(T& data)
    {
        typedef SerializeTraits<T> Traits;
        int32_t count = ReadCount();
        // Old entries are dropped first, so they do not mix with the stream's. The bounds test in
        // the loop ends it early when the stream runs out, since ReadCount allows for just one
        // byte per entry.
        Traits::Clear(data);
        for (int32_t i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
        {
            typename Traits::value_type entry;
            Transfer(entry, "data");
            Traits::Insert(data, entry);
        }
    }

    CachedReader m_Cache;
};

class StreamReadTransfer : public StreamReadTransferCommon<StreamReadTransfer>
{
public:
    // The common base may read this only inside method bodies: the derived class is still
    // incomplete when the base is instantiated, but complete by the time a body is.
    static constexpr bool kSwaps = false;
    using StreamReadTransferCommon::StreamReadTransferCommon;

    // The resource images of the file being read (null outside serialized files).
    void SetResourceImages(const ResourceImageTable* images) { m_ResourceImages = images; }
    const ResourceImageTable* GetResourceImages() const { return m_ResourceImages; }

private:
    // Borrowed: the table is neither copied nor freed here, so it must outlive the reads that use
    // it.
    const ResourceImageTable* m_ResourceImages = nullptr;
};

class SwappedStreamReadTransfer : public StreamReadTransferCommon<SwappedStreamReadTransfer>
{
public:
    static constexpr bool kSwaps = true;
    using StreamReadTransferCommon::StreamReadTransferCommon;

    // Reads at the cursor and reverses all the bytes.
    template <class T>
    void ReadSwapped(T& value)
    {
        // kSwaps is true here, so ReadValue has already reversed the bytes; swapping the result
        // again would undo it.
        ReadValue(value);
    }
};

// Writes the layout that StreamReadTransfer reads back. Values leave in memory byte order; nothing
// here swaps.
class StreamWriteTransfer : public TransferBase
{
public:
    explicit StreamWriteTransfer(uint32_t flags = 0, int32_t targetPlatform = kTargetPlatformPlayer)
        : TransferBase(flags), m_TargetPlatform(targetPlatform)
    {
    }

    CachedWriter& GetCachedWriter() { return m_Cache; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    bool IsVersionSmallerOrEqual(int) const { return false; }
    bool IsCurrentVersion() const { return true; }
    void SetVersion(int) {}
    void Align() { m_Cache.Align4(); }

    template <class T>
    void TransferRoot(T& data, const char*)
    {
        Transfer(data, "Base");
    }

    template <class T>
    void Transfer(T& data, const char* = nullptr, uint32_t = 0)
    {
        typedef SerializeTraits<T> Traits;
        if constexpr (Traits::kKind == kSerializeScalar)
            WriteValue(data);
        else if constexpr (Traits::kKind == kSerializeString)
        {
            int32_t count = int32_t(Traits::Size(data));
            WriteValue(count);
            m_Cache.Write(Traits::Data(data), size_t(count));
            m_Cache.Align4();
        }
        else if constexpr (Traits::kKind == kSerializeArray)
            TransferSTLStyleArray(data);
        else if constexpr (Traits::kKind == kSerializeReference)
        {
            int32_t instanceID = SerializeTraits<T>::GetInstanceID(data);
            int32_t fileID = instanceID;
            int64_t pathID = 0;
            if (NeedsInstanceIDRemapping())
            {
                SerializedReferenceResolver* resolver = GetSerializedReferenceResolver();
                // Cleared so that, without a resolver, the reference is written as 0 and 0 instead
                // of storing a live instance id as if it were a file index.
                fileID = 0;
                if (resolver != nullptr)
                    resolver->InstanceIDToLocal(instanceID, fileID, pathID);
            }
            WriteValue(fileID);
            WriteValue(pathID);
        }
        else if constexpr (Traits::kKind == kSerializeMap)
        {
            WriteValue(int32_t(data.size()));
            for (const auto& element : data)
            {
                // Transfer takes a non-const reference and the loop sees const elements, so each
                // pair is copied into an entry first.
                typename Traits::value_type entry{element.first, element.second};
                Transfer(entry, "data");
            }
        }
        else if constexpr (Traits::kKind == kSerializeScalarProxy)
            WriteValue(Traits::ToProxy(data));
        else
            data.Transfer(*this);
    }

    template <class T>
    void TransferSTLStyleArray(T& data, uint32_t = 0)
    {
        typedef typename SerializeTraits<T>::value_type Element;
        int32_t count = int32_t(data.size());
        WriteValue(count);
        if constexpr (SerializeTraits<Element>::kKind == kSerializeScalar && !std::is_same_v<Element, bool>)
        {
            if (count > 0)
                m_Cache.Write(&data[0], size_t(count) * sizeof(Element));
        }
        else
            for (auto& element : data)
                Transfer(element, "data");
    }

    void TransferTypeless(dynamic_array<uint8_t>& data, const char* = nullptr, uint32_t = 0)
    {
        int32_t count = int32_t(data.size());
        WriteValue(count);
        m_Cache.Write(data.data(), data.size());
        m_Cache.Align4();
    }

    template <class T>
    void WriteValue(const T& value)
    {
        if constexpr (sizeof(T) == 1)
        {
            uint8_t b;
            std::memcpy(&b, &value, 1);
            m_Cache.WriteByte(b);
        }
        else
            m_Cache.Write(value);
    }
    // Adds no count and no alignment; whoever reads the bytes back has to know the size.
    void WriteDirect(const void* data, size_t size) { m_Cache.Write(data, size); }

private:
    CachedWriter m_Cache;
    int32_t m_TargetPlatform;
};
