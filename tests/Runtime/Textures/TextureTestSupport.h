#pragma once

// The object world with the texture classes and a recording device, for
// every suite of this folder that makes textures.

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"

class TextureTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    TextureRecordingGfxDevice device;
    GraphicsCaps savedCaps;

private:
    ScopedTestGfxDevice* m_Scope = nullptr;
};
