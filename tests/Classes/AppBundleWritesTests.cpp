// The app bundle is read-only on the device: a run of the program with the
// game's root and its start-up sound bank (an asset bundle loaded from a
// stream into the in-memory file system) leaves the bundle's folder as it
// found it.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <sys/wait.h>

#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/player/ChildProcess.h"
#include "tools/sample-data/SampleData.h"

extern const char* const ZZ_SHELL_PROGRAM;

namespace
{
std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> out;
    FILE* p = popen(("cd '" + folder + "' && find . -print").c_str(), "r");
    if (p == nullptr)
        return out;
    char line[4096];
    while (std::fgets(line, sizeof line, p) != nullptr)
        out.insert(line);
    pclose(p);
    return out;
}
} // namespace

TEST(AppBundleWrites, ARunWithTheGameLeavesTheBundleFolderAsItWas)
{
    ScratchFolder sandbox("zz-bundle-writes");
    const std::string bundle = sandbox.File("Zazav.app");
    ASSERT_EQ(std::system(("mkdir -p '" + bundle + "'").c_str()), 0);
    SampleDataOptions options;
    options.gameRoot = true;
    options.soundBank = true;
    ChildResult written = WriteSampleInChild(bundle + "/Data", options);
    ASSERT_EQ(written.status, 0) << written.output;
    const std::set<std::string> before = Entries(bundle);
    // As on the device (an unprivileged run is refused any write outright;
    // the listing catches what a privileged one would still write).
    ASSERT_EQ(std::system(("chmod -R a-w '" + bundle + "'").c_str()), 0);

    const std::string command = "ZZ_SANDBOX_ROOT='" + sandbox.Path() + "' LIBGL_ALWAYS_SOFTWARE=1 '" +
                                ZZ_SHELL_PROGRAM + "' -frames 20 2>&1";
    std::string output;
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr)
        output += buffer;
    const int status = pclose(p);
    std::system(("chmod -R u+w '" + bundle + "'").c_str());

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("player: shut down cleanly"), std::string::npos) << output;
    const std::set<std::string> after = Entries(bundle);
    for (const std::string& entry : after)
        EXPECT_EQ(before.count(entry), 1u) << "written into the app bundle: " << entry << output;
    EXPECT_EQ(after.size(), before.size());
}
