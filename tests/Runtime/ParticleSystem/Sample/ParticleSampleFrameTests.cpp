// The sample folder with its seeded emitter, run by the shell program on
// Mesa: frame 60 shows the emitter's colour, only inside the projection of
// the box its particles can reach, and a second run presents the same
// frame byte for byte.

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/support/player/ChildProcess.h"
#include "tests/support/scratch/ScratchFolder.h"
#include "tools/sample-data/SampleData.h"
#include "tools/sample-data/SampleParticles.h"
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

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Yellow(const uint8_t* p)
{
    return p[0] > 200 && p[1] > 200 && p[2] < 60;
}

// The terrain's view draws yellow grass in its own region of the frame
// (with a pixel of margin): the particles' yellow is sought elsewhere.
bool InTerrainView(int x, int y, int width, int height)
{
    const float* r = kSampleTerrainViewRect;
    return float(x) >= r[0] * float(width) - 1 && float(x) <= r[2] * float(width) + 1 &&
           float(y) >= (1.0f - r[3]) * float(height) - 1 && float(y) <= (1.0f - r[1]) * float(height) + 1;
}

// Runs the shell on a sample folder with the emitter; frame 60 as PNG.
bool RunSample(const ScratchFolder& sandbox, const std::string& png)
{
    if (std::system(("mkdir -p '" + sandbox.File("Zazav.app") + "'").c_str()) != 0)
        return false;
    SampleDataOptions options;
    options.particles = true;
    if (WriteSampleInChild(sandbox.File("Zazav.app/Data"), options).status != 0)
        return false;
    std::string error;
    const std::string scenario = sandbox.File("scenario.json");
    if (!WriteSampleScenario(scenario, error))
        return false;
    const std::string command = "ZZ_SANDBOX_ROOT='" + sandbox.Path() + "' LIBGL_ALWAYS_SOFTWARE=1 ZZ_PRESENT_PNG='" +
                                png + "' ZZ_PRESENT_FRAMES=60 '" + ZZ_SHELL_PROGRAM + "' -frames 130 -scenario '" +
                                scenario + "' > '" + sandbox.File("run.txt") + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

TEST(ParticleSampleFrames, TheEmitterShowsOnlyInsideItsProjectedBoundsAndRepeats)
{
    ScratchFolder first("zz-particle-frames"), second("zz-particle-frames");
    ASSERT_TRUE(RunSample(first, first.File("frame-%d.png")));
    ASSERT_TRUE(RunSample(second, second.File("frame-%d.png")));
    Frame f;
    ASSERT_TRUE(ReadPng(first.File("frame-60.png"), f));

    // The camera stands at (0, 0, -5) looking down +z with a 60 degree
    // vertical field of view; the particles stay within the emitter's reach.
    const float t = std::tan(30.0f * 3.14159265f / 180.0f);
    const float aspect = float(f.width) / float(f.height);
    auto toScreen = [&](float x, float y, float& sx, float& sy)
    {
        const float depth = 5.0f; // the box lies in the plane z = 0 (give or take its reach)
        sx = (0.5f + x / (2.0f * depth * t * aspect)) * float(f.width);
        sy = (0.5f - y / (2.0f * depth * t)) * float(f.height);
    };
    const float r = kSampleParticleReach;
    const Vector3f& p = kSampleParticlePosition;
    float x0, y0, x1, y1;
    // The reach toward the camera enlarges the projection: each edge at the
    // nearer depth or in the plane, whichever lies farther out.
    const float grow = 5.0f / (5.0f - r);
    auto lower = [&](float v) { return std::min(v, v * grow); };
    auto upper = [&](float v) { return std::max(v, v * grow); };
    toScreen(lower(p.x - r), upper(p.y + r), x0, y0);
    toScreen(upper(p.x + r), lower(p.y - r), x1, y1);
    int inside = 0, outside = 0;
    int lx = f.width, ly = f.height, hx = -1, hy = -1;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (Yellow(f.At(x, y)) && !InTerrainView(x, y, f.width, f.height))
            {
                const bool in = float(x) >= x0 - 2 && float(x) <= x1 + 2 && float(y) >= y0 - 2 && float(y) <= y1 + 2;
                (in ? inside : outside) += 1;
                lx = std::min(lx, x), ly = std::min(ly, y), hx = std::max(hx, x), hy = std::max(hy, y);
            }
    const std::string where = "box " + std::to_string(x0) + "," + std::to_string(y0) + " - " + std::to_string(x1) +
                              "," + std::to_string(y1) + "; pixels " + std::to_string(lx) + "," + std::to_string(ly) +
                              " - " + std::to_string(hx) + "," + std::to_string(hy);
    EXPECT_GT(inside, 20) << where;
    EXPECT_EQ(outside, 0) << where;
    // The frame checks' pixels stay clear: corners, centre row and column.
    for (int x = 0; x < f.width; ++x)
        EXPECT_FALSE(Yellow(f.At(x, f.height / 2))) << x;
    for (int y = 0; y < f.height; ++y)
        EXPECT_FALSE(Yellow(f.At(f.width / 2, y))) << y;

    // A seeded system presents the same frame again.
    const std::string a = ReadBytes(first.File("frame-60.png")), b = ReadBytes(second.File("frame-60.png"));
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b);
}
