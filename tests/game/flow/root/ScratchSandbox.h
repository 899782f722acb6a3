#pragma once
// A fresh sandbox under /tmp for a suite's engine preferences (the profile
// reader writes some): made current with the preference store installed,
// the previous root back and the folder gone when the object goes.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "Runtime/iOSPlatform/PlayerPrefsScripting.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/UserDefaults.h"

class ScratchSandbox
{
public:
    ScratchSandbox()
    {
        char pattern[] = "/tmp/zz-game-root-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            path = pattern;
        previous = GetSandboxRoot();
        SetSandboxRoot(path.c_str());
        UserDefaultsReload();
        InstallScriptingPlatformServicesIPhone();
    }
    ~ScratchSandbox()
    {
        SetSandboxRoot(previous.c_str());
        UserDefaultsReload();
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    ScratchSandbox(const ScratchSandbox&) = delete;
    ScratchSandbox& operator=(const ScratchSandbox&) = delete;

    std::string path;
    std::string previous;
};
