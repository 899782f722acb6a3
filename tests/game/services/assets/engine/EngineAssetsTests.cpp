// The asset manager and the report on the running engine: a resource of the
// sample folder through the cache, the sample's sound set read as text; a file that is no bundle and a missing
// one through the engine's download over file URLs, and the same download
// over HTTP from the loopback server; the unshipped start bank, downloaded
// and read in place; the root object the manager lives on
// (gone after UnloadAll); a report of the live objects; a bundle the data
// tool wrote, loaded by the bundle cache from the streaming assets and then
// from the download folder.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "Classes/Zazav/WWWConnection.h"
#include "engine-api/Application.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "engine-api/SceneManagement.h"
#include "game/combat/presentation/SoundSets.h"
#include "game/image/GameImage.h"
#include "game/sample/SampleGame.h"
#include "game/services/assets/AssetImage.h"
#include "game/services/assets/AssetManager.h"
#include "game/services/assets/BundleAssetCache.h"
#include "game/services/assets/EngineAssetEnvironment.h"
#include "game/services/assets/LoadedAssetReport.h"
#include "game/services/assets/PlatformPaths.h"
#include "game/services/audio/AudioManager.h"
#include "platform/ios/HostApplication.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/http/LocalHttpServer.h"
#include "tests/support/player/ChildProcess.h"
#include "tools/sample-data/SampleActions.h"
#include "tools/sample-data/SampleBundles.h"
#include "tools/sample-data/SampleData.h"
#include "tools/sample-data/SampleSoundBank.h"
#include "tools/sample-data/SampleSoundSets.h"

using namespace zz::game;

namespace
{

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

class EngineAssets : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(std::system(("mkdir -p '" + m_Sandbox.File("Zazav.app") + "'").c_str()), 0);
        SampleDataOptions options;
        options.actionSet = true;
        options.bundles = true;
        options.secondScene = true;
        options.soundBank = m_SoundBank;
        ChildResult written = WriteSampleInChild(m_Sandbox.File("Zazav.app/Data"), options);
        ASSERT_EQ(written.status, 0) << written.output;
    }
    ScratchFolder m_Sandbox{"zz-engine-assets"};
    bool m_SoundBank = false;
};

// The folder as the run writes it: the game's start-up sound bank shipped.
class EngineSoundBank : public EngineAssets
{
protected:
    void SetUp() override
    {
        m_SoundBank = true;
        EngineAssets::SetUp();
    }
};

} // namespace

