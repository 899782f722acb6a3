#pragma once

// The object world with textures, materials and fonts, a device that keeps
// the last upload of each texture, FreeType up (the Font class's start-up),
// and helpers that make dynamic fonts from installed font files.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Text/Font.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"

// The installed files the suites read (fonts-dejavu-core, fonts-liberation2).
extern const char* const kDejaVuSansPath;
extern const char* const kDejaVuSansBoldPath;
extern const char* const kLiberationSansPath;

class LastUploadGfxDevice : public NullGfxDevice
{
public:
    struct Upload
    {
        int width = 0, height = 0, format = 0;
        std::vector<uint8_t> data;
    };
    std::map<TextureID, Upload> last;
    int uploadCount = 0;

    void UploadTexture2D(TextureID texture, int, const uint8_t* data, int dataSize, int width, int height, int format,
                         int, uint32_t, int, int) override;
};

std::vector<char> ReadFontFile(const char* path);

class FontTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A dynamic font embedding `file` (empty: none) with a glyph texture of
    // its own, after its after-load. Size 16, no ascent stored.
    Font* MakeDynamicFont(const std::vector<char>& file, std::vector<std::string> names = {"Font"},
                          int32_t size = 16, bool afterLoad = true);
    Font* MakeBitmapFont(int32_t size);

    LastUploadGfxDevice device;
    GraphicsCaps savedCaps;

private:
    ScopedTestGfxDevice* m_Scope = nullptr;
};
