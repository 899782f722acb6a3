// Boots the player on a data folder made from the input, in this process:
// start-up with the global managers, the first scene with its consistency
// repairs, a few frames and the shutdown. The input is the folder's files
// back to back, each but the last after its 32-bit little-endian size:
// "globalgamemanagers", "globalgamemanagers.assets", "sharedassets0.assets",
// then "level0" (the rest). A missing size leaves that file and the ones
// after it out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Utilities/ProcessExit.h"

namespace
{
bool Quiet(int, const char*, va_list)
{
    return false;
}

// Settings the player refuses end the process; here they end the input.
void KeepRunning(int)
{
}

const char* const kFiles[] = {"globalgamemanagers", "globalgamemanagers.assets", "sharedassets0.assets", "level0"};
const int kFileCount = 4;

// Made once per process and removed at exit; a plain buffer, so that it is
// still there when the exit handler runs.
char g_Folder[] = "/tmp/zz-fuzz-player-XXXXXX";

void RemoveFolder()
{
    char path[sizeof(g_Folder) + 64];
    for (const char* name : kFiles)
    {
        std::snprintf(path, sizeof(path), "%s/%s", g_Folder, name);
        std::remove(path);
    }
    rmdir(g_Folder);
}

std::string Folder()
{
    static bool made = [] {
        if (mkdtemp(g_Folder) == nullptr)
            std::abort();
        std::atexit(&RemoveFolder);
        return true;
    }();
    (void)made;
    return g_Folder;
}

void WriteFolder(const uint8_t* data, size_t size)
{
    const std::string folder = Folder();
    size_t at = 0;
    bool ended = false;
    for (int i = 0; i < kFileCount; ++i)
    {
        std::string path = folder + "/" + kFiles[i];
        std::remove(path.c_str());
        if (ended)
            continue;
        size_t length = size - at;
        if (i + 1 < kFileCount)
        {
            if (size - at < 4)
            {
                ended = true;
                continue;
            }
            uint32_t n = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                         uint32_t(data[at + 3]) << 24;
            at += 4;
            length = n < size - at ? n : size - at;
        }
        if (FILE* f = std::fopen(path.c_str(), "wb"))
        {
            if (length != 0)
                std::fwrite(data + at, 1, length, f);
            std::fclose(f);
        }
        at += length;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = [] {
        SetConsoleHook(Quiet);
        SetProcessExitHandler(KeepRunning);
        return true;
    }();
    (void)once;
    WriteFolder(data, size);
    const std::string folder = Folder();
    PlayerPreInitialize();
    bool ok = PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str()) && PlayerInitEngineGraphics() &&
              LoadFirstScene();
    for (int frame = 0; ok && frame < 3; ++frame)
        PlayerFrameStep();
    PlayerCleanup();
    PlayerPostCleanup();
    ClearProcessExitRequest();
    return 0;
}
