// zazav_sample_data [--damage <kind>] <folder>: writes the sample data
// folder the player boots; with --damage, level0 carries one corrupted
// reference (a fixture for the player's repairs of damaged scene files).
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/sample-data/SampleData.h"

int main(int argc, char** argv)
{
    SampleDataOptions options;
    int at = 1;
    if (argc == 4 && std::strcmp(argv[1], "--damage") == 0)
    {
        if (!ParseSampleSceneDamage(argv[2], options.sceneDamage))
        {
            std::fprintf(stderr, "%s: unknown damage \"%s\" (known: %s)\n", argv[0], argv[2], SampleSceneDamageNames());
            return 2;
        }
        at = 3;
    }
    if (argc != at + 1)
    {
        std::fprintf(stderr, "usage: %s [--damage <kind>] <data folder>\n  kinds: %s\n", argv[0],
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
    return 0;
}
