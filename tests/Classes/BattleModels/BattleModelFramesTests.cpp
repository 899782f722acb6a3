// The run's fighters drawn as their character models, as scripts/run sets
// the battle up with a fixed seed: a first run finds in the log the frame
// each model starts following its fighter from and that it plays all of
// its fighter's clips; the same seeded battle again
// presents a frame at the countdown and one a second later. The first shows
// the arena's ground and, in its region, both team colours the sample data
// builder gave the models; between the two the fighters' pixels move.
// Each shown model's drawn soles stand on the ground.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/game/flow/root/GameServerChild.h"
#include "tests/support/scratch/ScratchFolder.h"
#include "tools/sample-data/SampleModels.h"

extern const char* const kShellProgram;
extern const char* const kSampleDataProgram;
extern const char* const kTableProgram;
extern const char* const kGameServerScript;

namespace
{
constexpr int kSeed = 7;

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

// "FighterModel: NAME follows its fighter from frame F", one per model.
std::vector<std::pair<std::string, int>> Followed(const std::string& output)
{
    std::vector<std::pair<std::string, int>> found;
    std::istringstream lines(output);
    const std::string prefix = "FighterModel: ";
    for (std::string line; std::getline(lines, line);)
    {
        const size_t at = line.find(prefix);
        char name[64] = {};
        int frame = 0;
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at + prefix.size(), "%63s follows its fighter from frame %d", name, &frame) == 2)
            found.emplace_back(name, frame);
    }
    return found;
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

// Pixel p shows the colour (the unlit material writes it as is).
bool IsColour(const uint8_t* p, const float colour[4])
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - int(colour[c] * 255.0f + 0.5f)) > 20)
            return false;
    return true;
}

// The arena's region: the columns its ground spans, from the top of the
// frame down to the ground's lowest row (the fighters stand on it).
struct Region
{
    int left = 0, right = -1, bottom = -1, groundPixels = 0;
    bool Holds(int x, int y) const { return x >= left && x <= right && y <= bottom; }
};

Region ArenaRegion(const Frame& f)
{
    Region r;
    r.left = f.width;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (IsColour(f.At(x, y), kSampleArenaGroundColor))
            {
                ++r.groundPixels;
                r.left = std::min(r.left, x);
                r.right = std::max(r.right, x);
                r.bottom = std::max(r.bottom, y);
            }
    return r;
}

std::vector<bool> TeamMask(const Frame& f, int side, const Region& arena)
{
    std::vector<bool> mask(size_t(f.width) * size_t(f.height));
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            mask[size_t(y) * size_t(f.width) + size_t(x)] =
                arena.Holds(x, y) && IsColour(f.At(x, y), kSampleTeamColors[side]);
    return mask;
}

int Count(const std::vector<bool>& mask)
{
    return int(std::count(mask.begin(), mask.end(), true));
}

class BattleModelFrames : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sandbox = new ScratchFolder("zz-battle-models");
        server = new GameServerChild(kGameServerScript, {});
        data = sandbox->File("Zazav.app/Data");
        scenario = sandbox->File("scenario.json");
        written = RunShell("mkdir -p " + Quote(sandbox->File("Zazav.app")) + " && " + Quote(kSampleDataProgram) +
                           " --server " + server->Root() + " " + Quote(data) + " " + Quote(scenario) +
                           " >/dev/null && " + Quote(kTableProgram) + " " + Quote(data) + " >/dev/null");
        if (written.status != 0)
            return;
        // The set-up's part of the battle, long enough for every model.
        found = RunShell(Environment() + " " + Quote(kShellProgram) + " -frames 600 -scenario " + Quote(scenario));
    }
    static void TearDownTestSuite()
    {
        delete server;
        delete sandbox;
    }
    static std::string Environment()
    {
        // The server is named to the log-in as well: a build without the
        // launch-context plug-in (the sanitizer builds) reads no context.
        return "ZZ_SANDBOX_ROOT=" + Quote(sandbox->Path()) + " ZZ_RUN_SERVER=" + server->Api() +
               " LIBGL_ALWAYS_SOFTWARE=1 ZZ_RUN_SEED=" + std::to_string(kSeed);
    }

    static inline ScratchFolder* sandbox = nullptr;
    static inline GameServerChild* server = nullptr;
    static inline std::string data, scenario;
    static inline ProgramRun written, found;
};

