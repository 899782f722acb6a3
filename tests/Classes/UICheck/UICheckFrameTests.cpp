// level0's UI check: the overlay canvas "UICheck" and its swatch, a graphic
// of the UI library. Present 60 shows the swatch in its stored colour;
// after frame 90, when it takes three colours in one frame and is rebuilt
// once, present 120 shows the last. Only the swatch's own rectangle is read:
// level0's frame is shared (tools/sample-data/Level0Regions.md). At frame
// 95 the swatch's script casts the screen's centre through the current
// event system: the cube "Ground" under it, at the distance Bullet's own ray
// test gives for the ray and the cube's turn the script reports. Present
// 150 shows the layout row: three swatches side by side as its horizontal
// group placed them, and the masking check: a child under a stencil mask
// and one under a rect mask, each only inside its square; on a 375 x 667
// screen of scale 1 the canvas scaler halves all of "UICheck".

#include <gtest/gtest.h>

#include <png.h>

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

#include "tests/support/scratch/ScratchFolder.h"
#include "tools/sample-data/SampleUICheck.h"

extern const char* const kShellProgram;
extern const char* const kSampleDataProgram;

namespace
{
struct Frame
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool Is(int x, int y, const float (&c)[3]) const
    {
        const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        for (int i = 0; i < 3; ++i)
            if (std::abs(int(p[i]) - int(std::lround(c[i] * 255.0f))) > 2)
                return false;
        return true;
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

std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

std::pair<int, std::string> RunShell(const std::string& command)
{
    std::string output;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr)
        return {-1, output};
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr)
        output += buffer;
    const int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Bullet's nearest hit on the unit box at the origin, turned by q.
double BulletDistance(const double (&origin)[3], const double (&direction)[3], const double (&q)[4], double length)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    btCollisionObject cube;
    cube.setCollisionShape(&box);
    cube.setWorldTransform(btTransform(btQuaternion(btScalar(q[0]), btScalar(q[1]), btScalar(q[2]), btScalar(q[3]))));
    world.addCollisionObject(&cube);
    const btVector3 from{btScalar(origin[0]), btScalar(origin[1]), btScalar(origin[2])};
    const btVector3 to = from + btVector3(btScalar(direction[0]), btScalar(direction[1]), btScalar(direction[2])) *
                                    btScalar(length);
    btCollisionWorld::ClosestRayResultCallback hit(from, to);
    world.rayTest(from, to, hit);
    world.removeCollisionObject(&cube);
    return hit.hasHit() ? double(hit.m_closestHitFraction) * length : -1.0;
}

// The row's swatches at the scale of the frame: each one's inner corners
// and middle in its colour, the gaps beside them and the rows above and
// below not. Edges that fall on half pixels are left out.
void ExpectRow(const Frame& f, int present, float scale)
{
    const auto px = [scale](float v) { return int(std::floor(v * scale)); };
    const float top = float(kSampleRowOrigin[1] + kSampleRowPadding);
    float left = float(kSampleRowOrigin[0] + kSampleRowPadding);
    for (int i = 0; i < kSampleRowSwatchCount; ++i)
    {
        const float right = left + float(kSampleRowSwatchSize[i][0]);
        const float bottom = top + float(kSampleRowSwatchSize[i][1]);
        const int x0 = px(left) + 1, x1 = px(right) - 2, y0 = px(top) + 1, y1 = px(bottom) - 2;
        const float(&colour)[3] = kSampleRowSwatchColor[i];
        for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}, {(x0 + x1) / 2, (y0 + y1) / 2}})
            EXPECT_TRUE(f.Is(x, y, colour)) << present << " swatch " << i << ": " << x << ", " << y;
        for (const auto& [x, y] : {std::pair{px(left) - 2, (y0 + y1) / 2}, {(x0 + x1) / 2, px(top) - 2},
                                   {(x0 + x1) / 2, px(bottom) + 1}})
            EXPECT_FALSE(f.Is(x, y, colour)) << present << " beside swatch " << i << ": " << x << ", " << y;
        left = right + float(kSampleRowSpacing);
    }
}

