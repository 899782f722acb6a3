/*
 * Compares serialized records by their bytes, so a record type needs no equality operator.
 * ExpectRecordRoundTrips writes the original, builds a type tree from it, makes a byte-swapped
 * twin of the data, then lets ReadRecord fill a fresh copy per Reader and writes that copy again.
 * A field that the transfer leaves out does not show in the bytes; the optional check callback is
 * the place to test such things.
 */
#pragma once

// Writes a record, then reads it back through every stream-level reader
// (plain, byte-swapped, converting over the stored tree, converting over
// swapped data) and checks each copy writes the same bytes again.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace cliptest
{
enum Reader
{
    kPlain,
    kSwapped,
    kConverting,
    kConvertingSwapped,
};

template <class T> dynamic_array<uint8_t> WriteRecord(T& record, const char* type = T::GetTypeString())
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(record, type);
    // Completes the cached writer before bytes is returned, so that buffered output reaches the
    // sink.
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// False when the reader refused the data.
template <class T>
bool ReadRecord(const dynamic_array<uint8_t>& bytes, TypeTree* tree, Reader reader, T& record,
                const char* type = T::GetTypeString())
{
    // tree is used only by the converting readers, so the two others can do without one.
    MemoryCacheReader cache(bytes);
    if (reader == kPlain)
    {
        StreamReadTransfer t(0);
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        t.TransferRoot(record, type);
        return !t.GetCachedReader().IsOutOfBounds();
    }
    if (reader == kSwapped)
    {
        SwappedStreamReadTransfer t(kSwapEndianess);
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        t.TransferRoot(record, type);
        return !t.GetCachedReader().IsOutOfBounds();
    }
    ConvertingReadTransfer t(cache, 0, bytes.size(), tree->Root(),
                             reader == kConvertingSwapped ? uint32_t(kSwapEndianess) : 0u);
    t.TransferRoot(record, type);
    return !t.GetCachedReader().IsOutOfBounds();
}

template <class T>
void ExpectRecordRoundTrips(T& original, const std::function<void(T&, Reader)>& check = nullptr)
{
    dynamic_array<uint8_t> bytes = WriteRecord(original);
    TypeTree tree;
    BuildTypeTreeOf(original, T::GetTypeString(), tree, 0);
    dynamic_array<uint8_t> swapped(bytes);
    // Swapping needs the tree, which tells where each value starts and how wide it is.
    ASSERT_TRUE(SwapObjectDataByTree(tree, swapped.data(), swapped.size()));
    for (Reader reader : {kPlain, kSwapped, kConverting, kConvertingSwapped})
    {
        SCOPED_TRACE(int(reader));
        T copy;
        const bool swaps = reader == kSwapped || reader == kConvertingSwapped;
        // An ASSERT in a void helper leaves this helper, not the calling test, and skips the
        // remaining readers.
        ASSERT_TRUE(ReadRecord(swaps ? swapped : bytes, &tree, reader, copy));
        if (check)
            check(copy, reader);
        dynamic_array<uint8_t> again = WriteRecord(copy);
        // Sizes must match first, since memcmp reads bytes.size() bytes from both buffers.
        ASSERT_EQ(again.size(), bytes.size());
        EXPECT_EQ(0, std::memcmp(again.data(), bytes.data(), bytes.size()));
    }
}
} // namespace cliptest
