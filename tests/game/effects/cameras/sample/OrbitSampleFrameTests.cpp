// The sample folder with the orbiting view, run by the shell program on
// Mesa: the game's camera manager takes the orbit camera's pose, so the cube
// shows where the orbit's placement projects it, below the middle of the
// frame, and not where the scene's own camera would show it.

#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/support/player/ChildProcess.h"
#include "tests/support/scratch/ScratchFolder.h"
#include "tools/sample-data/SampleData.h"
#include "tools/sample-data/SampleOrbitCamera.h"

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

std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The cube's unlit colour (1, 0.5, 0).
bool Orange(const uint8_t* p)
{
    return p[0] > 220 && p[1] > 100 && p[1] < 160 && p[2] < 40;
}

bool RunSample(const ScratchFolder& sandbox, bool orbit, const std::string& png, std::string& log)
{
    if (std::system(("mkdir -p '" + sandbox.File("Zazav.app") + "'").c_str()) != 0)
        return false;
    SampleDataOptions options;
    options.orbitCamera = orbit;
    options.particles = false;
    options.olderParticles = false;
    if (WriteSampleInChild(sandbox.File("Zazav.app/Data"), options).status != 0)
        return false;
    const std::string command = "ZZ_SANDBOX_ROOT='" + sandbox.Path() + "' LIBGL_ALWAYS_SOFTWARE=1 ZZ_PRESENT_PNG='" +
                                png + "' ZZ_PRESENT_FRAMES=20 '" + ZZ_SHELL_PROGRAM + "' -frames 40 > '" +
                                sandbox.File("run.txt") + "' 2>&1";
    const int status = std::system(command.c_str());
    log = ReadFileText(sandbox.File("run.txt"));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The orange pixels' count and centroid, in fractions of the frame.
struct Blob
{
    int count = 0;
    float x = 0, y = 0;
};

Blob FindCube(const Frame& f)
{
    Blob b;
    double sx = 0, sy = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (Orange(f.At(x, y)))
                ++b.count, sx += x, sy += y;
    if (b.count > 0)
        b.x = float(sx / b.count) / float(f.width), b.y = float(sy / b.count) / float(f.height);
    return b;
}
} // namespace

TEST(OrbitSampleFrames, TheManagerShowsTheCubeFromTheOrbitsPlace)
{
    struct Case
    {
        bool orbit;
        float expectedY; // the cube centre's row, a fraction from the top
    };
    // Orbit at angle 0: the camera at cube + (0, height + elevation,
    // -distance) looks along (0, -elevation, distance), so the cube centre
    // lies this far below the view's axis (60 degree vertical field).
    const float h = kSampleOrbitHeight + kSampleOrbitElevation, d = kSampleOrbitDistance;
    const float below = std::atan(h / d) - std::atan(kSampleOrbitElevation / d);
    const float orbitY = 0.5f + 0.5f * std::tan(below) / std::tan(30.0f * 3.14159265f / 180.0f);
    ASSERT_GT(orbitY, 0.6f);
    for (const Case& c : {Case{false, 0.5f}, Case{true, orbitY}})
    {
        SCOPED_TRACE(c.orbit);
        ScratchFolder sandbox("zz-orbit-frames");
        std::string log;
        ASSERT_TRUE(RunSample(sandbox, c.orbit, sandbox.File("frame-%d.png"), log)) << log;
        Frame f;
        ASSERT_TRUE(ReadPng(sandbox.File("frame-20.png"), f)) << log;
        const Blob cube = FindCube(f);
        ASSERT_GT(cube.count, 50) << log;
        EXPECT_NEAR(cube.x, 0.5f, 0.03f);
        EXPECT_NEAR(cube.y, c.expectedY, 0.04f) << log;
        EXPECT_EQ(log.find("Failed to load component"), std::string::npos) << log;
    }
}
