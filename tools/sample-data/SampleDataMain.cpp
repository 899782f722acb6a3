// zazav_sample_data <folder>: writes the sample data folder the player boots.
#include <cstdio>
#include <string>

#include "tools/sample-data/SampleData.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!WriteSampleDataFolder(argv[1], error))
    {
        std::fprintf(stderr, "zazav_sample_data: %s\n", error.c_str());
        return 1;
    }
    std::printf("sample data written to %s\n", argv[1]);
    return 0;
}
