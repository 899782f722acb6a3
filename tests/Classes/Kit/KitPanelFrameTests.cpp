// The UI toolkit's check panel in the run's presents: the shell on the
// sample data with the game's root against the run's game server, set up as
// scripts/run sets it up. level0's UI root (one UI unit per pixel of the
// 750 × 1334 drawable) draws the red "SwatchA" 120 × 120 centred at UI
// (-275, -113), that is PNG (100, 780) from the top left, and the blue
// "SwatchB" 60 × 60 at alpha 0.5 above it, through its own orthographic
// camera on the "UI" layer. The scenario's second finger holds SwatchA, a
// button, from vsync 200 to 240: the present during the press shows the
// button's pressed tint, the click logs one line and fades SwatchB to half
// green. Beside them, two sprites of the sample atlas (point-filtered): the
// sliced "frame" 150 × 120 centred at UI (-100, -113), PNG 200 .. 350 ×
// 720 .. 840, keeps its 8-pixel (40, 40, 40) border around (240, 240, 240);
// the white sprite tinted (0, 160, 0), filled from the left to one half,
// 150 × 120 at UI (-100, -273), covers PNG 200 .. 275 of 880 .. 1000. Below
// them a white card with a black label drawn in the sample's bitmap font,
// and under it another card with the label in the engine's built-in font.
// One boot, every present checked from it.
#include <gtest/gtest.h>

#include <png.h>


#include <algorithm>
#include <cmath>
#include <cstring>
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
    std::string Describe(int x, int y) const
    {
        const uint8_t* p = At(x, y);
        // Appended piece by piece: GCC 12 warns falsely on a literal + string.
        std::string text("(");
        text.append(std::to_string(p[0])).append(", ").append(std::to_string(p[1])).append(", ");
        text.append(std::to_string(p[2])).append(") at (").append(std::to_string(x)).append(", ");
        return text.append(std::to_string(y)).append(")");
    }
    bool Near(int x, int y, int r, int g, int b, int tolerance) const
    {
        const uint8_t* p = At(x, y);
        return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
    }
};

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

constexpr int kLastPresent = 420, kLastFieldPresent = 880;

// The mix as mono samples (the mean of the two channels): 32-bit float
// stereo WAV, as the audio kit writes it.
bool ReadMix(const std::string& path, std::vector<float>& mono, int& rate)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    const auto u32 = [&](size_t at) { return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 |
                                             uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24; };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(&bytes[8], "WAVE", 4) != 0)
        return false;
    int channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t size = u32(at + 4);
        const size_t body = at + 8;
        if (body + size > bytes.size())
            return false;
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16)
        {
            channels = bytes[body + 2] | bytes[body + 3] << 8;
            rate = int(u32(body + 4));
            bits = bytes[body + 14] | bytes[body + 15] << 8;
        }
        else if (std::memcmp(&bytes[at], "data", 4) == 0)
        {
            if (channels != 2 || bits != 32)
                return false;
            for (size_t i = body; i + 8 <= body + size; i += 8)
            {
                float l = 0.0f, r = 0.0f;
                std::memcpy(&l, &bytes[i], 4);
                std::memcpy(&r, &bytes[i + 4], 4);
                mono.push_back((l + r) * 0.5f);
            }
            return true;
        }
        at = body + size + (size & 1);
    }
    return false;
}

// The amplitude at 440 Hz (the sample tone's) of count samples from first,
// Hann-windowed (Goertzel).
double At440(const std::vector<float>& x, long first, long count, int rate)
{
    if (first < 0 || count <= 0 || size_t(first + count) > x.size())
        return 0.0;
    const double pi = 3.14159265358979323846, w = 2.0 * pi * 440.0 / rate, c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (long i = 0; i < count; ++i)
    {
        const double weight = 1.0 - std::cos(2.0 * pi * double(i) / double(count));
        const double v = weight * x[size_t(first + i)] + c * s1 - s2;
        s2 = s1;
        s1 = v;
    }
    const double re = s1 - s2 * std::cos(w), im = s2 * std::sin(w);
    return 2.0 * std::sqrt(re * re + im * im) / double(count);
}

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

