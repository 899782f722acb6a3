// The player's unload operation runs the collection: the first scene's load
// queues it and a frame's load-operation step runs it. The stages run once
// per process, so the boot runs in a forked child whose output is read.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Objects/Object.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Scenes/PreloadManager.h"
#include "tools/sample-data/SampleData.h"

namespace
{
struct ChildResult
{
    int status = -1;
    std::string output;
};

ChildResult RunInChild(const std::function<int()>& body)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[1]);
        int code = body();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code);
    }
    close(fds[1]);
    ChildResult r;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof(buf))) > 0)
        r.output.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(UnloadUnusedAssetsStartup, SceneLoadsAndScriptRequestsRunTheCollection)
{
    char name[] = "/tmp/zz_unload_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string folder = name;
    ChildResult written = RunInChild([folder] {
        std::string error;
        return WriteSampleDataFolder(folder, error) ? 0 : 1;
    });
    ASSERT_EQ(written.status, 0) << written.output;

    ChildResult r = RunInChild([folder] {
        PlayerPreInitialize();
        if (!PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str()) || !PlayerInitEngineGraphics() ||
            !LoadFirstScene())
            return 2;
        std::printf("[scene loaded]\n");
        for (int i = 0; i < 20; ++i)
            PlayerFrameStep();
        dynamic_array<int32_t> ids(kMemTempAlloc);
        CollectSceneGameObjects(ids);
        std::printf("[scene objects %d]\n", int(ids.size()));
        // As the script request starts it.
        UnloadUnusedAssetsAsync(1)->Release();
        for (int i = 0; i < 5; ++i)
            PlayerFrameStep();
        PlayerCleanup();
        PlayerPostCleanup();
        return 0;
    });
    (void)std::system(("rm -rf '" + folder + "'").c_str());

    ASSERT_EQ(r.status, 0) << r.output;
    const size_t loaded = r.output.find("[scene loaded]\n");
    ASSERT_NE(loaded, std::string::npos) << r.output;
    // The first scene loads synchronously, and its queued collection runs
    // with it; the one started by hand runs in a later frame.
    const std::string boot = r.output.substr(0, loaded);
    const std::string frames = r.output.substr(loaded);
    const char kLine[] = " unused Assets to reduce memory usage. Loaded Objects now: ";
    EXPECT_EQ(CountOf(boot, kLine), 1u) << r.output;
    EXPECT_EQ(CountOf(frames, kLine), 1u) << r.output;
    EXPECT_EQ(CountOf(r.output, "Total: "), 2u) << r.output;
    char objects[64];
    std::snprintf(objects, sizeof(objects), "[scene objects %d]\n", kSampleSceneObjectCount);
    EXPECT_NE(frames.find(objects), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("rror"), std::string::npos) << r.output;
}
} // namespace
