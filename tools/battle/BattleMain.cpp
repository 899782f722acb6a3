// zazav_battle -data <Data folder> -start-file <F> [-hash-file <F>] [-expect <F>]
//              [-frames N] [-seed N] [-hits] [-seeds A-B [-jobs J]]
// The headless battle: replays the direct start the run recorded in its
// start file (scripts/run -start-file) on the data folder's level0, plays
// the battle to its end (the game prints its battle line); with -hash-file the
// battle's per-tick state hashes go to that file, as the run's do. -seed
// replaces the start file's seed (a start file naming none needs it: its
// run's seed is unknown); -hits prints the hits each side landed. -expect
// compares the replay's hash file with the given one (the run's).
// -seeds plays one battle per seed of the range (each in a child process),
// prints one line per seed and a summary line.
// Status 0 when the battle (every battle) ended, 1 when one did not (or,
// with ZZ_SNAPSHOT_ROUNDTRIP=1, when a tick's snapshot did not restore it,
// or with -expect, when a tick's hash differs), 2 for bad switches, an
// unusable start file or an unreadable expected file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/flow/battle/SnapshotCheck.h"
#include "game/flow/root/RunSwitches.h"
#include "game/tools/battle/HashFileCompare.h"
#include "tools/battle/BattleHost.h"
#include "tools/battle/BattleSeeds.h"

namespace
{
const char kUsage[] =
    "usage: zazav_battle -data <Data folder> -start-file <file> [-hash-file <file>] [-expect <file>]\n"
    "                    [-frames N] [-seed N] [-hits] [-seeds A-B [-jobs J]]\n"
    "  -data F        the app bundle's Data folder (the sample data)\n"
    "  -start-file F  the run's start file (scripts/run -start-file)\n"
    "  -hash-file F   write the per-tick state hashes to F\n"
    "  -expect F      compare the per-tick state hashes with F (the run's -hash-file):\n"
    "                 status 1 at the first tick that differs\n"
    "  -frames N      the frames the battle must end within\n"
    "  -seed N        play the start with this seed (a 32-bit integer); needed when\n"
    "                 the start file names none\n"
    "  -hits          print the hits each side landed after the battle line\n"
    "  -seeds A-B     one battle per seed from A to B: a line each, then a summary\n"
    "  -jobs J        battles played side by side with -seeds (1 to 64; 1 when not given)\n"
    "  -h, --help     this text\n";

// The run's own seed rule: a 32-bit pattern, so 4294967295 and -1 are one seed.
bool ParseSeed(const char* text, int32_t& out)
{
    const std::optional<int32_t> seed = zz::game::RunSwitches::ParseSeed(text);
    if (seed)
        out = *seed;
    return seed.has_value();
}

bool ReadWhole(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A hash file of the replay's own when -expect comes without -hash-file.
struct ScratchHashFile
{
    std::string path;
    ~ScratchHashFile()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
    bool Make()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string name = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/zz-battle-expect-XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0)
            return false;
        close(fd);
        path = name;
        return true;
    }
};

