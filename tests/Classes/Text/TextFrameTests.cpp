// level0's text in the run's presents, from one boot of the shell on the
// sample data with the game's root, set up as scripts/run sets it up:
// "Caption", a pixel-correct GUIText "ZAZAV" (white, 40 pixels, the built-in
// font) hanging from viewport (0.75, 0.25), drawn by the scene camera's GUI
// layer: PNG x 563 on, from row 1000 down; "Sign", a blue TextMesh "SIGN"
// (32 pixels, character size 0.3, middle centre) framed by its own
// orthographic camera (half height 1) in PNG 420 .. 560 x 300 .. 380. Its
// blue lies only inside the mesh's bounds projected by that camera, which
// the test works out from FreeType's metrics of Liberation Sans (the
// built-in "Arial.ttf").
#include <gtest/gtest.h>

#include <png.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/game/flow/root/GameServerChild.h"
#include "tests/support/scratch/ScratchFolder.h"

extern const char* const kShellProgram;
extern const char* const kSampleDataProgram;
extern const char* const kTableProgram;
extern const char* const kGameServerScript;

namespace
{
const char* const kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
// The sign camera's viewport (SampleText.h) and the present the checks read.
const int kSignView[4] = {420, 300, 560, 380};
const int kPresent = 100;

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
    bool White(int x, int y) const
    {
        const uint8_t* p = At(x, y);
        return p[0] >= 200 && p[1] >= 200 && p[2] >= 200;
    }
    bool Blue(int x, int y) const
    {
        const uint8_t* p = At(x, y);
        return p[2] >= 150 && p[2] - p[0] >= 100 && p[2] - p[1] >= 100;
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

// The sign's layout rectangle in layout units: the rounded advances of
// "SIGN" at 32 pixels across, the font's ascent at 32 (its ascender at its
// own 16 pixels, scaled) down; the built-in font stores no descent.
void SignLayoutSize(float& width, float& height)
{
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, kLiberationSans, 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 16, 0);
    const float ascent16 = float(face->ascender) * float(face->size->metrics.y_ppem) / float(face->units_per_EM);
    height = std::floor(ascent16 * 32.0f / 16.0f + 0.5f);
    ASSERT_EQ(FT_Set_Char_Size(face, 0, 32 * 64, 72, 72), 0);
    width = 0;
    for (char c : std::string("SIGN"))
    {
        ASSERT_EQ(FT_Load_Char(face, FT_ULong(c), FT_LOAD_NO_HINTING), 0);
        width += std::floor(float(face->glyph->metrics.horiAdvance) / 64.0f + 0.5f);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
} // namespace

TEST(TextFrames, TheCaptionAndTheSignShowWhereTheirCamerasPutThem)
{
    ScratchFolder sandbox("zz-text-frames");
    GameServerChild server(kGameServerScript, {});
    ASSERT_GT(server.port, 0);
    const std::string data = sandbox.File("Zazav.app/Data");
    const std::string scenario = sandbox.File("scenario.json");
    const ProgramRun written = RunShell("mkdir -p " + Quote(sandbox.File("Zazav.app")) + " && " +
                                        Quote(kSampleDataProgram) + " --server " + server.Root() + " " + Quote(data) +
                                        " " + Quote(scenario) + " >/dev/null && " + Quote(kTableProgram) + " " +
                                        Quote(data) + " >/dev/null");
    ASSERT_EQ(written.status, 0) << written.output;
    const ProgramRun run = RunShell("ZZ_SANDBOX_ROOT=" + Quote(sandbox.Path()) + " ZZ_RUN_SERVER=" + server.Api() +
                                    " ZZ_RUN_SEED=7 LIBGL_ALWAYS_SOFTWARE=1 ZZ_PRESENT_PNG=" +
                                    Quote(sandbox.File("frame-%d.png")) + " ZZ_PRESENT_FRAMES=" +
                                    std::to_string(kPresent) + " " + Quote(kShellProgram) + " -frames 300 -scenario " +
                                    Quote(scenario));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Couldn't load default font"), std::string::npos) << run.output;
    Frame f;
    ASSERT_TRUE(ReadPng(sandbox.File("frame-" + std::to_string(kPresent) + ".png"), f));
    ASSERT_EQ(f.width, 750);
    ASSERT_EQ(f.height, 1334);

    // The caption: white glyphs from x 563 (0.75 of 750, snapped) and from
    // row 1000 (0.25 of 1334 from the bottom) down, 40 pixels high at most.
    int white = 0, x0 = f.width, x1 = 0, y0 = f.height, y1 = 0;
    for (int y = 1000; y < 1061; ++y)
        for (int x = 563; x < 741; ++x)
            if (f.White(x, y))
                ++white, x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    EXPECT_GE(white, 400);
    // "ZAZAV" at 40 pixels: its capitals start at the point and run about 120 across.
    EXPECT_LE(x0, 566);
    EXPECT_GE(x1 - x0, 100);
    EXPECT_GE(y0, 1000);
    EXPECT_LE(y1, 1040);

    // The sign: middle-centred on the camera's centre, c = 0.1 x 0.3 world
    // units a layout unit, 40 pixels a world unit (80 rows span 2 units).
    float w = 0, h = 0;
    SignLayoutSize(w, h);
    ASSERT_GT(w, 0);
    const float pixels = 0.1f * 0.3f * 40.0f;
    const float cx = 0.5f * float(kSignView[0] + kSignView[2]), cy = 0.5f * float(kSignView[1] + kSignView[3]);
    const float bx0 = cx - 0.5f * w * pixels - 1, bx1 = cx + 0.5f * w * pixels + 1;
    const float by0 = cy - 0.5f * h * pixels - 1, by1 = cy + 0.5f * h * pixels + 1;
    int inside = 0, outside = 0;
    // The viewport and a 20-pixel ring around it: no other blue is drawn there.
    for (int y = kSignView[1] - 20; y < kSignView[3] + 20; ++y)
        for (int x = kSignView[0] - 20; x < kSignView[2] + 20; ++x)
            if (f.Blue(x, y))
            {
                const bool in = float(x) + 0.5f >= bx0 && float(x) + 0.5f <= bx1 && float(y) + 0.5f >= by0 &&
                                float(y) + 0.5f <= by1;
                (in ? inside : outside) += 1;
            }
    EXPECT_GE(inside, 300);
    EXPECT_EQ(outside, 0) << "bounds " << bx0 << " .. " << bx1 << " x " << by0 << " .. " << by1;
}