TEST_F(BattleModelFrames, EveryFighterIsDrawnInItsTeamColourAndMovesWithinASecond)
{
    ASSERT_EQ(written.status, 0) << written.output;
    ASSERT_EQ(found.status, 0) << found.output;
    const std::vector<std::pair<std::string, int>> models = Followed(found.output);
    // The 2x3 battle: six fighters, each with the model of its character.
    ASSERT_EQ(models.size(), 6u) << found.output;
    int last = 0;
    for (const auto& [name, frame] : models)
    {
        EXPECT_NE(std::find(kSampleModelKeys, kSampleModelKeys + kSampleModelKeyCount, name),
                  kSampleModelKeys + kSampleModelKeyCount)
            << name;
        last = std::max(last, frame);
    }
    EXPECT_EQ(found.output.find("FighterModel: no model for "), std::string::npos) << found.output;
    // Each model plays every clip its fighter's player has: the action set's.
    int shown = 0;
    std::istringstream lines(found.output);
    for (std::string line; std::getline(lines, line);)
    {
        char name[64] = {};
        int clips = 0, of = 0;
        const size_t at = line.find("FighterModel: ");
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "FighterModel: %63s shows %d of its fighter's %d clips", name, &clips, &of) == 3)
        {
            ++shown;
            EXPECT_EQ(clips, kSampleModelClipCount) << line;
            EXPECT_EQ(of, kSampleModelClipCount) << line;
        }
    }
    EXPECT_GE(shown, 6);

    // The countdown runs from the set-up on; a second later the battle does.
    const int countdown = last + 30, later = countdown + 60;
    const ProgramRun seen = RunShell(Environment() + " ZZ_PRESENT_PNG=" + Quote(sandbox->File("frame-%d.png")) +
                                     " ZZ_PRESENT_FRAMES=" + std::to_string(countdown) + "," + std::to_string(later) +
                                     " " + Quote(kShellProgram) + " -frames " + std::to_string(later + 30) +
                                     " -scenario " + Quote(scenario));
    ASSERT_EQ(seen.status, 0) << seen.output;
    // The seeded battle sets up the same fighters again (the frame may
    // move by one with the server's answer). The bundles load on their own
    // threads, so the models may start following in another order.
    std::vector<std::pair<std::string, int>> again = Followed(seen.output);
    ASSERT_EQ(again.size(), models.size()) << seen.output;
    std::vector<std::pair<std::string, int>> before = models;
    std::sort(before.begin(), before.end());
    std::sort(again.begin(), again.end());
    for (size_t i = 0; i < again.size(); ++i)
    {
        EXPECT_EQ(again[i].first, before[i].first);
        EXPECT_LE(std::abs(again[i].second - before[i].second), 2);
    }
    Frame first, second;
    ASSERT_TRUE(ReadPng(sandbox->File("frame-" + std::to_string(countdown) + ".png"), first));
    ASSERT_TRUE(ReadPng(sandbox->File("frame-" + std::to_string(later) + ".png"), second));
    // The arena is in view: its ground shows.
    const Region arena = ArenaRegion(first);
    ASSERT_GT(arena.groundPixels, 1000);
    int moved = 0;
    for (int side = 0; side < 2; ++side)
    {
        const std::vector<bool> before = TeamMask(first, side, arena), after = TeamMask(second, side, arena);
        // A fighter far off in the battle camera is a few hundred pixels,
        // and the sample scene's boxes may stand in front of one.
        EXPECT_GT(Count(before), 30) << "side " << side;
        for (size_t i = 0; i < before.size(); ++i)
            moved += before[i] != after[i];
    }
    EXPECT_GT(moved, 20);
}

TEST_F(BattleModelFrames, EveryFighterStandsWithItsSolesOnTheDrawnGround)
{
    ASSERT_EQ(found.status, 0) << found.output;
    // The motor keeps a fighter's origin a floor height over the ground:
    // the model must not float by it (nor sink).
    int stances = 0;
    std::istringstream lines(found.output);
    for (std::string line; std::getline(lines, line);)
    {
        char name[64] = {};
        float soles = 0.0f, ground = 0.0f;
        const size_t at = line.find("FighterModel: ");
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "FighterModel: %63s stands with its soles at y %f on the ground at y %f",
                        name, &soles, &ground) == 3)
        {
            ++stances;
            EXPECT_NEAR(soles, ground, 0.1f) << line;
        }
    }
    EXPECT_GE(stances, 2) << "the active fighters log where they stand";
}
} // namespace
