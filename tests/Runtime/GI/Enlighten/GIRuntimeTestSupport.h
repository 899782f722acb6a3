#pragma once

// A world for the GI runtime suites: the object model with textures,
// lighting and lightmap settings on a recording device, a memory file
// system holding a scene's GI folder written with the kit's writers, the
// kit's services, and a console hook that keeps every console line (the
// worker threads print too).

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Utilities/Hash128.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"

class MemoryFileSystem;

namespace gitest
{
constexpr char kFolder[] = "mem:/Levels/GI/Forest";

// 16 bytes from `first` upwards.
Hash128 Id(uint8_t first);

struct SystemSpec
{
    Hash128 radiosity;
    Hash128 input; // the kit id in its core
    int32_t width = 4;
    int32_t height = 4;
    int atlas = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};

class GIRuntimeTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Every file of a system, less the kinds in `skip` ("rgb", "ecm", ...).
    void WriteSystemFiles(const SystemSpec& system, const std::string& skip = "");
    void WriteProbeSetFiles(const Hash128& hash, const Hash128& kitId, int32_t probeCount);
    // Forgets every file written so far (a later read fails).
    void DeleteFiles();

    // Active lightmap settings whose mapping lists the systems (one
    // renderer each, ids from 1000) and one atlas per distinct index.
    LightmapSettings* MakeSettings(const std::vector<SystemSpec>& systems, int32_t atlasSize = 16,
                                   const std::vector<Hash128>& probeSets = {});

    // Console lines since the last call.
    static std::vector<std::string> TakeConsole();

    TextureRecordingGfxDevice device;
    GraphicsCaps savedCaps;

private:
    void Put(const std::string& path, const std::vector<uint8_t>& bytes);

    ScopedTestGfxDevice* m_Scope = nullptr;
    MemoryFileSystem* m_Memory = nullptr;
    std::vector<std::vector<uint8_t>> m_Bytes;
    std::vector<std::string> m_Paths;
};
} // namespace gitest
