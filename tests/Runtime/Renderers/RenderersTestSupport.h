#pragma once

// The object world with the texture and render-texture classes on a
// recording null device whose capabilities the test sets, with back-buffer
// surfaces and an optional current camera.

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"

class RenderersTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Installs a current camera of the size (0 x 0: none).
    static void SetCamera(int width, int height);

    TextureRecordingGfxDevice device;
    GraphicsCaps savedCaps;

private:
    ScopedTestGfxDevice* m_Scope = nullptr;
};