TEST_F(EngineAssets, ResourcesBundlesAndTheReportOnTheEngine)
{
    ChildResult r = RunInChild(
        [&]
        {
            engine_api::AddEngineApiImageRegistrar();
            AddSampleGameImageRegistrar();
            // The game's image registers the asset classes.
            AddGameImageRegistrar();
            // The program's transport of the engine's downloads, as its entry installs it.
            InstallWWWConnectionFunctionTable();
            BootShellInChild(m_Sandbox.Path(), 4);

            CHILD_CHECK(ZazavEngine::Application::get_isPlaying());
            CHILD_CHECK(script::ClassFromName(script::AssemblyOpen(script::DomainGet(), kGameImageFileName), "",
                                              "AssetManager") != nullptr);
            AssetManager* manager = AssetManager::GetAssetManager();
            CHILD_CHECK(PlatformPaths::asyncLoading == (ZazavEngine::Application::get_platform() != 2));
            // The root object the manager lives on.
            CHILD_CHECK(RootObjects() == 1);

            // A parent's and a child's wrappers, asked for each other in
            // either order, go when nothing else holds them (neither keeps
            // the other for ever), and what they hand out stays usable.
            for (const bool childrenFirst : {true, false})
            {
                AssetEnvironment& env = EngineAssetEnvironment();
                std::weak_ptr<SceneNode> parentSeen, childSeen;
                {
                    NodeRef parent = env.CreateGameObject("WrapperParent");
                    NodeRef child = env.CreateGameObject("WrapperChild");
                    child->SetParent(parent.get());
                    parentSeen = parent;
                    childSeen = child;
                    for (int pass = 0; pass < 2; ++pass)
                    {
                        if (childrenFirst == (pass == 0))
                        {
                            const std::vector<SceneNode*> kids = parent->Children();
                            CHILD_CHECK(kids.size() == 1 && kids[0] == child.get());
                        }
                        else
                        {
                            SceneNode* up = child->Parent();
                            CHILD_CHECK(up == parent.get() && up->Name() == "WrapperParent");
                        }
                    }
                    env.Destroy(child);
                    env.Destroy(parent);
                }
                CHILD_CHECK(parentSeen.expired());
                CHILD_CHECK(childSeen.expired());
            }

            // A resource path is loaded once.
            ResourceEntryPtr first = manager->LoadResource(kSampleActionSetResourcePath);
            CHILD_CHECK(first != nullptr && IsAlive(first->asset));
            CHILD_CHECK(manager->LoadResource(kSampleActionSetResourcePath) == first);
            CHILD_CHECK(manager->LoadResource("no/such/resource") == nullptr);
            // An asset instance belongs to no scene: keeping it marks it
            // never unloaded as unused (the engine's keeping is for scene
            // objects and warns for anything else).
            AssetRef copy = EngineAssetEnvironment().Instantiate(first->asset);
            CHILD_CHECK(IsAlive(copy) && copy->TypeName() != "ZazavEngine.GameObject");
            CHILD_CHECK((copy->HideFlags() & 32) == 0);
            EngineAssetEnvironment().DontDestroyOnLoad(copy);
            CHILD_CHECK((copy->HideFlags() & 32) != 0);

            // The sample's sound set: a text asset the sound-set library reads;
            // the action set is another type.
            SoundSetAsset swing;
            CHILD_CHECK(SoundSetLibrary::LoadFromAssets(kSampleSoundSetResourcePath, swing) ==
                        SoundSetLibrary::LoadResult::SoundSet);
            CHILD_CHECK(swing.set.clips.size() == 2 && swing.set.channelFlag == 1 && swing.set.volume == 0.5f);
            SoundSetAsset other;
            CHILD_CHECK(SoundSetLibrary::LoadFromAssets(kSampleActionSetResourcePath, other) ==
                        SoundSetLibrary::LoadResult::OtherType);
            SoundSetLibrary::ForgetInAssets(kSampleSoundSetResourcePath);
            CHILD_CHECK(manager->GetCachedResource(kSampleSoundSetResourcePath) == nullptr);

            // A file in the streaming assets that is no bundle, and a missing one,
            // through the engine's download over file URLs.
            const std::string streaming = Utf8(ZazavEngine::Application::get_streamingAssetsPath());
            CHILD_CHECK(std::system(("mkdir -p '" + streaming + "'").c_str()) == 0);
            const std::string suffix = PlatformPaths::GetBundleSuffix();
            std::ofstream(streaming + "/junk" + suffix) << "not an archive";
            CHILD_CHECK(PlatformPaths::GetBundleUrl("junk" + suffix) ==
                        std::string(PlatformPaths::fileUrlPrefix) + streaming + "/junk" + suffix);
            int junkCalls = 0, missingCalls = 0;
            bool junkGaveBundle = false;
            BundleHandlePtr junk = manager->LoadBundle("junk",
                                                       [&](const BundleHandlePtr& h, const BundleArgs&)
                                                       {
                                                           ++junkCalls;
                                                           junkGaveBundle = h->GetBundle() != nullptr;
                                                       });
            BundleHandlePtr missing =
                manager->LoadBundle("missing", [&](const BundleHandlePtr&, const BundleArgs&) { ++missingCalls; });
            // The engine's transfers run on their own thread, in real time.
            for (int i = 0; i < 2000 && manager->IsBusy(); ++i)
            {
                Ticks(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            CHILD_CHECK(!manager->IsBusy());
            CHILD_CHECK(junkCalls == 1 && missingCalls == 1 && !junkGaveBundle);
            CHILD_CHECK(missing->IsDone() &&
                        static_cast<BundleEntry*>(missing.get())->error == BundleEntry::DownloadError);
            CHILD_CHECK(junk->IsDone() && static_cast<BundleEntry*>(junk.get())->error == BundleEntry::LoadError);
            CHILD_CHECK(AssetManager::loadedBundles().size() == 2);

            // A real bundle written by the data tool: the cache's slot material.
            {
                BundleAssetCache& cache = BundleAssetCache::Instance();
                int calls = 0;
                MaterialRef got;
                cache.LoadSlotMaterial("k/", "FaceRed", 2,
                                       [&](int32_t slot, const MaterialRef& m)
                                       {
                                           calls += slot == 2 ? 1 : 100;
                                           got = m;
                                       });
                for (int i = 0; i < 2000 && calls == 0; ++i)
                {
                    Ticks(1);
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                CHILD_CHECK(calls == 1);
                CHILD_CHECK(got != nullptr && got->Name() == "FaceRed");
                CHILD_CHECK(got->TypeName() == "ZazavEngine.Material");
                CHILD_CHECK(cache.GetSlotMaterial("FaceRed") == got);
                CHILD_CHECK(cache.bundles.size() == 1 && cache.bundles[0]->IsReady());
                MaterialRef again;
                cache.LoadSlotMaterial("k/", "FaceRed", 1, [&](int32_t, const MaterialRef& m) { again = m; });
                CHILD_CHECK(again == got); // at once, inside the call
                cache.Reset();
                CHILD_CHECK(cache.bundles.empty() && AssetManager::loadedBundles().size() == 2);
                Ticks(2);
                CHILD_CHECK(!got->Alive());

                // The same bundle in the download folder is preferred over the shipped one.
                const std::string download = PlatformPaths::GetDownloadPath(kSampleSlotMaterialBundle);
                CHILD_CHECK(
                    std::system(("mkdir -p '" + PlatformPaths::GetDownloadFolder(kSampleSlotMaterialBundle) +
                                 "' && cp '" + streaming + "/" + kSampleSlotMaterialBundle + "' '" + download + "'")
                                    .c_str()) == 0);
                CHILD_CHECK(PlatformPaths::GetBundleUrl(kSampleSlotMaterialBundle) ==
                            std::string(PlatformPaths::fileUrlPrefix) + download);
                got = nullptr;
                cache.LoadSlotMaterial("k/", "FaceRed", 0, [&](int32_t, const MaterialRef& m) { got = m; });
                for (int i = 0; i < 2000 && got == nullptr; ++i)
                {
                    Ticks(1);
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                CHILD_CHECK(got != nullptr && got->Alive() && got->Name() == "FaceRed");
                cache.Reset();
            }

            // The same loader over HTTP from the loopback server.
            {
                LocalHttpServer server(streaming);
                CHILD_CHECK(server.IsRunning());
                std::unique_ptr<BundleDownload> served =
                    EngineAssetEnvironment().StartDownload(server.URL("/files/junk" + suffix));
                std::unique_ptr<BundleDownload> absent =
                    EngineAssetEnvironment().StartDownload(server.URL("/files/absent"));
                for (int i = 0; i < 2000 && !(served->IsDone() && absent->IsDone()); ++i)
                {
                    Ticks(1);
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                CHILD_CHECK(served->IsDone() && !served->HasError());
                CHILD_CHECK(served->Size() == int64_t(std::string("not an archive").size()));
                CHILD_CHECK(absent->IsDone() && absent->HasError());
                served->Dispose();
                absent->Dispose();
            }

            // The start bank's folder is not shipped: its request ends like any
            // missing file, once, over the download and read in place (the
            // engine's file load answers null inside the call).
            {
                struct Case
                {
                    const char* name;
                    bool async;
                    BundleEntry::Error error;
                };
                for (const Case& c : {Case{"sounds/common", true, BundleEntry::DownloadError},
                                      Case{"sounds/absent", false, BundleEntry::LoadError}})
                {
                    PlatformPaths::asyncLoading = c.async;
                    int calls = 0;
                    bool gaveBundle = true;
                    BundleHandlePtr h = manager->LoadBundle(c.name,
                                                            [&](const BundleHandlePtr& got, const BundleArgs&)
                                                            {
                                                                ++calls;
                                                                gaveBundle = got->GetBundle() != nullptr;
                                                            });
                    CHILD_CHECK(c.async || (calls == 1 && !manager->IsBusy()));
                    for (int i = 0; i < 2000 && manager->IsBusy(); ++i)
                    {
                        Ticks(1);
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    }
                    Ticks(1);
                    CHILD_CHECK(!manager->IsBusy() && calls == 1 && !gaveBundle);
                    CHILD_CHECK(h->IsDone() && static_cast<BundleEntry*>(h.get())->error == c.error);
                }
                PlatformPaths::asyncLoading = true;
            }

            // The report sees the manager's root object and the cached resource.
            auto report = LoadedAssetReport::Build("");
            CHILD_CHECK(report->Buckets("Cached resources").all.size() == 1);
            bool sawRoot = false;
            for (const ReportItem& item : report->Buckets("GameObject").all)
                sawRoot = sawRoot || item.hierarchyPath == std::string("/") + AssetManager::kCreatedName;
            CHILD_CHECK(sawRoot);

            AssetManager::UnloadAll();
            CHILD_CHECK(AssetManager::Instance() == nullptr && AssetManager::loadedBundles().empty());
            Ticks(2);
            CHILD_CHECK(RootObjects() == 0);
            UIApplication::sharedApplication().SendWillTerminate();
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
}

// level0 again after another scene (the session's soft restart): its objects
// come back with their scripts, read without a nested load.
TEST_F(EngineAssets, TheFirstSceneLoadsAgainAfterAnother)
{
    ChildResult r = RunInChild(
        [&]
        {
            engine_api::AddEngineApiImageRegistrar();
            AddSampleGameImageRegistrar();
            AddGameImageRegistrar();
            BootShellInChild(m_Sandbox.Path(), 4);
            LogCapture log;
            using ZazavEngine::SceneManagement::SceneManager;
            auto active = [] { return Utf8(SceneManager::GetActiveScene().get_name()); };
            const std::string first = active();
            for (const char* scene : {"level1", "level0"})
            {
                SceneManager::LoadScene(script::StringNew(scene));
                Ticks(6);
            }
            CHILD_CHECK(active() == first);
            CHILD_CHECK(ZazavEngine::GameObject::Find(script::StringNew("Player")) != nullptr);
            CHILD_CHECK(!log.Contains("Recursive Serialization"));
            CHILD_CHECK(!log.Contains("script on this Behaviour is missing"));
            UIApplication::sharedApplication().SendWillTerminate();
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
}

// The shipped start bank: the audio manager asks for it on its first frame,
// the engine reads the bundle from the streaming assets, and its clip is
// cached and plays with its samples from the archive's resource node.
TEST_F(EngineSoundBank, TheStartBankLoadsAndPlaysItsClip)
{
    ChildResult r = RunInChild(
        [&]
        {
            engine_api::AddEngineApiImageRegistrar();
            AddSampleGameImageRegistrar();
            AddGameImageRegistrar();
            InstallWWWConnectionFunctionTable();
            BootShellInChild(m_Sandbox.Path(), 4);
            LogCapture log;
            AssetManager::GetAssetManager();
            AudioManager::StartUp();
            AudioManager* audio = AudioManager::get_Instance();
            for (int i = 0; i < 2000 && !audio->HasClip(kSampleSoundBankClip); ++i)
            {
                audio->Update();
                Ticks(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            AudioClipEntryPtr entry = audio->FindClip(kSampleSoundBankClip);
            CHILD_CHECK(entry != nullptr && entry->clip != nullptr && entry->clip->Alive());
            CHILD_CHECK(entry != nullptr && entry->clip->Name() == kSampleSoundBankClip);
            CHILD_CHECK(entry != nullptr && entry->clip->Length() > 0.09f && entry->clip->Length() < 0.11f);
            CHILD_CHECK(audio->PermanentBanks() == std::vector<std::string>{AudioManager::kStartBank});
            // Every clip of the bank, not only its main asset.
            CHILD_CHECK(audio->HasClip(kSampleHitClip) && audio->HasClip(kSampleAbilityClip));
            const int32_t play = audio->PlaySound(kSampleSoundBankClip);
            CHILD_CHECK(play != 0);
            Ticks(1);
            CHILD_CHECK(audio->IsSoundPlaying(play));
            CHILD_CHECK(log.Entries().empty());
            AudioManager::ResetInstance();
            UIApplication::sharedApplication().SendWillTerminate();
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
}
