#pragma once

// Reads an object's written data back through each reader a serialized file
// may use (plain, byte-swapped, converting over the stored tree, converting
// over swapped data) into fresh objects of its class, and checks that each
// copy writes the very same bytes again.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tools/datawriter/SerializedFileWriter.h"

enum RoundTripReader
{
    kRoundTripPlain,
    kRoundTripSwapped,
    kRoundTripConverting,
    kRoundTripConvertingSwapped,
};

inline const char* RoundTripReaderName(RoundTripReader reader)
{
    static const char* const kNames[] = {"plain", "swapped", "converting", "converting swapped"};
    return kNames[reader];
}

// `check` runs on each copy after its read.
template <class T>
void ExpectObjectRoundTrips(T& original, const std::function<void(T&, RoundTripReader)>& check = nullptr)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(original, bytes, 0);
    ASSERT_FALSE(bytes.empty());
    TypeTree tree;
    BuildTypeTree(original, tree, 0);
    dynamic_array<uint8_t> swapped(bytes);
    ASSERT_TRUE(SwapObjectDataByTree(tree, swapped.data(), swapped.size()));

    for (RoundTripReader reader :
         {kRoundTripPlain, kRoundTripSwapped, kRoundTripConverting, kRoundTripConvertingSwapped})
    {
        SCOPED_TRACE(RoundTripReaderName(reader));
        T* copy = static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(copy, nullptr);
        const bool swaps = reader == kRoundTripSwapped || reader == kRoundTripConvertingSwapped;
        const dynamic_array<uint8_t>& source = swaps ? swapped : bytes;
        MemoryCacheReader cache(source);
        uint64_t end = 0;
        if (reader == kRoundTripPlain)
        {
            StreamReadTransfer transfer(0);
            transfer.GetCachedReader().InitRead(cache, 0, source.size());
            copy->VirtualRedirectTransfer(transfer);
            end = transfer.GetCachedReader().End();
        }
        else if (reader == kRoundTripSwapped)
        {
            SwappedStreamReadTransfer transfer(kSwapEndianess);
            transfer.GetCachedReader().InitRead(cache, 0, source.size());
            copy->VirtualRedirectTransfer(transfer);
            end = transfer.GetCachedReader().End();
        }
        else
        {
            ConvertingReadTransfer transfer(cache, 0, source.size(), tree.Root(),
                                            swaps ? uint32_t(kSwapEndianess) : 0u);
            copy->VirtualRedirectTransfer(transfer);
            end = transfer.End();
        }
        // The converting reader never reads an object's final alignment
        // padding (the file loader accepts a read short of the size).
        if (reader == kRoundTripPlain || reader == kRoundTripSwapped)
            EXPECT_EQ(end, source.size());
        else
        {
            EXPECT_LE(end, source.size());
            EXPECT_GE(end + 3, source.size());
        }
        if (check)
            check(*copy, reader);
        dynamic_array<uint8_t> again(kMemTempAlloc);
        WriteObjectToBuffer(*copy, again, 0);
        ASSERT_EQ(again.size(), bytes.size());
        EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0);
        DestroySingleObject(copy);
    }
}
