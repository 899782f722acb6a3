#pragma once

// An object world with the game-manager, shader and settings classes, the
// texture state, and helpers to read a structure written in an older form
// through its own type tree.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

class SettingsTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `old` with the stream writer and reads it into `target` through
    // the tree of `old`.
    template <class Old>
    static void ReadAsStored(Old& old, const char* rootType, Object& target)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        MemoryCacheWriter sink(bytes);
        StreamWriteTransfer writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        writer.TransferRoot(old, rootType);
        writer.GetCachedWriter().CompleteWriting();
        TypeTree tree;
        BuildTypeTreeOf(old, rootType, tree, 0);
        MemoryCacheReader source(bytes);
        ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
        target.VirtualRedirectTransfer(transfer);
    }

public:
    // The preference store the quality settings write to.
    static std::map<std::string, int>& Preferences();
};
