/*
 * Runs the sample data program and then the shell program as child processes, and checks a PNG the
 * shell leaves in the sandbox. The steps depend on each other: the data must be in the bundle
 * before the shell starts, and RunCommand returns only once its child has ended, so the frame is
 * read after the run. ReadPNG decodes the file into a Frame, whose pixels IsColor compares one at
 * a time.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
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
    // Text is appended and never cleared, so after the second command the output holds both
    // programs' text. A line over 1023 characters arrives in several pieces and joins up again
    // here.
    while (std::fgets(buffer, sizeof buffer, p) != nullptr)
        output += buffer;
    const int status = pclose(p);
    // A child ended by a signal has no exit code; -1 keeps it from passing as 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Frame
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // No bounds check. In a frame 750 wide, pixel (1, 2) starts at byte (2 * 750 + 1) * 4 = 6004.
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

bool ReadPNG(const std::string& path, Frame& frame)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Must be set before PNG_IMAGE_SIZE, which depends on it; libpng converts the file's own
    // format to four 8-bit channels.
    image.format = PNG_FORMAT_RGBA;
    frame.width = int(image.width);
    frame.height = int(image.height);
    frame.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, top row first, as At expects.
    return png_image_finish_read(&image, nullptr, frame.rgba.data(), 0, nullptr) != 0;
}

::testing::AssertionResult IsColor(const Frame& f, int x, int y, int r, int g, int b)
{
    const uint8_t* p = f.At(x, y);
    // One step of slack covers rounding: 0.3 * 255 is 76.5, so 76 and 77 both pass. Alpha is not
    // compared.
    if (std::abs(p[0] - r) <= 1 && std::abs(p[1] - g) <= 1 && std::abs(p[2] - b) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int(p[0]) << " " << int(p[1])
                                         << " " << int(p[2]) << ", not " << r << " " << g << " " << b;
}

// The sample scene: a camera 5 units in front of a unit cube, clearing to
// (0.2, 0.3, 0.4); the cube's material draws it in (1, 0.5, 0).
TEST(FirstFrame, TheSampleCameraDrawsTheCubeOnItsBackground)
{
    ScratchFolder sandbox("zz-camera-frame");
    const std::string bundle = sandbox.File("Zazav.app");
    ASSERT_EQ(mkdir(bundle.c_str(), 0755), 0);
    std::string output;
    ASSERT_EQ(RunCommand(std::string("'") + ZZ_SAMPLE_DATA_PROGRAM + "' '" + bundle + "/Data'", output), 0) << output;
    const std::string command = "ZZ_SANDBOX_ROOT='" + sandbox.Path() + "' LIBGL_ALWAYS_SOFTWARE=1 ZZ_PRESENT_PNG='" +
                                sandbox.File("frame-%d.png") + "' ZZ_PRESENT_FRAMES=2 '" + ZZ_SHELL_PROGRAM +
                                "' -frames 6";
    ASSERT_EQ(RunCommand(command, output), 0) << output;

    Frame frame;
    ASSERT_TRUE(ReadPNG(sandbox.File("frame-2.png"), frame)) << output;
    ASSERT_EQ(frame.width, 750);
    ASSERT_EQ(frame.height, 1334);
    const int w = frame.width, h = frame.height;
    for (auto [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}})
        EXPECT_TRUE(IsColor(frame, x, y, 51, 77, 102));
    EXPECT_TRUE(IsColor(frame, w / 2, h / 2, 255, 128, 0));

    // The cube's near face, 4.5 units away under a 60 degree vertical field
    // of view, spans 1 / (2 * 4.5 * tan 30) of the height, in both axes.
    const double expected = double(h) / (2.0 * 4.5 * std::tan(3.14159265358979 / 6.0));
    // With h = 1334 the expected span is about 256.7 pixels, which also fits the width of 750.
    int across = 0, down = 0;
    for (int x = 0; x < w; ++x)
        across += IsColor(frame, x, h / 2, 255, 128, 0) ? 1 : 0;
    for (int y = 0; y < h; ++y)
        down += IsColor(frame, w / 2, y, 255, 128, 0) ? 1 : 0;
    EXPECT_NEAR(across, expected, 3.0);
    // Between the cube's edge and the border: background again.
    const int between = w / 2 + int(expected / 2.0) + (w / 2 - int(expected / 2.0)) / 2;
    // Here x is 375 + 128 + 247 / 2 = 626, well clear of the cube's edge near 503.
    EXPECT_TRUE(IsColor(frame, between, h / 2, 51, 77, 102));
    EXPECT_TRUE(IsColor(frame, w / 2, h / 2 - int(expected / 2.0) - 40, 51, 77, 102));
    EXPECT_NEAR(down, expected, 3.0);
}
} // namespace