// The masking check once it has settled: each child's colour exactly over its
// square's columns of the child's rows, nothing of it just outside the
// square nor between the squares, and the hidden mask graphic nowhere.
void ExpectMasked(const Frame& f)
{
    for (const auto& [square, colour] :
         {std::pair<const int(*)[4], const float(*)[3]>{&kSampleMaskSquareRect, &kSampleMaskedChildColor},
          {&kSampleRectMaskSquareRect, &kSampleClippedChildColor}})
    {
        const int(&r)[4] = *square;
        const int midY = (r[1] + r[3]) / 2, top = midY - kSampleMaskChildSize[1] / 2;
        const int bottom = top + kSampleMaskChildSize[1] - 1, midX = (r[0] + r[2]) / 2;
        for (const auto& [x, y] : {std::pair{r[0], top}, {r[2] - 1, top}, {r[0], bottom}, {r[2] - 1, bottom}, {midX, midY}})
            EXPECT_TRUE(f.Is(x, y, *colour)) << x << ", " << y;
        // The child runs 40 past each side of its square.
        for (const int x : {r[0] - 1, r[0] - 20, r[2], r[2] + 20})
            EXPECT_FALSE(f.Is(x, midY, *colour)) << x << ", " << midY;
        EXPECT_FALSE(f.Is(midX, top - 1, *colour)) << midX;
        int n = 0;
        for (int y = kSampleMaskSquareRect[1]; y < kSampleMaskSquareRect[3]; ++y)
            for (int x = 0; x < kSampleRectMaskSquareRect[2] + 50; ++x)
            {
                n += f.Is(x, y, *colour) ? 1 : 0;
                if (colour == &kSampleMaskedChildColor)
                {
                    EXPECT_FALSE(f.Is(x, y, kSampleMaskGraphicColor)) << x << ", " << y;
                }
            }
        EXPECT_EQ(n, (r[2] - r[0]) * kSampleMaskChildSize[1]);
    }
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}
} // namespace

TEST(UICheckFrames, TheSwatchShowsItsColourThenTheLastOfThreeRebuiltOnce)
{
    ScratchFolder sandbox("zz-uicheck");
    const std::string data = sandbox.File("Zazav.app/Data");
    const auto written = RunShell("mkdir -p " + Quote(sandbox.File("Zazav.app")) + " && " + Quote(kSampleDataProgram) +
                                  " " + Quote(data) + " " + Quote(sandbox.File("scenario.json")));
    ASSERT_EQ(written.first, 0) << written.second;
    // Present 120 lies well past frame 90 even when frames lag the vsyncs;
    // 270 vsyncs follow present 150.
    const auto run = RunShell("ZZ_SANDBOX_ROOT=" + Quote(sandbox.Path()) + " LIBGL_ALWAYS_SOFTWARE=1 ZZ_PRESENT_PNG=" +
                              Quote(sandbox.File("frame-%d.png")) + " ZZ_PRESENT_FRAMES=60,120,150 " +
                              Quote(kShellProgram) + " -frames 420 -scenario " + Quote(sandbox.File("scenario.json")));
    ASSERT_EQ(run.first, 0) << run.second;
    EXPECT_EQ(Count(run.second, "SampleUI: frame 90, 3 colour changes, 1 rebuild\n"), 1u) << run.second;
    EXPECT_EQ(Count(run.second, "SampleUI: frame "), 2u) << run.second;

    double distance = 0, far = 0, near = 0, origin[3]{}, direction[3]{}, q[4]{};
    const size_t centre = run.second.find("SampleUI: frame 95, centre over Ground at ");
    ASSERT_NE(centre, std::string::npos) << run.second;
    ASSERT_EQ(std::sscanf(run.second.c_str() + centre, "SampleUI: frame 95, centre over Ground at %lf", &distance), 1);
    const size_t ray = run.second.find("SampleUI: the centre's ray from");
    ASSERT_NE(ray, std::string::npos) << run.second;
    ASSERT_EQ(std::sscanf(run.second.c_str() + ray,
                          "SampleUI: the centre's ray from (%lf, %lf, %lf) along (%lf, %lf, %lf), Ground turned "
                          "(%lf, %lf, %lf, %lf), camera far %lf near %lf",
                          &origin[0], &origin[1], &origin[2], &direction[0], &direction[1], &direction[2], &q[0], &q[1],
                          &q[2], &q[3], &far, &near),
              12)
        << run.second.substr(ray, 200);
    EXPECT_NEAR(distance, BulletDistance(origin, direction, q, far - near), 1e-4);

    const int x0 = kSampleSwatchRect[0], y0 = kSampleSwatchRect[1];
    const int x1 = kSampleSwatchRect[2] - 1, y1 = kSampleSwatchRect[3] - 1;
    const int midX = (x0 + x1) / 2, midY = (y0 + y1) / 2;
    for (const auto& [present, colour] : {std::pair<int, const float(*)[3]>{60, &kSampleSwatchColor},
                                          {120, &kSampleSwatchLaterColor}})
    {
        Frame f;
        ASSERT_TRUE(ReadPng(sandbox.File("frame-" + std::to_string(present) + ".png"), f)) << present;
        ASSERT_EQ(f.width, 750);
        ASSERT_EQ(f.height, 1334);
        for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}, {midX, midY}})
            EXPECT_TRUE(f.Is(x, y, *colour)) << present << ": " << x << ", " << y;
        // Just outside: the scene behind, in neither colour.
        for (const auto& [x, y] : {std::pair{x1 + 1, midY}, {midX, y1 + 1}})
        {
            EXPECT_FALSE(f.Is(x, y, kSampleSwatchColor)) << present << ": " << x << ", " << y;
            EXPECT_FALSE(f.Is(x, y, kSampleSwatchLaterColor)) << present << ": " << x << ", " << y;
        }
    }
    Frame f;
    ASSERT_TRUE(ReadPng(sandbox.File("frame-150.png"), f));
    ExpectRow(f, 150, 1);
    ExpectMasked(f);
}

