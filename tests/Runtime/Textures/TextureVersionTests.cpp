/*
 * Checks that a texture stored in the version 1 layout loads into the current Texture2D. The test
 * writes a stand-alone struct with the old fields, builds a type tree from that same struct, and
 * lets the converting reader match the bytes to today's fields through the tree.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "tests/Runtime/Textures/TextureTestSupport.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// The fields of a class-version-1 file: a mipmap flag where the count is now.
struct Texture2DVersion1
{
    std::string name;
    int32_t width = 256, height = 128, imageSize = 0, format = 4;
    bool mipMap = true, readable = false;
    int32_t imageCount = 1, dimension = 2;
    GLTextureSettings settings;
    int32_t lightmap = 0, colorSpace = 0;
    dynamic_array<uint8_t> image{kMemTempAlloc};
    StreamingInfo stream;

    static const char* GetTypeString() { return "Texture2D"; }
    // Both the writer and the type tree builder run this, so the bytes and their description
    // agree. Field order here is the file layout.
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        t.Transfer(name, "m_Name");
        t.Transfer(width, "m_Width");
        t.Transfer(height, "m_Height");
        t.Transfer(imageSize, "m_CompleteImageSize");
        t.Transfer(format, "m_TextureFormat");
        t.Transfer(mipMap, "m_MipMap");
        t.Transfer(readable, "m_IsReadable");
        // The two bools before this take a byte each; aligning puts the next int back on a 4-byte
        // boundary.
        t.Align();
        t.Transfer(imageCount, "m_ImageCount");
        t.Transfer(dimension, "m_TextureDimension");
        t.Transfer(settings, "m_TextureSettings");
        t.Transfer(lightmap, "m_LightmapFormat");
        t.Transfer(colorSpace, "m_ColorSpace");
        t.TransferTypeless(image, "image data", 1);
        t.Transfer(stream, "m_StreamData");
    }
};
} // namespace

typedef TextureTest Texture2DVersions;

TEST_F(Texture2DVersions, Version1MipFlagGivesTheFullChain)
{
    for (bool mipMap : {true, false})
    {
        Texture2DVersion1 old;
        old.mipMap = mipMap;
        // Only the size field is filled in; the image block is written empty.
        old.imageSize = mipMap ? MipChainByteSize(256, 128, 4) : 256 * 128 * 4;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        MemoryCacheWriter sink(bytes);
        StreamWriteTransfer writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        writer.TransferRoot(old, "Texture2D");
        writer.GetCachedWriter().CompleteWriting();
        TypeTree tree;
        BuildTypeTreeOf(old, "Texture2D", tree, 0);

        Texture2D* t = NewTestObject<Texture2D>();
        MemoryCacheReader source(bytes);
        ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
        t->VirtualRedirectTransfer(transfer);
        EXPECT_EQ(t->GetDataWidth(), 256);
        // Halving 256x128 down to 1x1 gives 256, 128, 64, 32, 16, 8, 4, 2, 1, so a set flag must
        // turn into 9 levels and a cleared one into 1.
        EXPECT_EQ(t->CountMipmaps(), mipMap ? 9 : 1);
    }
}
