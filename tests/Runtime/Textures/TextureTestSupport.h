/*
 * Supplies a device that logs texture calls as plain records, and a fixture that owns one device
 * per test. A test drives texture code and then reads the vectors, which grow in call order until
 * the test clears them. The cube, 3D and array uploads stop here, while the immediate-mode and
 * unregister calls are logged and then passed on to the base device.
 */
#pragma once

// The object world with the texture classes and a recording device, for
// every suite of this folder that makes textures.

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"

// The texture device that also records cube, 3D and array uploads and the
// native-texture map calls.
class KindRecordingGfxDevice : public TextureRecordingGfxDevice
{
public:
    // One upload call reduced to its arguments. The pixel pointer is not kept, so contents can't
    // be checked through it.
    struct KindUpload
    {
        int kind; // 3 3D, 4 cube, 5 2D array, 6 cube array
        TextureID id;
        // depth depends on the kind: slices for 3D, 6 for a cube, elements for a 2D array, and
        // cubes, not faces, for a cube array.
        int width, height, depth, format, mipCount;
        // elementSize is one face for the cube kinds and one element for a 2D array; it is 0 for
        // 3D.
        size_t dataSize, elementSize;
        uint32_t flags;
        int colorSpace;
    };
    std::vector<KindUpload> kindUploads;
    std::vector<TextureID> unregisteredNative;
    std::vector<int> immediateBegins;
    std::vector<float> immediateVertices; // x, y, z of each vertex

    void ImmediateBegin(int topology, const uint32_t* channelMask) override
    {
        immediateBegins.push_back(topology);
        TextureRecordingGfxDevice::ImmediateBegin(topology, channelMask);
    }
    void ImmediateVertex(float x, float y, float z) override
    {
        immediateVertices.insert(immediateVertices.end(), {x, y, z});
        TextureRecordingGfxDevice::ImmediateVertex(x, y, z);
    }

    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                           int format, int mipCount, uint32_t uploadFlags, int colorSpace) override
    {
        kindUploads.push_back({4, texture, size, size, 6, format, mipCount, size_t(dataSize), size_t(faceDataSize),
                               uploadFlags, colorSpace});
    }
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                         int format, int mipCount, uint32_t uploadFlags) override
    {
        kindUploads.push_back(
            {3, texture, width, height, depth, format, mipCount, size_t(dataSize), 0, uploadFlags, 0});
    }
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height,
                              int elementCount, int format, int mipCount, uint32_t uploadFlags,
                              int colorSpace) override
    {
        kindUploads.push_back({5, texture, width, height, elementCount, format, mipCount, elementSize * elementCount,
                               elementSize, uploadFlags, colorSpace});
    }
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceDataSize, int width,
                                int cubeCount, int format, int mipCount, uint32_t uploadFlags,
                                int colorSpace) override
    {
        // The call gives only the size of one face, so the total is derived: 2 cubes with 64-byte
        // faces give 64 * 2 * 6 = 768.
        kindUploads.push_back({6, texture, width, width, cubeCount, format, mipCount, faceDataSize * cubeCount * 6,
                               faceDataSize, uploadFlags, colorSpace});
    }
    void UnregisterNativeTexture(TextureID texture) override
    {
        unregisteredNative.push_back(texture);
        TextureRecordingGfxDevice::UnregisterNativeTexture(texture);
    }
};

class TextureTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    KindRecordingGfxDevice device;
    GraphicsCaps savedCaps;

private:
    // Owned from SetUp to TearDown, which must delete it before the caps are restored.
    ScopedTestGfxDevice* m_Scope = nullptr;
};
