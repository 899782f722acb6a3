// The spot-shadow scene as the running program draws it: the cube between
// the spot light and the wall darkens the wall where its shadow falls, at
// least 40 levels below the lit wall beside it; with the light's shadows
// off the same spot is lit as brightly as its neighbour.

#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/support/scratch/ScratchFolder.h"
#include "tools/sample-data/SampleSpotShadow.h"

extern const char* const kShellProgram;
extern const char* const kSampleDataProgram;

namespace
{
std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

struct ProgramRun
{
    int status = -1;
    std::string output;
};

ProgramRun RunShell(const std::string& command)
{
    ProgramRun run;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr)
        return run;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr)
        run.output += buffer;
    const int status = pclose(p);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

struct Frame
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // The mean of red and green over a 9 x 9 box.
    double Level(int x, int y) const
    {
        double sum = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
            {
                const uint8_t* p = &rgba[(size_t(y + dy) * size_t(width) + size_t(x + dx)) * 4];
                sum += (p[0] + p[1]) / 2.0;
            }
        return sum / 81.0;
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

// Where the default camera (60 degrees of vertical view, looking down +z)
// shows a world point, in PNG pixels from the top left.
void ToPixel(const Frame& f, const Vector3f& p, int& x, int& y)
{
    const Vector3f d = p - kSpotShadowCameraPosition;
    const float t = std::tan(30.0f * 3.14159265f / 180.0f);
    const float aspect = float(f.width) / float(f.height);
    x = int((d.x / d.z / (t * aspect) + 1.0f) * 0.5f * float(f.width));
    y = int((1.0f - d.y / d.z / t) * 0.5f * float(f.height));
}

// Writes the scene (with or without the light's shadows), runs the shell
// on it and reads present 30.
void DrawScene(const char* sampleSwitch, Frame& frame)
{
    ScratchFolder sandbox("zz-spot-shadow");
    const std::string data = sandbox.File("Zazav.app/Data");
    const ProgramRun written = RunShell("mkdir -p " + Quote(sandbox.File("Zazav.app")) + " && " +
                                        Quote(kSampleDataProgram) + " " + sampleSwitch + " " + Quote(data));
    ASSERT_EQ(written.status, 0) << written.output;
    const ProgramRun run = RunShell("ZZ_SANDBOX_ROOT=" + Quote(sandbox.Path()) +
                                    " LIBGL_ALWAYS_SOFTWARE=1 ZZ_PRESENT_PNG=" + Quote(sandbox.File("frame-%d.png")) +
                                    " ZZ_PRESENT_FRAMES=30 " + Quote(kShellProgram) + " -frames 240");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(ReadPng(sandbox.File("frame-30.png"), frame)) << run.output;
    ASSERT_EQ(frame.width, 750);
    ASSERT_EQ(frame.height, 1334);
}
} // namespace

TEST(SpotShadowFrames, TheCubesShadowDarkensTheWallOnlyWhileTheLightCastsShadows)
{
    struct Case
    {
        const char* sampleSwitch;
        bool shadowed;
    } cases[] = {{"--spot-shadow", true}, {"--spot-shadow-off", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sampleSwitch);
        Frame f;
        DrawScene(c.sampleSwitch, f);
        if (HasFatalFailure())
            return;
        int sx, sy, bx, by;
        ToPixel(f, kSpotShadowCentre, sx, sy);
        ToPixel(f, kSpotShadowBeside, bx, by);
        const double inShadow = f.Level(sx, sy), beside = f.Level(bx, by);
        // The lit wall is well above the base pass's ambient level.
        EXPECT_GT(beside, 255.0 * kSpotShadowAmbient + 40.0) << "beside " << bx << ", " << by;
        if (c.shadowed)
            EXPECT_GE(beside - inShadow, 40.0) << "shadow " << inShadow << ", beside " << beside;
        else
            EXPECT_LT(beside - inShadow, 40.0) << "shadow " << inShadow << ", beside " << beside;
    }
}
