#pragma once

// Writes a block, then reads it back through every stream-level reader
// (plain, byte-swapped, converting over the stored tree, converting over
// swapped data) into a fresh arena, and checks each copy writes the same
// bytes again; the reference visitor must visit nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "Runtime/AnimationData/Blocks.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace animtest
{
enum Reader
{
    kPlain,
    kSwapped,
    kConverting,
    kConvertingSwapped,
};

template <class T> dynamic_array<uint8_t> WriteBlock(T& block)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(block, T::GetTypeString());
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

template <class T> void BuildBlockTree(T& block, TypeTree& tree)
{
    BuildTypeTreeOf(block, T::GetTypeString(), tree, 0);
}

// Node by node: depth, name, type, size, flags.
inline std::string DumpTree(TypeTree& tree)
{
    std::string out;
    for (size_t i = 0; i < tree.NodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        const TypeTreeNode& n = tree.NodeAt(i);
        out += std::string(n.depth, ' ') + it.Name() + ":" + it.TypeName() + ":" + std::to_string(n.byteSize) + ":" +
               std::to_string(n.metaFlags) + (n.isArray ? ":array" : "") + "\n";
    }
    return out;
}

// Reads bytes (stored tree `tree` for the converting readers) into a new
// block of the arena; null when the reader refused the data.
template <class T>
T* ReadBlock(const dynamic_array<uint8_t>& bytes, TypeTree* tree, Reader reader, zuzuvoz::memory::Allocator& arena,
             uint64_t* endOut = nullptr)
{
    T* block = zuzuvoz::NewBlock<T>(arena);
    MemoryCacheReader cache(bytes);
    uint64_t end = 0;
    bool refused = false;
    if (reader == kPlain)
    {
        StreamReadTransfer t(0);
        zuzuvoz::SetTransferAllocator(t, &arena);
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        t.TransferRoot(*block, T::GetTypeString());
        refused = t.GetCachedReader().IsOutOfBounds();
        end = t.GetCachedReader().End();
    }
    else if (reader == kSwapped)
    {
        SwappedStreamReadTransfer t(kSwapEndianess);
        zuzuvoz::SetTransferAllocator(t, &arena);
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        t.TransferRoot(*block, T::GetTypeString());
        refused = t.GetCachedReader().IsOutOfBounds();
        end = t.GetCachedReader().End();
    }
    else
    {
        ConvertingReadTransfer t(cache, 0, bytes.size(), tree->Root(),
                                 reader == kConvertingSwapped ? uint32_t(kSwapEndianess) : 0u);
        zuzuvoz::SetTransferAllocator(t, &arena);
        t.TransferRoot(*block, T::GetTypeString());
        refused = t.GetCachedReader().IsOutOfBounds();
        end = t.End();
    }
    if (endOut != nullptr)
        *endOut = end;
    return refused ? nullptr : block;
}

class CountingIDs : public GenerateIDFunctor
{
public:
    int calls = 0;
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        ++calls;
        return id;
    }
};

template <class T> void ExpectBlockRoundTrips(T& original, const std::function<void(T&, Reader)>& check = nullptr)
{
    dynamic_array<uint8_t> bytes = WriteBlock(original);
    TypeTree tree;
    BuildBlockTree(original, tree);
    dynamic_array<uint8_t> swapped(bytes);
    ASSERT_TRUE(SwapObjectDataByTree(tree, swapped.data(), swapped.size()));
    for (Reader reader : {kPlain, kSwapped, kConverting, kConvertingSwapped})
    {
        SCOPED_TRACE(int(reader));
        zuzuvoz::memory::ChainedAllocator arena;
        const bool swaps = reader == kSwapped || reader == kConvertingSwapped;
        uint64_t end = 0;
        T* copy = ReadBlock<T>(swaps ? swapped : bytes, &tree, reader, arena, &end);
        ASSERT_NE(copy, nullptr);
        // The converting reader's cursor stops after the last byte it read,
        // before any trailing padding.
        EXPECT_EQ(reader == kPlain || reader == kSwapped ? end : (end + 3) & ~uint64_t(3), bytes.size());
        if (check)
            check(*copy, reader);
        dynamic_array<uint8_t> again = WriteBlock(*copy);
        ASSERT_EQ(again.size(), bytes.size());
        EXPECT_EQ(0, std::memcmp(again.data(), bytes.data(), bytes.size()));
    }
    CountingIDs ids;
    RemapReferencesTransfer remap(ids, true);
    remap.TransferRoot(original, T::GetTypeString());
    EXPECT_EQ(ids.calls, 0);
}

// A blob image copied to another 16-aligned address: true when every link
// of the copy points inside the copy.
inline bool InsideImage(const void* pointer, const dynamic_array<uint8_t>& image)
{
    const uint8_t* p = static_cast<const uint8_t*>(pointer);
    return p >= image.data() && p < image.data() + image.size();
}
} // namespace animtest