TEST(UICheckFrames, OnAHalfSizeScreenTheScalerHalvesTheWholeCheck)
{
    ScratchFolder sandbox("zz-uicheck-half");
    const std::string data = sandbox.File("Zazav.app/Data");
    const auto written = RunShell("mkdir -p " + Quote(sandbox.File("Zazav.app")) + " && " + Quote(kSampleDataProgram) +
                                  " " + Quote(data) + " " + Quote(sandbox.File("scenario.json")));
    ASSERT_EQ(written.first, 0) << written.second;
    const std::string profile = sandbox.File("device.json");
    {
        FILE* out = std::fopen(profile.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs("{\"screenWidth\": 375, \"screenHeight\": 667, \"screenScale\": 1}\n", out);
        std::fclose(out);
    }
    const auto run = RunShell("ZZ_SANDBOX_ROOT=" + Quote(sandbox.Path()) + " LIBGL_ALWAYS_SOFTWARE=1 ZZ_DEVICE_PROFILE=" +
                              Quote(profile) + " ZZ_PRESENT_PNG=" + Quote(sandbox.File("frame-%d.png")) +
                              " ZZ_PRESENT_FRAMES=150 " + Quote(kShellProgram) + " -frames 420 -scenario " +
                              Quote(sandbox.File("scenario.json")));
    ASSERT_EQ(run.first, 0) << run.second;
    Frame f;
    ASSERT_TRUE(ReadPng(sandbox.File("frame-150.png"), f));
    ASSERT_EQ(f.width, 375);
    ASSERT_EQ(f.height, 667);
    // The swatch at (10, 10)-(90, 50), past frame 90: its later colour.
    const int x0 = kSampleSwatchRect[0] / 2, y0 = kSampleSwatchRect[1] / 2;
    const int x1 = kSampleSwatchRect[2] / 2 - 1, y1 = kSampleSwatchRect[3] / 2 - 1;
    for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}})
        EXPECT_TRUE(f.Is(x, y, kSampleSwatchLaterColor)) << x << ", " << y;
    for (const auto& [x, y] : {std::pair{x1 + 1, (y0 + y1) / 2}, {(x0 + x1) / 2, y1 + 1}})
        EXPECT_FALSE(f.Is(x, y, kSampleSwatchLaterColor)) << x << ", " << y;
    ExpectRow(f, 150, 0.5f);
}