TEST(KitPanelFrames, TheSwatchesBlendAndTheButtonTintsAndClicksInTheRunsPresents)
{
    ScratchFolder sandbox("zz-kit-frames");
    GameServerChild server(kGameServerScript, {});
    ASSERT_GT(server.port, 0);
    const std::string data = sandbox.File("Zazav.app/Data");
    const std::string scenario = sandbox.File("scenario.json");
    const ProgramRun written = RunShell("mkdir -p " + Quote(sandbox.File("Zazav.app")) + " && " +
                                        Quote(kSampleDataProgram) + " --server " + server.Root() + " " + Quote(data) +
                                        " " + Quote(scenario) + " >/dev/null && " + Quote(kTableProgram) + " " +
                                        Quote(data) + " >/dev/null");
    ASSERT_EQ(written.status, 0) << written.output;

    // Presents come every vsync or every second one as the game's frame
    // rate stands (it changes when the battle starts), so every present from
    // 90 to 300 is written and the press (vsyncs 200 to 240) is found by its
    // tint. Present 300 is inside the battle's countdown, when the battle's
    // views have taken the scene's camera; the run lasts long enough for it
    // either way.
    // The card's click (vsyncs 340 to 342) comes after present 300 at 30
    // frames a second, before it at 60: presents up to 420 are asked for
    // and those the run reaches are read.
    // The input field's typing (vsyncs 500 to 540) is looked for in those
    // and in every tenth present after them up to kLastFieldPresent; the run
    // lasts 900 vsyncs, so the last of them it reaches comes well after.
    std::string presents;
    for (int n = 90; n <= kLastPresent; ++n)
        presents.append(n == 90 ? "" : ",").append(std::to_string(n));
    for (int n = kLastPresent + 10; n <= kLastFieldPresent; n += 10)
        presents.append(",").append(std::to_string(n));
    const ProgramRun run = RunShell("ZZ_SANDBOX_ROOT=" + Quote(sandbox.Path()) + " ZZ_RUN_SERVER=" + server.Api() +
                                    " ZZ_RUN_SEED=7 LIBGL_ALWAYS_SOFTWARE=1 ZZ_AUDIO_OUTPUT=wav:" +
                                    Quote(sandbox.File("run.wav")) + " ZZ_PRESENT_PNG=" +
                                    Quote(sandbox.File("frame-%d.png")) + " ZZ_PRESENT_FRAMES=" + presents + " " +
                                    Quote(kShellProgram) + " -frames 900 -scenario " + Quote(scenario));
    ASSERT_EQ(run.status, 0) << run.output;
    // The toolkit's classes load from the scene and the draw call gets its renderer.
    EXPECT_EQ(run.output.find("could not be added"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("AddComponent asking for"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("UIRoot drives the UI camera"), std::string::npos) << run.output;
    // The atlas and its records load from the scene.
    EXPECT_EQ(run.output.find("the atlas has no such sprite"), std::string::npos) << run.output;
    EXPECT_EQ(Count(run.output, "KitCheckPanel: the swatch was clicked"), 1u) << run.output;

    const auto read = [&](int number, Frame& f)
    {
        ASSERT_TRUE(ReadPng(sandbox.File("frame-" + std::to_string(number) + ".png"), f)) << number;
        ASSERT_EQ(f.width, 750);
        ASSERT_EQ(f.height, 1334);
    };
    // The press: the first present from the README's 90 on where SwatchA is
    // no longer red, and the presents in the button's full pressed colour.
    int tinted = 0, lastPressed = 0, pressedCount = 0;
    for (int number = 90; number <= 300; ++number)
    {
        Frame f;
        read(number, f);
        if (tinted == 0 && !f.Near(50, 730, 255, 0, 0, 8))
            tinted = number;
        if (f.Near(50, 730, 183, 163, 123, 3))
            lastPressed = number, ++pressedCount;
    }
    // Vsync 200 is present 100 at 30 frames a second, 180 at 60 (after the boot's vsyncs).
    EXPECT_GE(tinted, 95);
    EXPECT_LE(tinted, 200);
    ASSERT_GT(pressedCount, 5); // held 40 vsyncs; the tint takes 0.2 s
    ASSERT_LT(lastPressed + 20, 300);
    // Before the press: present 90 and the last one before the tint.
    for (int number : {90, tinted - 1})
    {
        Frame f;
        read(number, f);
        // SwatchA alone: opaque red.
        EXPECT_TRUE(f.Near(50, 730, 255, 0, 0, 0)) << number << ": " << f.Describe(50, 730);
        // SwatchB's half blue over it.
        EXPECT_TRUE(f.Near(100, 780, 128, 0, 128, 2)) << number << ": " << f.Describe(100, 780);
        // The squares' edges: SwatchA spans 40 .. 160 across, SwatchB 70 .. 130.
        EXPECT_TRUE(f.Near(41, 830, 255, 0, 0, 0)) << number << ": " << f.Describe(41, 830);
        EXPECT_FALSE(f.Near(38, 780, 255, 0, 0, 8)) << number << ": " << f.Describe(38, 780);
        EXPECT_FALSE(f.Near(161, 780, 255, 0, 0, 8)) << number << ": " << f.Describe(161, 780);
        EXPECT_TRUE(f.Near(68, 780, 255, 0, 0, 0)) << number << ": " << f.Describe(68, 780);
        EXPECT_TRUE(f.Near(71, 780, 128, 0, 128, 2)) << number << ": " << f.Describe(71, 780);
    }
    {
        // Amid the press: the button's pressed colour, blue over it.
        Frame f;
        const int number = lastPressed - pressedCount / 2;
        read(number, f);
        EXPECT_TRUE(f.Near(50, 730, 183, 163, 123, 3)) << number << ": " << f.Describe(50, 730);
        EXPECT_TRUE(f.Near(100, 780, 92, 82, 189, 3)) << number << ": " << f.Describe(100, 780);
        EXPECT_FALSE(f.Near(161, 780, 183, 163, 123, 8)) << number << ": " << f.Describe(161, 780);
    }
    {
        // The atlas sprites: at native scale the slice keeps the texels'
        // border (left and top), the centre stretches the inner texel.
        Frame f;
        read(90, f);
        EXPECT_TRUE(f.Near(203, 780, 40, 40, 40, 0)) << f.Describe(203, 780);
        EXPECT_TRUE(f.Near(275, 723, 40, 40, 40, 0)) << f.Describe(275, 723);
        EXPECT_TRUE(f.Near(346, 836, 40, 40, 40, 0)) << f.Describe(346, 836);
        EXPECT_TRUE(f.Near(275, 780, 240, 240, 240, 0)) << f.Describe(275, 780);
        EXPECT_TRUE(f.Near(209, 729, 240, 240, 240, 0)) << f.Describe(209, 729);
        EXPECT_FALSE(f.Near(196, 780, 40, 40, 40, 8)) << f.Describe(196, 780);
        // The half fill: green up to the middle, the frame's backdrop after.
        EXPECT_TRUE(f.Near(230, 940, 0, 160, 0, 0)) << f.Describe(230, 940);
        EXPECT_TRUE(f.Near(273, 940, 0, 160, 0, 0)) << f.Describe(273, 940);
        EXPECT_FALSE(f.Near(320, 940, 0, 160, 0, 40)) << f.Describe(320, 940);
        EXPECT_FALSE(f.Near(230, 1003, 0, 160, 0, 40)) << f.Describe(230, 1003);
    }
    {
        // The native-size "frame" at PNG 40 .. 64 × 1000 .. 1024 equals the
        // texels of the atlas PNG the sample data wrote (its top-left 24 × 24).
        Frame f, atlas;
        read(90, f);
        ASSERT_TRUE(ReadPng(data + "/KitAtlas.png", atlas));
        ASSERT_EQ(atlas.width, 32);
        ASSERT_EQ(atlas.height, 24);
        int differing = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
            {
                const uint8_t* t = atlas.At(x, y);
                if (!f.Near(40 + x, 1000 + y, t[0], t[1], t[2], 0))
                {
                    ADD_FAILURE_AT(__FILE__, __LINE__) << f.Describe(40 + x, 1000 + y) << " against texel " << x
                                                      << ", " << y;
                    if (++differing > 8)
                        break;
                }
            }
        // The texels end at the sprite's edge: the backdrop around it.
        EXPECT_FALSE(f.Near(39, 1012, 40, 40, 40, 8)) << f.Describe(39, 1012);
        EXPECT_FALSE(f.Near(64, 1012, 40, 40, 40, 8)) << f.Describe(64, 1012);
    }
    {
        // The label: "Zazav" in black in the sample font (5 × 7 texels per
        // glyph, 4 pixels a texel, 24 apart), 120 × 32, centred on the white
        // card at PNG 200 .. 350 × 1040 .. 1160, so the text spans 215 .. 335
        // across from row 1084 down; 65 lit texels of 16 pixels each.
        Frame f;
        read(90, f);
        EXPECT_TRUE(f.Near(205, 1045, 255, 255, 255, 0)) << f.Describe(205, 1045);
        int dark = 0;
        for (int y = 1040; y < 1160; ++y)
            for (int x = 200; x < 350; ++x)
            {
                const uint8_t* p = f.At(x, y);
                dark += p[0] < 100 && p[1] < 100 && p[2] < 100;
            }
        EXPECT_GE(dark, 200);
        EXPECT_LE(dark, 4000);
        EXPECT_EQ(dark, 65 * 16);
        // The Z's top bar, the blank below its left end, the first column outside.
        EXPECT_TRUE(f.Near(216, 1085, 0, 0, 0, 0)) << f.Describe(216, 1085);
        EXPECT_TRUE(f.Near(233, 1086, 0, 0, 0, 0)) << f.Describe(233, 1086);
        EXPECT_TRUE(f.Near(220, 1089, 255, 255, 255, 0)) << f.Describe(220, 1089);
        EXPECT_TRUE(f.Near(214, 1085, 255, 255, 255, 0)) << f.Describe(214, 1085);
        // The v's point, the last lit texel: PNG 319 .. 323 × 1108 .. 1112.
        EXPECT_TRUE(f.Near(321, 1110, 0, 0, 0, 0)) << f.Describe(321, 1110);
    }
    {
        // The same text in the engine's built-in font ("Arial.ttf", Liberation
        // Sans) at 40 pixels, centred on the white card below, PNG 200 .. 350 ×
        // 1200 .. 1320: its glyphs come from the font's texture, so dark
        // pixels lie inside the card and its corner stays white.
        Frame f;
        read(90, f);
        EXPECT_TRUE(f.Near(205, 1205, 255, 255, 255, 0)) << f.Describe(205, 1205);
        EXPECT_TRUE(f.Near(345, 1315, 255, 255, 255, 0)) << f.Describe(345, 1315);
        int dark = 0, darkLeft = 0, darkRight = 0, x0 = 350, x1 = 0, y0 = 1320, y1 = 0;
        for (int y = 1200; y < 1320; ++y)
            for (int x = 200; x < 350; ++x)
            {
                const uint8_t* p = f.At(x, y);
                if (p[0] < 100 && p[1] < 100 && p[2] < 100)
                {
                    ++dark;
                    (x < 275 ? darkLeft : darkRight) += 1;
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
            }
        EXPECT_GE(dark, 200);
        EXPECT_LE(dark, 4000);
        // Centred: ink on both halves of the card.
        EXPECT_GT(darkLeft, 50);
        EXPECT_GT(darkRight, 50);
        // Liberation Sans advances "Zazav" 108 pixels at 40; its capitals
        // stand about 29 high inside the 40-pixel line at rows 1240 .. 1280.
        EXPECT_NEAR((x0 + x1) * 0.5, 275.0, 3.0) << x0 << " .. " << x1;
        EXPECT_NEAR(x1 - x0, 106, 4) << x0 << " .. " << x1;
        EXPECT_GE(y0, 1240) << y0;
        EXPECT_LT(y1, 1280) << y1;
        EXPECT_NEAR(y1 - y0, 28, 3) << y0 << " .. " << y1;
    }
    {
        // The grid's three yellow cells, all written at its origin and laid
        // out by its Start 50 apart from PNG (55, 1250): 40 wide, so the
        // backdrop shows between them.
        Frame f;
        read(90, f);
        for (int x : {55, 105, 155})
            EXPECT_TRUE(f.Near(x, 1250, 255, 255, 0, 0)) << f.Describe(x, 1250);
        EXPECT_FALSE(f.Near(80, 1250, 255, 255, 0, 8)) << f.Describe(80, 1250);
        EXPECT_FALSE(f.Near(55, 1275, 255, 255, 0, 8)) << f.Describe(55, 1275);
    }
    // The slider's touch comes later (vsyncs 300 to 302): the first present
    // that shows it.
    int slid = 0;
    for (int number = lastPressed; number <= 300 && slid == 0; ++number)
    {
        Frame f;
        read(number, f);
        if (f.Near(100, 940, 0, 0, 200, 0))
            slid = number;
    }
    ASSERT_GT(slid, lastPressed + 20);
    // After the click: the mouse the touch moved stays over SwatchA until the
    // slider's touch, so it shows the hover colour; SwatchB has faded to half
    // green over it.
    for (int number : {lastPressed + 20, slid - 1})
    {
        Frame f;
        read(number, f);
        EXPECT_TRUE(f.Near(50, 730, 225, 200, 150, 3)) << number << ": " << f.Describe(50, 730);
        EXPECT_TRUE(f.Near(100, 780, 112, 227, 75, 3)) << number << ": " << f.Describe(100, 780);
    }
    {
        // Once the mouse has moved to the slider SwatchA is red again, the
        // green over it.
        Frame f;
        read(300, f);
        EXPECT_TRUE(f.Near(50, 730, 255, 0, 0, 3)) << f.Describe(50, 730);
        EXPECT_TRUE(f.Near(100, 780, 128, 128, 0, 3)) << f.Describe(100, 780);
    }
    // The slider, PNG 40 .. 160 × 920 .. 960: blue up to its value over grey.
    // Before the scenario's touch at PNG (130, 940) it stands at one quarter;
    // from the first present showing the touch on, at three quarters.
    {
        Frame f;
        read(90, f);
        EXPECT_TRUE(f.Near(50, 940, 0, 0, 200, 0)) << f.Describe(50, 940);
        EXPECT_TRUE(f.Near(100, 940, 200, 200, 200, 0)) << f.Describe(100, 940);
        EXPECT_FALSE(f.Near(100, 965, 200, 200, 200, 8)) << f.Describe(100, 965);
    }
    for (int number : {slid, 300})
    {
        Frame f;
        read(number, f);
        EXPECT_TRUE(f.Near(100, 940, 0, 0, 200, 0)) << number << ": " << f.Describe(100, 940);
        EXPECT_TRUE(f.Near(125, 940, 0, 0, 200, 0)) << number << ": " << f.Describe(125, 940);
        EXPECT_TRUE(f.Near(150, 940, 200, 200, 200, 0)) << number << ": " << f.Describe(150, 940);
    }

    // The card under the bitmap-font label is a button (touch 5 at PNG
    // (210, 1150), vsyncs 340 to 342): its click, through the UI camera's ray
    // into the card's collider, logs one line, writes "Clicked" on the label
    // (wider than "Zazav") and fills the green bar; the card stays white once
    // its pressed tint has gone.
    EXPECT_EQ(Count(run.output, "SampleToolkitPanel: the button was clicked"), 1u) << run.output;
    EXPECT_EQ(run.output.find("SampleToolkitPanel: the button has no click sound"), std::string::npos);
    int clicked = 0, last = 0;
    for (int number = slid; number <= kLastPresent; ++number)
    {
        Frame f;
        if (!ReadPng(sandbox.File("frame-" + std::to_string(number) + ".png"), f))
            break;
        last = number;
        if (clicked == 0 && f.Near(320, 940, 0, 160, 0, 3))
            clicked = number;
    }
    ASSERT_GT(clicked, slid) << "no present shows the card's click";
    ASSERT_LE(clicked + 10, last);
    // How far across the card the label's ink spreads (first to last dark column).
    const auto darkSpread = [](const Frame& f)
    {
        int first = -1, last = -1;
        for (int x = 200; x < 350; ++x)
            for (int y = 1040; y < 1160; ++y)
            {
                const uint8_t* p = f.At(x, y);
                if (p[0] < 100 && p[1] < 100 && p[2] < 100)
                {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
            }
        return first < 0 ? 0 : last - first + 1;
    };
    {
        Frame before, after;
        read(clicked - 1, before);
        read(clicked + 10, after);
        EXPECT_FALSE(before.Near(320, 940, 0, 160, 0, 40)) << before.Describe(320, 940);
        EXPECT_TRUE(after.Near(320, 940, 0, 160, 0, 3)) << after.Describe(320, 940);
        EXPECT_TRUE(after.Near(230, 940, 0, 160, 0, 3)) << after.Describe(230, 940);
        EXPECT_TRUE(after.Near(50, 730, 255, 0, 0, 3)) << after.Describe(50, 730);
        EXPECT_TRUE(after.Near(100, 940, 0, 0, 200, 3)) << after.Describe(100, 940);
        EXPECT_TRUE(after.Near(205, 1045, 255, 255, 255, 3)) << after.Describe(205, 1045);
        Frame first;
        read(90, first);
        EXPECT_GE(darkSpread(after), darkSpread(first) + 20) << darkSpread(first);
    }
    // The drag box (touch 6 at points (40, 560), PNG (80, 1120), vsyncs 360
    // to 480), a drag object without glide at PNG 60 .. 100 × 1100 .. 1140:
    // the finger's first move (25 points) passes the drag threshold and only
    // starts the drag, the second (20 points) moves the box 40 pixels, to
    // 100 .. 140, where it stays.
    {
        Frame before, after;
        read(90, before);
        read(last, after);
        for (int x : {61, 99})
            EXPECT_TRUE(before.Near(x, 1120, 0, 255, 255, 0)) << before.Describe(x, 1120);
        EXPECT_FALSE(before.Near(101, 1120, 0, 255, 255, 8)) << before.Describe(101, 1120);
        for (int x : {101, 139})
            EXPECT_TRUE(after.Near(x, 1120, 0, 255, 255, 0)) << last << ": " << after.Describe(x, 1120);
        for (int x : {99, 141})
            EXPECT_FALSE(after.Near(x, 1120, 0, 255, 255, 8)) << last << ": " << after.Describe(x, 1120);
    }
    // The integer field (touch 10 at points (50, 592), PNG (100, 1185),
    // vsyncs 500 to 502) opens the host's on-screen keyboard; "7-4x25" typed
    // on it (vsync 520) passes the field's validator and its limit of three,
    // and "done" (540) submits "742": one line, the preferences store holds
    // it, and the field's white label shows it on the dark bar at PNG 40 ..
    // 160 × 1165 .. 1205, empty before.
    {
        EXPECT_EQ(Count(run.output, "KitCheckPanel: the field submitted "), 1u) << run.output;
        EXPECT_EQ(Count(run.output, "KitCheckPanel: the field submitted 742\n"), 1u) << run.output;
        std::string stored;
        if (FILE* f = std::fopen(sandbox.File("Library/Preferences/defaults.txt").c_str(), "rb"))
        {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
                stored.append(buffer, n);
            std::fclose(f);
        }
        EXPECT_NE(stored.find("s\tKitField\t742\n"), std::string::npos) << stored;
        const auto ink = [](const Frame& f)
        {
            int n = 0;
            for (int x = 40; x < 160; ++x)
                for (int y = 1165; y < 1205; ++y)
                {
                    const uint8_t* p = f.At(x, y);
                    n += p[0] > 200 && p[1] > 200 && p[2] > 200;
                }
            return n;
        };
        Frame before;
        read(90, before);
        EXPECT_TRUE(before.Near(45, 1170, 40, 40, 40, 3)) << before.Describe(45, 1170);
        EXPECT_EQ(ink(before), 0);
        // The first present showing the typed digits, and the last one the run reaches.
        int shown = 0, lastRead = 0;
        for (int number = 90; number <= kLastFieldPresent; number += number < kLastPresent ? 1 : 10)
        {
            Frame f;
            if (!ReadPng(sandbox.File("frame-" + std::to_string(number) + ".png"), f))
                continue;
            lastRead = number;
            if (shown == 0 && ink(f) > 60)
                shown = number;
        }
        ASSERT_GT(shown, 90) << "no present shows the field's digits";
        ASSERT_GT(lastRead, shown);
        Frame after;
        read(lastRead, after);
        EXPECT_TRUE(after.Near(45, 1170, 40, 40, 40, 3)) << after.Describe(45, 1170);
        EXPECT_GT(ink(after), 60) << lastRead;
    }
    // Its click sound: the sample's 440 Hz tone once more over the looping
    // one. The loop repeats every 4800 samples (0.1 s at 48000,
    // SampleAudio.h), so the mix less itself a loop earlier holds no 440 Hz
    // until the click's tone comes in, at its full 0.5, within 0.1 s of the
    // logged time (the kit mixes a block ahead of the clock). The stage
    // music may play meanwhile, in its own band; the plain peak would depend
    // on the two tones' phases.
    const std::string soundAt = "SampleToolkitPanel: the click sound at ";
    const size_t at = run.output.find(soundAt);
    ASSERT_NE(at, std::string::npos) << run.output;
    const double seconds = std::atof(run.output.c_str() + at + soundAt.size());
    std::vector<float> mono;
    int rate = 0;
    ASSERT_TRUE(ReadMix(sandbox.File("run.wav"), mono, rate));
    ASSERT_EQ(rate, 48000);
    constexpr long kLoop = 4800, kWindow = 2400;
    ASSERT_GT(double(mono.size()) / rate, seconds + 0.3);
    ASSERT_GT(seconds, 1.2);
    std::vector<float> change(mono.size(), 0.0f);
    for (size_t n = size_t(kLoop); n < mono.size(); ++n)
        change[n] = mono[n] - mono[n - size_t(kLoop)];
    const auto tone = [&](const std::vector<float>& x, double from) { return At440(x, long(from * rate), kWindow, rate); };
    EXPECT_GT(tone(mono, seconds - 1.0), 0.2); // the looping tone plays
    double before = 0.0;
    for (double t = seconds - 1.0; t < seconds - 0.2; t += 0.025)
        before = std::max(before, tone(change, t));
    EXPECT_LT(before, 0.05);
    double onset = 0.0;
    for (double t = seconds - 0.2; t < seconds + 0.15 && onset == 0.0; t += 0.005)
        if (tone(change, t) > 0.2)
            onset = t + double(kWindow) / rate / 2; // the window's middle
    ASSERT_GT(onset, 0.0) << "no click sound around " << seconds << " s";
    EXPECT_NEAR(onset, seconds, 0.1);
    EXPECT_GT(tone(change, onset + 0.01), 0.4) << "the click's tone at its full 0.5";

}
} // namespace
