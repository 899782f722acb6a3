// zazav_player -data <folder> [-frames N] [-app <folder>]: the headless
// player. Runs the start-up stages the application shell runs, N frames of
// the player loop, and the shutdown; prints what it loaded on the way.

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <stdlib.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VR/VRModule.h"
#include "platform/process/ProcessArguments.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace
{
void PrintManagers()
{
    int count = 0;
    for (int slot = 0; slot < kManagerCount; ++slot)
        if (GameManager* manager = GetManagerIfExists(slot))
        {
            PrintConsole("player: manager slot %d: %s\n", slot, Object::GetClassName(manager));
            ++count;
        }
    PrintConsole("player: %d global manager(s) loaded\n", count);
}

// What the engine modules' start-up did.
void PrintModules()
{
    ModuleCallbackRegistry& modules = ModuleCallbackRegistry::Get();
    PrintConsole("player: module start-up %s: %u module(s) initialised\n", modules.done ? "ran" : "did not run",
                 modules.initializeModule.GetCount());
    PrintConsole("player: VR device: %s\n", GetCurrentVRDeviceName().c_str());
}

// The built-in resource table graphics start-up filled.
void PrintBuiltinResources()
{
    BuiltinResourceManager& builtin = GetBuiltinResourceManager();
    PrintConsole("player: built-in resources %s: %zu entries in \"%s\"\n",
                 builtin.AreResourcesReady() ? "ready" : "not ready", builtin.GetEntries().size(),
                 builtin.GetFilePath().c_str());
}

void PrintHierarchy(Transform& t, int depth)
{
    PrintConsole("player:   %*s%s\n", 2 * depth, "", t.GetGameObject().GetName());
    for (int i = 0; i < t.GetChildCount(); ++i)
        PrintHierarchy(*t.GetChild(i), depth + 1);
}

// The scene's game objects, each root followed by its children.
void PrintScene()
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    CollectSceneGameObjects(ids);
    PrintConsole("player: scene \"level0\" has %zu game object(s)\n", ids.size());
    for (int32_t id : ids)
    {
        GameObject* go = static_cast<GameObject*>(instance_id_map_detail::FindLive(id));
        Transform* t = go != nullptr ? go->GetTransform() : nullptr;
        if (t != nullptr && t->GetParent() == nullptr)
            PrintHierarchy(*t, 0);
    }
}

// The sanitizer's leak check, then an exit that runs no static destructors
// over the allocators shutdown dropped.
[[noreturn]] void Exit(int code)
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}
} // namespace

int main(int argc, char** argv)
{
    SetProcessArguments(argc, argv);
    const char* data = GetProcessSwitchValue("data");
    const char* framesText = GetProcessSwitchValue("frames");
    const char* app = GetProcessSwitchValue("app");
    if (data == nullptr)
    {
        std::fprintf(stderr, "usage: %s -data <folder> [-frames N] [-app <folder>]\n", argv[0]);
        return 2;
    }
    int frames = framesText != nullptr ? std::atoi(framesText) : 300;
    if (frames < 0)
        frames = 0;
    // The stages make the data folder the current folder: hand them
    // absolute paths, whatever the caller typed.
    char resolved[PATH_MAX];
    std::string dataFolder = realpath(data, resolved) != nullptr ? resolved : data;
    std::string appFolder = app != nullptr ? (realpath(app, resolved) != nullptr ? resolved : app) : dataFolder;

    PlayerPreInitialize();
    bool ok = PlayerInitEngineNoGraphics(dataFolder.c_str(), appFolder.c_str());
    if (ok)
        PrintModules();
    if (ok)
        ok = PlayerInitEngineGraphics();
    if (ok)
    {
        PrintBuiltinResources();
        PrintManagers();
        ok = LoadFirstScene();
    }
    if (ok)
    {
        PrintScene();
        // The application became active: the first focus change.
        SendApplicationFocus(true);
        int every = frames >= 10 ? frames / 10 : 1;
        for (int i = 1; i <= frames; ++i)
        {
            PlayerFrameStep();
            if (i % every == 0 || i == frames)
                PrintConsole("player: frame %d of %d\n", i, frames);
        }
    }
    PlayerCleanup();
    PlayerPostCleanup();
    if (!ok)
        Exit(1);
    PrintConsole("player: shut down cleanly\n");
    Exit(0);
}
