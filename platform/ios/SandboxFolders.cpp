/*
 * Builds the sandbox's folder paths as text from one root. The root is worked out on first need
 * and cached, with the bundle path cached beside it. Public functions take the lock in the shared
 * state and then call RootLocked, so results are copies that later changes to the root do not
 * touch.
 */
#include "platform/ios/SandboxFolders.h"

#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace
{
struct SandboxState
{
    std::mutex lock;
    std::string explicitRoot;
    std::string cachedRoot;
    std::string cachedBundle;
    bool documentsReported = true;
    bool cachesReported = true;
};

SandboxState& State()
{
    static SandboxState* state = new SandboxState();
    return *state;
}

// "/tmp/box//" becomes "/tmp/box", while "/" alone stays as it is.
std::string StripTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Caller holds the lock.
const std::string& RootLocked(SandboxState& s)
{
    // Once cached, the root ignores later changes to the environment or the current directory
    // until SetSandboxRoot clears it. It does not lock, since std::mutex cannot be taken twice by
    // one thread.
    if (!s.cachedRoot.empty())
        return s.cachedRoot;
    if (!s.explicitRoot.empty())
        s.cachedRoot = s.explicitRoot;
    else if (const char* env = std::getenv("ZZ_SANDBOX_ROOT"); env != nullptr && env[0] != '\0')
        s.cachedRoot = env;
    else
    {
        char buffer[4096];
        const char* cwd = getcwd(buffer, sizeof(buffer));
        // getcwd gives null when it fails, for example when the path does not fit the buffer; the
        // root is then "./Sandbox".
        s.cachedRoot = std::string(cwd != nullptr ? cwd : ".") + "/Sandbox";
    }
    s.cachedRoot = StripTrailingSlashes(s.cachedRoot);
    return s.cachedRoot;
}
} // namespace

void SetSandboxRoot(const char* root)
{
    SandboxState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // The null check is needed because a std::string must not be built from a null pointer.
    s.explicitRoot = root != nullptr ? root : "";
    s.cachedRoot.clear();
    // The bundle path is derived from the root, so both caches have to be dropped together.
    s.cachedBundle.clear();
}

std::string GetSandboxRoot()
{
    SandboxState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return RootLocked(s);
}

std::string GetBundlePath()
{
    SandboxState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.cachedBundle.empty())
        s.cachedBundle = RootLocked(s) + "/Zazav.app";
    return s.cachedBundle;
}

bool GetDocumentsFolder(std::string& out)
{
    SandboxState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.documentsReported)
    {
        // Cleared so that a caller ignoring the result does not go on with an old path.
        out.clear();
        return false;
    }
    out = RootLocked(s) + "/Documents";
    return true;
}

bool GetCachesFolder(std::string& out)
{
    SandboxState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.cachesReported)
    {
        out.clear();
        return false;
    }
    out = RootLocked(s) + "/Library/Caches";
    return true;
}

std::string GetLibraryFolder()
{
    SandboxState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return RootLocked(s) + "/Library";
}

void SetSandboxFoldersReported(bool documents, bool caches)
{
    SandboxState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.documentsReported = documents;
    s.cachesReported = caches;
}
