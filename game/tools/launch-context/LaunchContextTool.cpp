// zazav_launch_context <bundle folder>: writes the run's launch document
// (kind, loopback server, content template) with the game's JSON writer.

#include <cstdio>

#include "game/services/LaunchContext.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: zazav_launch_context <bundle folder>\n");
        return 2;
    }
    if (!zz::game::LaunchContextDocument().WriteInto(argv[1]))
    {
        std::fprintf(stderr, "zazav_launch_context: could not write %s/LaunchContext.json\n", argv[1]);
        return 1;
    }
    return 0;
}
