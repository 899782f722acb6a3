// The sample folder with its older emitter, run by the shell program on
// Mesa: frame 60 shows the emitter's colour only inside the projection of
// the box its particles can reach, clear of the frame checks' pixels; the
// sample without it shows none of that colour.

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/support/player/ChildProcess.h"
#include "tests/support/scratch/ScratchFolder.h"
#include "tools/sample-data/SampleData.h"
#include "tools/sample-data/SampleOlderParticles.h"
#include "tools/sample-data/SampleTerrain.h"

// From the suite's generated paths source (zz_test_paths).
extern const char* const ZZ_SHELL_PROGRAM;

namespace
{
struct Frame
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

bool ReadPng(const std::string& path, Frame& frame)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    frame.width = int(image.width);
    frame.height = int(image.height);
    frame.rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, frame.rgba.data(), 0, nullptr) != 0;
}

bool Cyan(const uint8_t* p)
{
    return p[0] < 60 && p[1] > 200 && p[2] > 200;
}

// The terrain's view draws the terrain in flat cyan in its own region of
// the frame (with a pixel of margin): the ember's colour is sought elsewhere.
bool InTerrainView(int x, int y, int width, int height)
{
    const float* r = kSampleTerrainViewRect;
    return float(x) >= r[0] * float(width) - 1 && float(x) <= r[2] * float(width) + 1 &&
           float(y) >= (1.0f - r[3]) * float(height) - 1 && float(y) <= (1.0f - r[1]) * float(height) + 1;
}

// Runs the shell on a sample folder; frame 60 as PNG.
bool RunSample(const ScratchFolder& sandbox, bool olderParticles)
{
    if (std::system(("mkdir -p '" + sandbox.File("Zazav.app") + "'").c_str()) != 0)
        return false;
    SampleDataOptions options;
    options.olderParticles = olderParticles;
    if (WriteSampleInChild(sandbox.File("Zazav.app/Data"), options).status != 0)
        return false;
    std::string error;
    const std::string scenario = sandbox.File("scenario.json");
    if (!WriteSampleScenario(scenario, error))
        return false;
    const std::string command = "ZZ_SANDBOX_ROOT='" + sandbox.Path() + "' LIBGL_ALWAYS_SOFTWARE=1 ZZ_PRESENT_PNG='" +
                                sandbox.File("frame-%d.png") + "' ZZ_PRESENT_FRAMES=60 '" + ZZ_SHELL_PROGRAM +
                                "' -frames 130 -scenario '" + scenario + "' > '" + sandbox.File("run.txt") + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

TEST(OlderParticleSampleFrames, TheEmberShowsOnlyInsideItsProjectedBounds)
{
    ScratchFolder with("zz-older-particle-frames"), without("zz-older-particle-frames");
    ASSERT_TRUE(RunSample(with, true));
    ASSERT_TRUE(RunSample(without, false));
    Frame f, plain;
    ASSERT_TRUE(ReadPng(with.File("frame-60.png"), f));
    ASSERT_TRUE(ReadPng(without.File("frame-60.png"), plain));

    // The camera stands at (0, 0, -5) looking down +z with a 60 degree
    // vertical field of view.
    const float t = std::tan(30.0f * 3.14159265f / 180.0f);
    const float aspect = float(f.width) / float(f.height);
    auto toScreen = [&](float x, float y, float& sx, float& sy)
    {
        const float depth = 5.0f;
        sx = (0.5f + x / (2.0f * depth * t * aspect)) * float(f.width);
        sy = (0.5f - y / (2.0f * depth * t)) * float(f.height);
    };
    const float r = kSampleOlderParticleReach;
    const Vector3f& p = kSampleOlderParticlePosition;
    const float grow = 5.0f / (5.0f - r);
    auto lower = [&](float v) { return std::min(v, v * grow); };
    auto upper = [&](float v) { return std::max(v, v * grow); };
    float x0, y0, x1, y1;
    toScreen(lower(p.x - r), upper(p.y + r), x0, y0);
    toScreen(upper(p.x + r), lower(p.y - r), x1, y1);
    int inside = 0, outside = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (Cyan(f.At(x, y)) && !InTerrainView(x, y, f.width, f.height))
            {
                const bool in = float(x) >= x0 - 2 && float(x) <= x1 + 2 && float(y) >= y0 - 2 && float(y) <= y1 + 2;
                (in ? inside : outside) += 1;
            }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    // The whole box lies on the screen, clear of the centre row and column.
    EXPECT_GT(x0, float(f.width) / 2 + 2);
    EXPECT_LT(x1, float(f.width) - 2);
    EXPECT_GT(y0, 2.0f);
    EXPECT_LT(y1, float(f.height) / 2 - 2);
    for (int x = 0; x < f.width; ++x)
        EXPECT_FALSE(Cyan(f.At(x, f.height / 2))) << x;
    for (int y = 0; y < f.height; ++y)
        EXPECT_FALSE(Cyan(f.At(f.width / 2, y))) << y;

    // Without the emitter no pixel has its colour, and the rest of the frame
    // outside its box is the same.
    int cyan = 0, changed = 0;
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x)
        {
            cyan += Cyan(plain.At(x, y)) && !InTerrainView(x, y, plain.width, plain.height) ? 1 : 0;
            const bool in = float(x) >= x0 - 2 && float(x) <= x1 + 2 && float(y) >= y0 - 2 && float(y) <= y1 + 2;
            if (!in && !std::equal(f.At(x, y), f.At(x, y) + 4, plain.At(x, y)))
                ++changed;
        }
    EXPECT_EQ(cyan, 0);
    EXPECT_EQ(changed, 0);
}
