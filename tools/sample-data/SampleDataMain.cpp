// zazav_sample_data <folder> [<scenario file>]: writes the sample data folder
// the player boots and, when named, the host scenario the run plays on it.
#include <cstdio>
#include <string>

#include "tools/sample-data/SampleData.h"

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::fprintf(stderr, "usage: %s <data folder> [<scenario file>]\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!WriteSampleDataFolder(argv[1], error))
    {
        std::fprintf(stderr, "zazav_sample_data: %s\n", error.c_str());
        return 1;
    }
    std::printf("sample data written to %s\n", argv[1]);
    if (argc == 3)
    {
        if (!WriteSampleScenario(argv[2], error))
        {
            std::fprintf(stderr, "zazav_sample_data: %s\n", error.c_str());
            return 1;
        }
        std::printf("sample scenario written to %s\n", argv[2]);
    }
    return 0;
}
