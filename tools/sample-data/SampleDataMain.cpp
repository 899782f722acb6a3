// zazav_sample_data [--spot-shadow | --spot-shadow-off] [--image-effects LIST] [--damage <kind>] [--orbit-camera | --no-orbit-camera] [--server <url>] [--online <url>] <folder> [<scenario file>]:
// writes the sample data folder the player boots and, when named, the host
// scenario the run plays on it; with --damage, level0 carries one corrupted
// reference (a fixture for the player's repairs of damaged scene files). The
// folder holds the game's sample character's action set (SampleActions.h).
// With --server, level0 carries the game's root (SampleGameRoot.h) and the
// app bundle around the folder the game's "LaunchContext.json" naming that
// server (the game's writer). With --orbit-camera, and with --server unless
// --no-orbit-camera is given, the game's camera manager on "Camera" shows
// the cube from an orbit camera (SampleOrbitCamera.h) until the battle's
// views take over.
// With --spot-shadow, level0 is the spot-shadow scene (SampleSpotShadow.h)
// instead of the sample scene; --spot-shadow-off turns the light's shadows
// off. With --image-effects, level0 is the post effects' still stage
// (SampleEffectStage.h) with the listed effect classes on its camera.
// The game's table files go in as bundles and built-in text assets
// (SampleTables.h); ZZ_TABLE_BUNDLES=1 makes the game's boot read the bundles.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/services/LaunchContext.h"
#include "tools/sample-data/SampleData.h"
#include "tools/sample-data/SampleEffectStage.h"
#include "tools/sample-data/SampleNavMesh.h"

namespace
{
void PrintUsage(std::FILE* out, const char* program)
{
    std::fprintf(out,
                 "usage: %s [--spot-shadow | --spot-shadow-off] [--image-effects LIST] [--damage <kind>] [--orbit-camera | --no-orbit-camera] [--server <url>] [--online <url>] <data folder> "
                 "[<scenario file>]\n"
                 "  writes the sample data folder the player boots, and the host scenario when named\n"
                 "  --spot-shadow       level0 is a lit wall, a cube and a spot light casting its shadow\n"
                 "  --spot-shadow-off   the same scene with the light's shadows off\n"
                 "  --image-effects A,B level0 is the post effects' still stage with those effect classes on its\n"
                 "                      camera, in order (AntialiasingEffect, LookupTexture3DEffect,\n"
                 "                      LookupTexture2DEffect, UnsharpMaskEffect, CreaseEffect)\n"
                 "  --damage <kind>     level0 carries one corrupted reference (kinds: %s)\n"
                 "  --orbit-camera      the game's camera manager orbits the cube\n"
                 "  --no-orbit-camera   no orbit camera with --server\n"
                 "  --server <url>      level0 carries the game's root; the app bundle its launch context\n"
                 "  --online <url>      the online services' settings in test mode under url, crash reporting on\n"
                 "  -h, --help          this text\n",
                 program, SampleSceneDamageNames());
}
} // namespace

int main(int argc, char** argv)
{
    SampleDataOptions options;
    options.actionSet = true; // the game's sample character
    options.tableFiles = true; // the table files as bundles and built-in text assets
    options.arenaBundles = true; // an arena scene in its bundle, with its dependency bundle
    options.soundBank = true; // the sound bank the game's audio asks for at start-up
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            PrintUsage(stdout, argv[0]);
            return 0;
        }
    }
    int at = 1;
    if (argc >= 2 && (std::strcmp(argv[1], "--spot-shadow") == 0 || std::strcmp(argv[1], "--spot-shadow-off") == 0))
    {
        options.spotShadow = std::strcmp(argv[1], "--spot-shadow") == 0 ? 1 : 2; // level0 is the spot-shadow scene
        at = 2;
    }
    if (argc >= at + 1 && std::strcmp(argv[at], "--image-effects") == 0)
    {
        std::string error;
        if (argc < at + 2 || !ParseEffectStageList(argv[at + 1], options.imageEffects, error))
        {
            std::fprintf(stderr, "%s: --image-effects wants a list of effect classes (%s)\n", argv[0],
                         argc < at + 2 ? "none given" : error.c_str());
            return 2;
        }
        at += 2; // level0 is the post effects' stage
    }
    if (argc >= at + 1 && std::strcmp(argv[at], "--damage") == 0)
    {
        if (argc < at + 2 || !ParseSampleSceneDamage(argv[at + 1], options.sceneDamage))
        {
            std::fprintf(stderr, "%s: unknown damage \"%s\" (known: %s)\n", argv[0], argc < at + 2 ? "" : argv[at + 1],
                         SampleSceneDamageNames());
            return 2;
        }
        at += 2;
    }
    bool noOrbit = false;
    if (argc >= at + 1 && std::strcmp(argv[at], "--orbit-camera") == 0)
    {
        options.orbitCamera = true; // the camera orbits the cube through the game's camera manager
        at += 1;
    }
    else if (argc >= at + 1 && std::strcmp(argv[at], "--no-orbit-camera") == 0)
    {
        noOrbit = true;
        at += 1;
    }
    const char* server = nullptr;
    if (argc >= at + 2 && std::strcmp(argv[at], "--server") == 0)
    {
        server = argv[at + 1];
        options.gameRoot = true; // level0 starts the game against that server
        options.orbitCamera = !noOrbit; // the game films its battle through its camera manager
        at += 2;
    }
    if (argc >= at + 2 && std::strcmp(argv[at], "--online") == 0)
    {
        options.online = argv[at + 1]; // the online services' settings, crash reports to that server
        at += 2;
    }
        // What is left are the folder and the scenario: a switch here is one we
    // do not know (or one out of its order), never a folder named "--x".
    for (int i = at; i < argc; ++i)
    {
        if (argv[i][0] == '-' && argv[i][1] != '\0')
        {
            std::fprintf(stderr, "%s: unknown or misplaced switch \"%s\" (--help lists them)\n", argv[0], argv[i]);
            return 2;
        }
    }
    if (argc != at + 1 && argc != at + 2)
    {
        PrintUsage(stderr, argv[0]);
        return 2;
    }
    std::string error;
    if (!WriteSampleDataFolder(argv[at], error, options))
    {
        std::fprintf(stderr, "zazav_sample_data: %s\n", error.c_str());
        return 1;
    }
    std::printf("sample data written to %s\n", argv[at]);
    if (!WriteSampleNavMesh(argv[at], error))
    {
        std::fprintf(stderr, "zazav_sample_data: %s\n", error.c_str());
        return 1;
    }
    if (server != nullptr)
    {
        zz::game::LaunchContextDocument document;
        document.serverRoot = server;
        const std::string bundle = std::filesystem::path(argv[at]).parent_path().string();
        if (!document.WriteInto(bundle))
        {
            std::fprintf(stderr, "zazav_sample_data: could not write %s/%s\n", bundle.c_str(),
                         zz::game::LaunchContext::kFileName);
            return 1;
        }
    }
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
