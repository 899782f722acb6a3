// The sample crate falls onto the ground cube and stays: frame 1 shows it
// in the air, frames 200 and 300 show it resting, pixel for pixel alike.

#include <algorithm>
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/scratch/ScratchFolder.h"

// From the suite's generated paths source (zz_test_paths).
extern const char* const ZZ_SHELL_PROGRAM;
extern const char* const ZZ_SAMPLE_DATA_PROGRAM;

namespace
{
int RunCommand(const std::string& command, std::string& output)
{
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr)
        return -1;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr)
        output += buffer;
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Frame
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

bool ReadPNG(const std::string& path, Frame& frame)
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

// The crate's colour (0.1, 0.8, 0.2).
bool IsCrate(const Frame& f, int x, int y)
{
    const uint8_t* p = f.At(x, y);
    return std::abs(p[0] - 26) <= 1 && std::abs(p[1] - 204) <= 1 && std::abs(p[2] - 51) <= 1;
}

// Screen position of a world point seen by the sample camera (5 units in
// front of the origin, 60 degree vertical field of view).
void Project(const Frame& f, double x, double y, double z, int& px, int& py)
{
    const double focal = (f.height / 2.0) / std::tan(3.14159265358979 / 6.0);
    px = int(f.width / 2.0 + x / (z + 5.0) * focal);
    py = int(f.height / 2.0 - y / (z + 5.0) * focal);
}

TEST(SampleCrate, FallsOntoTheGroundAndRestsThere)
{
    ScratchFolder sandbox("zz-physics-frame");
    const std::string bundle = sandbox.File("Zazav.app");
    ASSERT_EQ(mkdir(bundle.c_str(), 0755), 0);
    std::string output;
    ASSERT_EQ(RunCommand(std::string("'") + ZZ_SAMPLE_DATA_PROGRAM + "' '" + bundle + "/Data'", output), 0) << output;
    const std::string command = "ZZ_SANDBOX_ROOT='" + sandbox.Path() + "' LIBGL_ALWAYS_SOFTWARE=1 ZZ_PRESENT_PNG='" +
                                sandbox.File("frame-%d.png") + "' ZZ_PRESENT_FRAMES=1,200,300 '" + ZZ_SHELL_PROGRAM +
                                "' -frames 604";
    ASSERT_EQ(RunCommand(command, output), 0) << output;

    Frame first, rest, later;
    ASSERT_TRUE(ReadPNG(sandbox.File("frame-1.png"), first)) << output;
    ASSERT_TRUE(ReadPNG(sandbox.File("frame-200.png"), rest)) << output;
    ASSERT_TRUE(ReadPNG(sandbox.File("frame-300.png"), later)) << output;
    const int w = first.width, h = first.height;

    // The crate (0.3 wide, centre x 0.3) starts at y 2 and rests on the
    // cube's top (y 0.5): the centres of its near face.
    int airX, airY, restX, restY;
    Project(first, 0.3, 2.0, -0.15, airX, airY);
    Project(first, 0.3, 0.65, -0.15, restX, restY);
    EXPECT_TRUE(IsCrate(first, airX, airY));
    EXPECT_FALSE(IsCrate(first, restX, restY));
    for (const Frame* f : {&rest, &later})
    {
        EXPECT_TRUE(IsCrate(*f, restX, restY));
        EXPECT_FALSE(IsCrate(*f, airX, airY));
    }

    // At rest: its region is the same in both frames, pixel for pixel. The
    // sample script turns the cube beneath it about y, so the region stops
    // above the highest the cube's near top edge reaches (a corner at z
    // -0.71).
    int left, top, right, bottom, edgeX, edgeY;
    Project(rest, 0.0, 1.0, -0.5, left, top);
    Project(rest, 0.6, 0.3, -0.5, right, bottom);
    Project(rest, 0.0, 0.5, -0.71, edgeX, edgeY);
    bottom = std::min(bottom, edgeY - 2);
    int differing = 0, crate = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
        {
            if (std::memcmp(rest.At(x, y), later.At(x, y), 4) != 0)
                ++differing;
            crate += IsCrate(rest, x, y) ? 1 : 0;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(crate, 100);

    // Off the centre row and column, so the cube's checks there still hold.
    for (const Frame* f : {&first, &rest, &later})
    {
        for (int x = 0; x < w; ++x)
            ASSERT_FALSE(IsCrate(*f, x, h / 2)) << x;
        for (int y = 0; y < h; ++y)
            ASSERT_FALSE(IsCrate(*f, w / 2, y)) << y;
    }
}
} // namespace