bool ParseFrames(const char* text, int32_t& out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || value <= 0 || value > 10 * 60 * 60 * 60)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    zz::game::BattleReplayOptions options;
    std::vector<std::string> replaySwitches; // what each battle of -seeds gets
    bool hits = false;
    bool seeds = false;
    int32_t seed = 0;
    bool hasSeed = false;
    zz::game::SeedRange range;
    int32_t jobs = 1;
    std::string expectFile;
    for (int i = 1; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "-hits") == 0)
            hits = true;
        else if (std::strcmp(argv[i], "-seed") == 0 && hasValue)
        {
            if (!ParseSeed(argv[++i], seed))
            {
                std::fprintf(stderr, "zazav_battle: -seed wants a 32-bit integer, not \"%s\"\n", argv[i]);
                return 2;
            }
            hasSeed = true;
        }
        else if (std::strcmp(argv[i], "-seeds") == 0 && hasValue)
        {
            if (!zz::game::SeedRange::Parse(argv[++i], range))
            {
                std::fprintf(stderr, "zazav_battle: -seeds wants a range A-B of seeds, not \"%s\"\n", argv[i]);
                return 2;
            }
            seeds = true;
        }
        else if (std::strcmp(argv[i], "-jobs") == 0 && hasValue)
        {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != 0 || value < 1 || value > 64)
            {
                std::fprintf(stderr, "zazav_battle: -jobs wants 1 to 64 battles at once, not \"%s\"\n", argv[i]);
                return 2;
            }
            jobs = static_cast<int32_t>(value);
        }
        else if (std::strcmp(argv[i], "-data") == 0 && hasValue)
            options.dataFolder = argv[++i];
        else if (std::strcmp(argv[i], "-start-file") == 0 && hasValue)
            options.startFile = argv[++i];
        else if (std::strcmp(argv[i], "-hash-file") == 0 && hasValue)
            options.hashFile = argv[++i];
        else if (std::strcmp(argv[i], "-expect") == 0 && hasValue)
            expectFile = argv[++i];
        else if (std::strcmp(argv[i], "-frames") == 0 && hasValue)
        {
            if (!ParseFrames(argv[++i], options.maxFrames))
            {
                std::fprintf(stderr, "zazav_battle: -frames wants a positive frame count, not \"%s\"\n", argv[i]);
                return 2;
            }
            replaySwitches.insert(replaySwitches.end(), {"-frames", argv[i]});
        }
        else
        {
            std::fprintf(stderr, "zazav_battle: unknown switch \"%s\"\n%s", argv[i], kUsage);
            return 2;
        }
    }
    if (options.dataFolder.empty() || options.startFile.empty())
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    zz::game::StartFile file;
    std::string error;
    if (!zz::game::StartFile::Read(options.startFile, file, error))
    {
        std::fprintf(stderr, "zazav_battle: %s\n", error.c_str());
        return 2;
    }
    if (seeds)
    {
        if (hasSeed || !options.hashFile.empty() || !expectFile.empty())
        {
            std::fputs("zazav_battle: -seeds plays its own seeds and writes no hash file\n", stderr);
            return 2;
        }
        zz::game::SeedRunOptions run;
        run.program = "/proc/self/exe";
        // The children read the program from its own path: the link is ours.
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n > 0)
            run.program.assign(self, static_cast<size_t>(n));
        run.arguments = {"-data", options.dataFolder, "-start-file", options.startFile};
        run.arguments.insert(run.arguments.end(), replaySwitches.begin(), replaySwitches.end());
        run.range = range;
        run.jobs = jobs;
        return zz::game::RunSeedBattles(run) ? 0 : 1;
    }
    if (hasSeed)
        file.seed = seed;
    // Without a seed the engine would seed itself from the clock: a battle
    // other than the run's, and nothing would say so.
    if (!file.seed)
    {
        std::fprintf(stderr,
                     "zazav_battle: the start file %s names no seed (its run had no -seed), so its battle cannot "
                     "be replayed: give -seed N\n",
                     options.startFile.c_str());
        return 2;
    }
    std::string expected;
    ScratchHashFile scratch;
    if (!expectFile.empty())
    {
        if (!ReadWhole(expectFile, expected))
        {
            std::fprintf(stderr, "zazav_battle: cannot read the expected hash file %s\n", expectFile.c_str());
            return 2;
        }
        // The replay would overwrite the file it is to be compared with.
        std::error_code ec;
        if (!options.hashFile.empty() && std::filesystem::equivalent(options.hashFile, expectFile, ec))
        {
            std::fprintf(stderr, "zazav_battle: -hash-file and -expect name one file (%s): the replay would overwrite "
                                 "what it is compared with\n",
                         expectFile.c_str());
            return 2;
        }
        if (options.hashFile.empty())
        {
            if (!scratch.Make())
            {
                std::fprintf(stderr, "zazav_battle: no scratch hash file for -expect: %s\n", std::strerror(errno));
                return 2;
            }
            options.hashFile = scratch.path;
        }
    }
    const zz::game::BattleReplayResult result = zz::game::RunBattleReplay(options, file);
    if (!result.ok)
    {
        if (result.frames > 0)
            std::fprintf(stderr, "zazav_battle: %s (after %d frames)\n", result.error.c_str(), result.frames);
        else
            std::fprintf(stderr, "zazav_battle: %s\n", result.error.c_str());
        return 1;
    }
    if (hits)
        std::printf("zazav_battle: hits side 0 %d, side 1 %d\n", result.hits[0], result.hits[1]);
    // With the round-trip switch a snapshot that does not restore its tick
    // fails the battle (the game only warns).
    if (zz::game::SnapshotRoundTrip::enabled && zz::game::SnapshotRoundTrip::GetFailures() > 0)
    {
        std::fprintf(stderr, "zazav_battle: the snapshot round trip failed on %d of %d ticks: %s\n",
                     zz::game::SnapshotRoundTrip::GetFailures(), zz::game::SnapshotRoundTrip::GetChecked(),
                     zz::game::SnapshotRoundTrip::GetFirstReport().c_str());
        return 1;
    }
    if (!expectFile.empty())
    {
        std::string replayed;
        if (!ReadWhole(options.hashFile, replayed))
        {
            std::fprintf(stderr, "zazav_battle: cannot read the replay's hash file %s\n", options.hashFile.c_str());
            return 1;
        }
        const zz::game::HashFileDifference difference = zz::game::CompareHashFiles(expected, replayed);
        if (difference.differs)
        {
            std::fprintf(stderr, "zazav_battle: the replay's hashes differ from %s: %s\n", expectFile.c_str(),
                         difference.Describe().c_str());
            return 1;
        }
        std::printf("zazav_battle: the replay's %lld tick hashes equal %s\n",
                    static_cast<long long>(difference.equalTicks), expectFile.c_str());
    }
    return 0;
}
