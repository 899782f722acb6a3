// The sample scene as the run shows it: the shell program on the sample
// folder with the sample's scenario, four presented frames read back as
// PNG. The sample script turns the cube 2 degrees a frame, the scenario's
// touch (tick 150, frame 75) turns its own material red, and a copy stands
// above it from the end of frame 60 to the end of frame 120.

#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/Classes/ShellTestSupport.h"
#include "tools/sample-data/SampleData.h"

// From the suite's generated paths source (zz_test_paths).
extern const char* const ZZ_SHELL_PROGRAM;

namespace
{
struct Frame
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    bool IsBackground(int x, int y) const
    {
        const uint8_t* p = At(x, y);
        const uint8_t* b = At(0, 0);
        return std::abs(p[0] - b[0]) < 8 && std::abs(p[1] - b[1]) < 8 && std::abs(p[2] - b[2]) < 8;
    }
    // Runs of non-background pixels down the middle column.
    int ShapesDownTheMiddle() const
    {
        int runs = 0;
        bool inside = false;
        for (int y = 0; y < height; ++y)
        {
            bool shape = !IsBackground(width / 2, y);
            runs += shape && !inside ? 1 : 0;
            inside = shape;
        }
        return runs;
    }
    // The cube's width across the middle row.
    int WidthAcrossTheMiddle() const
    {
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x)
            if (!IsBackground(x, height / 2))
            {
                first = first < 0 ? x : first;
                last = x;
            }
        return first < 0 ? 0 : last - first + 1;
    }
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

bool IsColor(const uint8_t* p, int r, int g, int b)
{
    return std::abs(p[0] - r) < 8 && std::abs(p[1] - g) < 8 && std::abs(p[2] - b) < 8;
}
} // namespace

TEST(SampleSceneFrames, TheScriptTurnsTheCubeReddensItOnTheTouchAndCopiesItForSixtyFrames)
{
    ScratchFolder sandbox("zz-sample-frames");
    ASSERT_TRUE(MakeSampleSandbox(sandbox));
    std::string error;
    const std::string scenario = sandbox.File("scenario.json");
    ASSERT_TRUE(WriteSampleScenario(scenario, error)) << error;
    const std::string command = "ZZ_SANDBOX_ROOT='" + sandbox.Path() + "' LIBGL_ALWAYS_SOFTWARE=1 ZZ_PRESENT_PNG='" +
                                sandbox.File("frame-%d.png") + "' ZZ_PRESENT_FRAMES=1,60,90,150 '" + ZZ_SHELL_PROGRAM +
                                "' -frames 320 -scenario '" + scenario + "' > '" + sandbox.File("run.txt") + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

    // The script reads the camera's transform through its scene reference.
    std::FILE* out = std::fopen(sandbox.File("run.txt").c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;)
        text += char(c);
    std::fclose(out);
    EXPECT_NE(text.find("SampleHero: the camera looks on from (0, 0, -5)\n"), std::string::npos) << text;

    Frame frames[4];
    const int numbers[4] = {1, 60, 90, 150};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(ReadPng(sandbox.File("frame-" + std::to_string(numbers[i]) + ".png"), frames[i])) << numbers[i];
    const Frame &f1 = frames[0], &f60 = frames[1], &f90 = frames[2], &f150 = frames[3];
    const int cx = f1.width / 2, cy = f1.height / 2;

    // The orange cube before the touch, red after it.
    EXPECT_TRUE(IsColor(f1.At(cx, cy), 255, 128, 0));
    EXPECT_TRUE(IsColor(f60.At(cx, cy), 255, 128, 0));
    EXPECT_TRUE(IsColor(f90.At(cx, cy), 255, 0, 0));
    EXPECT_TRUE(IsColor(f150.At(cx, cy), 255, 0, 0));

    // Two cubes only in frame 90; the copy keeps the shared, orange material.
    EXPECT_EQ(f1.ShapesDownTheMiddle(), 1);
    EXPECT_EQ(f60.ShapesDownTheMiddle(), 1);
    EXPECT_EQ(f90.ShapesDownTheMiddle(), 2);
    EXPECT_EQ(f150.ShapesDownTheMiddle(), 1);
    int copyY = -1;
    for (int y = 0; y < cy - f90.WidthAcrossTheMiddle() && copyY < 0; ++y)
        copyY = f90.IsBackground(cx, y) ? -1 : y;
    ASSERT_GE(copyY, 0);
    EXPECT_TRUE(IsColor(f90.At(cx, copyY + 20), 255, 128, 0));

    // The outline follows the angle: 2 degrees at frame 1, 120 (a cube's 30)
    // at frame 60, 180 (square on) at frame 90, 300 (30 again) at frame 150.
    const int w1 = f1.WidthAcrossTheMiddle(), w60 = f60.WidthAcrossTheMiddle();
    const int w90 = f90.WidthAcrossTheMiddle(), w150 = f150.WidthAcrossTheMiddle();
    EXPECT_GT(w60, w1 * 115 / 100) << w1 << " " << w60;
    EXPECT_GT(w60, w90 * 115 / 100) << w90 << " " << w60;
    EXPECT_NEAR(w150, w60, 3);
}
