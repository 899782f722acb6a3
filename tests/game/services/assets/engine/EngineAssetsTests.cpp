// The asset manager and the report on the running engine: a resource of the
// sample folder through the cache, a shipped bundle's file URL and the start
// of its download, the root object the manager lives on (gone after
// UnloadAll), and a report of the live objects.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine-api/Application.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "game/image/GameImage.h"
#include "game/sample/SampleGame.h"
#include "game/services/assets/AssetImage.h"
#include "game/services/assets/AssetManager.h"
#include "game/services/assets/EngineAssetEnvironment.h"
#include "game/services/assets/LoadedAssetReport.h"
#include "game/services/assets/PlatformPaths.h"
#include "platform/ios/HostApplication.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/player/ChildProcess.h"
#include "tools/sample-data/SampleActions.h"
#include "tools/sample-data/SampleData.h"

using namespace zz::game;

namespace {

void RegisterAssetImage(script::ImageBuilder& image)
{
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    RegisterAssetClasses(image);
}

std::string Utf8(script::String* s)
{
    char* c = script::StringToCString(s);
    std::string out = c ? c : "";
    std::free(c);
    return out;
}

// Live game objects carrying the manager's name.
int RootObjects()
{
    int n = 0;
    for (const AssetRef& o : EngineAssetEnvironment().FindObjectsOfTypeAll())
        n += o->TypeName() == "ZazavEngine.GameObject" && o->Name() == AssetManager::kCreatedName ? 1 : 0;
    return n;
}

class EngineAssets : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(std::system(("mkdir -p '" + m_Sandbox.File("Zazav.app") + "'").c_str()), 0);
        SampleDataOptions options;
        options.actionSet = true;
        ChildResult written = WriteSampleInChild(m_Sandbox.File("Zazav.app/Data"), options);
        ASSERT_EQ(written.status, 0) << written.output;
    }
    ScratchFolder m_Sandbox{"zz-engine-assets"};
};

} // namespace

TEST_F(EngineAssets, ResourcesBundleStartAndTheReportOnTheEngine)
{
    ChildResult r = RunInChild([&] {
        engine_api::AddEngineApiImageRegistrar();
        AddSampleGameImageRegistrar();
        AddGameImageRegistrar();
        // Into the game's image, after its own classes, as the game registers them.
        script::AddImageRegistrar(kGameImageFileName, &RegisterAssetImage);
        BootShellInChild(m_Sandbox.Path(), 4);

        CHILD_CHECK(ZazavEngine::Application::get_isPlaying());
        CHILD_CHECK(script::ClassFromName(script::AssemblyOpen(script::DomainGet(), kGameImageFileName), "",
                                          "AssetManager") != nullptr);
        AssetManager* manager = AssetManager::GetAssetManager();
        CHILD_CHECK(PlatformPaths::asyncLoading == (ZazavEngine::Application::get_platform() != 2));
        // The root object the manager lives on.
        CHILD_CHECK(RootObjects() == 1);

        // A resource path is loaded once.
        ResourceEntryPtr first = manager->LoadResource(kSampleActionSetResourcePath);
        CHILD_CHECK(first != nullptr && IsAlive(first->asset));
        CHILD_CHECK(manager->LoadResource(kSampleActionSetResourcePath) == first);
        CHILD_CHECK(manager->LoadResource("no/such/resource") == nullptr);

        // A bundle shipped in the streaming assets is opened through a file
        // URL; its load starts on the engine's download.
        const std::string streaming = Utf8(ZazavEngine::Application::get_streamingAssetsPath());
        CHILD_CHECK(std::system(("mkdir -p '" + streaming + "'").c_str()) == 0);
        std::ofstream(streaming + "/junk" + PlatformPaths::GetBundleSuffix()) << "not an archive";
        CHILD_CHECK(PlatformPaths::GetBundleUrl("junk" + PlatformPaths::GetBundleSuffix()) ==
                    std::string(PlatformPaths::fileUrlPrefix) + streaming + "/junk" + PlatformPaths::GetBundleSuffix());
        BundleHandlePtr junk = manager->LoadBundle("junk", nullptr);
        Ticks(2);
        CHILD_CHECK(manager->active.size() == 1 && manager->active[0]->state == BundleEntry::Loading);
        CHILD_CHECK(manager->active[0]->download != nullptr && junk == manager->active[0]);

        // The report sees the manager's root object and the cached resource.
        auto report = LoadedAssetReport::Build("");
        CHILD_CHECK(report->Buckets("Cached resources").all.size() == 1);
        bool sawRoot = false;
        for (const ReportItem& item : report->Buckets("GameObject").all)
            sawRoot = sawRoot || item.hierarchyPath == std::string("/") + AssetManager::kCreatedName;
        CHILD_CHECK(sawRoot);

        AssetManager::UnloadAll();
        CHILD_CHECK(AssetManager::Instance() == nullptr);
        Ticks(2);
        CHILD_CHECK(RootObjects() == 0);
        UIApplication::sharedApplication().SendWillTerminate();
        return 0;
    });
    EXPECT_EQ(r.status, 0) << r.output;
}
