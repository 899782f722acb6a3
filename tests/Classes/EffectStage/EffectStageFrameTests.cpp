// The post effects' stage as the running program shows it: without effects
// present 60 holds the sky and each plane's flat colour where the camera
// sees it; with all five effects on the camera each renders through its
// shaders and says so once, in the camera's order.

#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/support/scratch/ScratchFolder.h"
#include "tools/sample-data/SampleEffectStage.h"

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

// Where the stage's camera (at the origin, 60 degrees of vertical view,
// looking down +z) shows a world point, in PNG pixels from the top left.
void ToPixel(const Frame& f, float x, float y, float z, int& px, int& py)
{
    const float t = std::tan(30.0f * 3.14159265f / 180.0f);
    const float aspect = float(f.width) / float(f.height);
    px = int((x / z / (t * aspect) + 1.0f) * 0.5f * float(f.width));
    py = int((1.0f - y / z / t) * 0.5f * float(f.height));
}

ProgramRun RunStage(const std::string& list, ScratchFolder& sandbox, int frames)
{
    const ProgramRun written =
        RunShell("mkdir -p " + Quote(sandbox.File("Zazav.app")) + " && " + Quote(kSampleDataProgram) +
                 " --image-effects " + Quote(list) + " " + Quote(sandbox.File("Zazav.app/Data")));
    if (written.status != 0)
        return written;
    return RunShell("ZZ_SANDBOX_ROOT=" + Quote(sandbox.Path()) + " LIBGL_ALWAYS_SOFTWARE=1 ZZ_PRESENT_PNG=" +
                    Quote(sandbox.File("frame-%d.png")) + " ZZ_PRESENT_FRAMES=60 " + Quote(kShellProgram) +
                    " -frames " + std::to_string(frames));
}
} // namespace

TEST(EffectStageFrames, TheStageShowsTheSkyAndEachPlaneInItsFlatColour)
{
    ScratchFolder sandbox("zz-effect-stage");
    // Present 60 comes near vsync 120, later under load: 300 vsyncs leave
    // the margin.
    const ProgramRun run = RunStage("none", sandbox, 300);
    ASSERT_EQ(run.status, 0) << run.output;
    Frame f;
    ASSERT_TRUE(ReadPng(sandbox.File("frame-60.png"), f)) << run.output;
    ASSERT_EQ(f.width, 750);
    ASSERT_EQ(f.height, 1334);
    auto expectColour = [&](const char* name, int x, int y, const float* c)
    {
        const uint8_t* p = f.At(x, y);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], c[k] * 255.0f, 2.0f) << name << " at " << x << ", " << y << " channel " << k;
    };
    for (int i = 0; i < kEffectStagePlaneCount; ++i)
    {
        const EffectStagePlane& p = kEffectStagePlanes[i];
        int x, y;
        ToPixel(f, p.x, p.y, p.z, x, y);
        expectColour(p.name, x, y, p.color);
    }
    expectColour("sky", f.width / 2, 40, kEffectStageSky);
    EXPECT_EQ(run.output.find("EffectStage:"), std::string::npos) << "no effects, no lines";
}

TEST(EffectStageFrames, EveryEffectRendersThroughItsShadersOnceInTheCamerasOrder)
{
    ScratchFolder sandbox("zz-effect-stage-all");
    const std::string list =
        "UnsharpMaskEffect,AntialiasingEffect,LookupTexture3DEffect,LookupTexture2DEffect,CreaseEffect";
    // The lines come with the first presents; the effects' frames are slow
    // on the software rasteriser.
    const ProgramRun run = RunStage(list, sandbox, 40);
    ASSERT_EQ(run.status, 0) << run.output;
    size_t at = 0;
    for (const char* name : {"UnsharpMaskEffect", "AntialiasingEffect", "LookupTexture3DEffect",
                             "LookupTexture2DEffect", "CreaseEffect"})
    {
        const std::string line = std::string("EffectStage: ") + name + " rendered\n";
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << run.output;
        EXPECT_EQ(run.output.find(line, found + 1), std::string::npos) << "said once: " << line;
        at = found;
    }
    EXPECT_EQ(run.output.find("has been disabled"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("ZazavFx"), std::string::npos) << "every shader compiles: " << run.output;
}
