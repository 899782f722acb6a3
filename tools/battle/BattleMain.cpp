// zazav_battle -data <Data folder> -start-file <F> [-hash-file <F>] [-frames N]
// The headless battle: replays the direct start the run recorded in its
// start file (scripts/run -start-file) on the data folder's level0, plays
// the battle to its end (the game prints its battle line); with -hash-file the
// battle's per-tick state hashes go to that file, as the run's do.
// Status 0 when the battle ended, 1 when it did not, 2 for bad switches or
// an unusable start file.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/battle/BattleHost.h"

namespace
{
const char kUsage[] = "usage: zazav_battle -data <Data folder> -start-file <file> [-hash-file <file>] [-frames N]\n";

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
    for (int i = 1; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "-data") == 0 && hasValue)
            options.dataFolder = argv[++i];
        else if (std::strcmp(argv[i], "-start-file") == 0 && hasValue)
            options.startFile = argv[++i];
        else if (std::strcmp(argv[i], "-hash-file") == 0 && hasValue)
            options.hashFile = argv[++i];
        else if (std::strcmp(argv[i], "-frames") == 0 && hasValue)
        {
            if (!ParseFrames(argv[++i], options.maxFrames))
            {
                std::fprintf(stderr, "zazav_battle: -frames wants a positive frame count, not \"%s\"\n", argv[i]);
                return 2;
            }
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
    const zz::game::BattleReplayResult result = zz::game::RunBattleReplay(options, file);
    if (!result.ok)
    {
        if (result.frames > 0)
            std::fprintf(stderr, "zazav_battle: %s (after %d frames)\n", result.error.c_str(), result.frames);
        else
            std::fprintf(stderr, "zazav_battle: %s\n", result.error.c_str());
        return 1;
    }
    return 0;
}
