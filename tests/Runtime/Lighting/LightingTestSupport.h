#pragma once

// The object world with the lighting classes (and the transform, texture and
// manager classes they use) on a recording null device, with the global
// shader pass context; helpers to make lights and to read a structure written
// in an older form through its own type tree.

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"

class GameObject;

class LightingTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A light on its own active game object at `position`, facing along
    // `forward`'s rotation.
    Light* MakeLight(int type, const Vector3f& position = Vector3f(0, 0, 0),
                     const Quaternionf& rotation = Quaternionf::identity(), float range = 10.0f);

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

    TextureRecordingGfxDevice device;
    GraphicsCaps savedCaps;

private:
    ScopedTestGfxDevice* m_Scope = nullptr;
};
