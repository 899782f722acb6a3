// zazav_sample_data [--damage <kind>] <folder> [<scenario file>]: writes the
// sample data folder the player boots and, when named, the host scenario the
// run plays on it; with --damage, level0 carries one corrupted reference (a
// fixture for the player's repairs of damaged scene files). The folder holds
// the game's sample character's action set (SampleActions.h).
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/sample-data/SampleData.h"

int main(int argc, char** argv)
{
    SampleDataOptions options;
    options.actionSet = true; // the game's sample character
    int at = 1;
    if (argc >= 2 && std::strcmp(argv[1], "--damage") == 0)
    {
        if (argc < 3 || !ParseSampleSceneDamage(argv[2], options.sceneDamage))
        {
            std::fprintf(stderr, "%s: unknown damage \"%s\" (known: %s)\n", argv[0], argc < 3 ? "" : argv[2],
                         SampleSceneDamageNames());
            return 2;
        }
        at = 3;
    }
    if (argc != at + 1 && argc != at + 2)
    {
        std::fprintf(stderr, "usage: %s [--damage <kind>] <data folder> [<scenario file>]\n  kinds: %s\n", argv[0],
                     SampleSceneDamageNames());
        return 2;
    }
    std::string error;
    if (!WriteSampleDataFolder(argv[at], error, options))
    {
        std::fprintf(stderr, "zazav_sample_data: %s\n", error.c_str());
        return 1;
    }
    std::printf("sample data written to %s\n", argv[at]);
    if (argc == at + 2)
    {
        if (!WriteSampleScenario(argv[at + 1], error))
        {
            std::fprintf(stderr, "zazav_sample_data: %s\n", error.c_str());
            return 1;
        }
        std::printf("sample scenario written to %s\n", argv[at + 1]);
    }
    return 0;
}
