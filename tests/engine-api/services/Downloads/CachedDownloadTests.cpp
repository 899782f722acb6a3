// ZazavEngine.WWW.DownloadCached end to end against the loopback server: the
// binding's hash and CRC, a bundle downloaded into the cache and loaded from
// it, a second request served by the cache alone, a file that is no bundle
// (downloaded again without caching), a failed download, and the refused
// raw data.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Classes/Zazav/WWWConnection.h"
#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/Archives/AssetBundleFileSystem.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/BackgroundWorkers.h"
#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scenes/PreloadManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/iOSPlatform/WWWCached.h"
#include "Runtime/iOSPlatform/iPhoneWWW.h"
#include "engine-api/WWW.h"
#include "platform/ios/SandboxFolders.h"
#include "tests/Runtime/Archives/ArchiveTestSupport.h"
#include "tests/engine-api/EngineApiFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/http/LocalHttpServer.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tests/support/scratch/ScratchFolder.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace
{
using ManagedWWW = ZazavEngine::WWW;

// A bundle archive holding only its AssetBundle object.
Bytes BuildBundle(const char* name)
{
    SerializedFileWriterOptions options;
    SerializedFileWriter w(options);
    // Needs the AssetBundle type to be registered, so SetUp calls BuildBundle only after the type
    // registry is initialized.
    auto* bundle =
        static_cast<AssetBundle*>(Object::CreateByType(TypeOf<AssetBundle>(), 0, kMemBaseObject, kCreateObjectDefault));
    bundle->SetName(name);
    bundle->m_AssetBundleName.Assign(name, kMemString);
    bundle->m_RuntimeCompatibility = 1;
    w.AddObject(1, *bundle);
    dynamic_array<uint8_t> file(kMemTempAlloc);
    w.Write(file);
    // Comes after Write, which reads the object. Left alive, it would be among the bundles that
    // TearDown finds and unloads.
    DestroySingleObject(bundle);
    Bytes data(file.begin(), file.end());
    // The archive has one node, starting at offset 0 and spanning the whole serialized file.
    return BuildFSArchive(StoredBlocks(data, 1u << 20),
                          {TestNode{0, data.size(), kNodeHoldsSerializedFile, "CAB-00112233445566778899"}});
}

// Brings up the file system, object system, script runtime and download streams for each test,
// with a sandbox folder of its own so that no cache entry carries over. Tests start a request with
// Cached, drive it with WaitDone, then inspect the native object behind the managed one.
class CachedDownload : public engine_api_test::EngineApiTest
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        SetSandboxRoot(sandbox.Path().c_str());
        InitializeObjectSystem();
        // Classes are registered from base to derived, and all of them before
        // TypeRegistry::Initialize.
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        AssetBundle::RegisterClass();
        TypeRegistry::Initialize();
        CreatePersistentManager();
        EngineApiTest::SetUp();
        InstallWWWConnectionFunctionTable();
        InstallWWWPlatformFunctionsIPhone();
        InitializeWWWBundleStreams();
        files.Write("hero.bundle", BuildBundle("hero"));
        files.Write("plain.txt", Bytes{'n', 'o', ' ', 'b', 'u', 'n', 'd', 'l', 'e'});
        server = std::make_unique<LocalHttpServer>(files.Path());
        // A fatal failure in SetUp skips the test body, but TearDown still runs and clears up what
        // was started.
        ASSERT_TRUE(server->IsRunning()) << "python3 could not start the loopback server";
    }
    // Takes things down from the users to what they use: the server and workers first, then
    // pending loads and streams, then loaded bundles, and the managers and file system last.
    void TearDown() override
    {
        server.reset();
        BackgroundWorkers::Get().Shutdown();
        if (PreloadManager* preload = GetPreloadManagerIfExists())
            preload->CompleteAll();
        CleanupWWWBundleStreams();
        StopPreloadManager();
        DestroyPreloadManager();
        dynamic_array<Object*> bundles(kMemTempAlloc);
        Object::FindAllDerivedObjects(TypeOf<AssetBundle>(), bundles, false);
        // Unloads what a test left loaded, such as the bundle kept by the still-loaded test. This
        // has to happen while the object system and the script runtime are still up.
        for (Object* b : bundles)
            UnloadAssetBundle(static_cast<AssetBundle*>(b), true);
        EngineApiTest::TearDown();
        DestroyAllTestObjects();
        GetAssetBundleManager().Clear();
        DestroyPersistentManager();
        CleanupObjectSystem();
        DestroyAssetBundleFileSystem();
        ResetCachingManagerForTests();
        // The sandbox folder is a member and outlives TearDown, so the root is cleared before the
        // path it points to goes away.
        SetSandboxRoot(nullptr);
        DestroyFileSystem();
    }

    // Gives the native request behind a managed WWW, or null once Dispose has cut the link. The
    // leading :: picks the native class, not the managed one.
    static ::WWW* NativeOf(ManagedWWW* www)
    {
        return static_cast<::WWW*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(www)));
    }
    // Polls as the player loop does: streams finished, preloads integrated.
    static bool WaitDone(ManagedWWW* www)
    {
        // A stuck request returns false after 30 seconds instead of hanging the run. The deadline
        // is looked at only while the request is unfinished, so one that has just completed still
        // counts as done.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!www->get_isDone())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            WWWBundleStreamIntegrateAll();
            GetPreloadManager().UpdatePreloading();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    ManagedWWW* Cached(const char* path, int32_t version)
    {
        // Until its index is read the cache takes nothing, and the request
        // would download around it: these tests are about the cache.
        GetCachingManager().GetCurrentCache().WaitForIndex();
        return ManagedWWW::DownloadCached(script::StringNew(server->URL(path).c_str()), version);
    }

    // Members are destroyed in reverse order, so the server would go before the folder it serves
    // even without the reset in TearDown.
    ScratchFolder sandbox{"zz-cached-sandbox"};
    ScratchFolder files{"zz-cached-files"};
    std::unique_ptr<LocalHttpServer> server;
};

TEST_F(CachedDownload, TheBindingMakesACachedDownloadWithTheHashAndCrc)
{
    // Calls the binding directly and doesn't wait for the cache index, since this test checks what
    // the request was given and not where its data came from.
    ManagedWWW* www = ManagedWWW::DownloadCachedCrc(script::StringNew(server->URL("/files/plain.txt").c_str()), 5, 77);
    ::WWW* native = NativeOf(www);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetType(), 2);
    Hash128 expected;
    expected.bytes[12] = 5; // Hash128(0, 0, 0, 5): the fourth word, little-endian
    // All 16 bytes are compared, so a version placed in another word or in the other byte order
    // fails too.
    EXPECT_EQ(std::memcmp(native->GetCacheHash().bytes, expected.bytes, 16), 0);
    EXPECT_EQ(native->GetCacheChecksum(), 77u);
    ASSERT_TRUE(WaitDone(www));
    www->Dispose();
    // The managed object is still there after Dispose; just its native pointer is gone.
    EXPECT_EQ(NativeOf(www), nullptr);
}

TEST_F(CachedDownload, ABundleGoesIntoTheCacheAndComesBackFromIt)
{
    // Capturing starts before the request, and the log is cleared later so that the count covers
    // the raw data read alone.
    LogCapture log;
    ManagedWWW* first = Cached("/files/hero.bundle", 3);
    ASSERT_TRUE(WaitDone(first));
    EXPECT_EQ(first->get_error(), nullptr);
    auto* cached = static_cast<WWWCached*>(NativeOf(first));
    EXPECT_TRUE(cached->IsDownloadedToCache());
    EXPECT_EQ(cached->GetDownload(), nullptr); // the second cache load serves it
    EXPECT_FLOAT_EQ(first->get_progress(), 1.0f);
    // The result is an instance id, with 0 for no bundle, and the PPtr below turns it into the
    // object.
    const int32_t id = WWW::GetAssetBundle(cached);
    ASSERT_NE(id, 0);
    AssetBundle* bundle = static_cast<AssetBundle*>(static_cast<Object*>(PPtr<Object>(id)));
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(bundle->m_Cached);
    // Raw data is refused.
    log.Clear();
    EXPECT_EQ(first->get_bytes().Get(), nullptr);
    EXPECT_EQ(log.Count("WWWCached data can only be accessed using the assetBundle property!"), 1u);
    first->Dispose();
    // Dispose leaves the bundle loaded. Without this unload the second request would be refused as
    // a duplicate of loaded files, as the next test shows.
    UnloadAssetBundle(bundle, true);

    // The same URL and version again: the cache alone, no download.
    files.Write("hero.bundle", Bytes{'g', 'o', 'n', 'e'});
    // The server now holds four bytes that are no bundle, so any bundle this request gives must
    // have come from the cache.
    ManagedWWW* second = Cached("/files/hero.bundle", 3);
    ASSERT_TRUE(WaitDone(second));
    auto* again = static_cast<WWWCached*>(NativeOf(second));
    EXPECT_EQ(again->GetDownload(), nullptr);
    // True for the first request and false here: this one put nothing into the cache, it only read
    // from it.
    EXPECT_FALSE(again->IsDownloadedToCache());
    EXPECT_FLOAT_EQ(second->get_progress(), 1.0f);
    EXPECT_EQ(again->GetETA(), 0.0);
    EXPECT_NE(WWW::GetAssetBundle(again), 0);
    second->Dispose();
}

TEST_F(CachedDownload, ACachedBundleStillLoadedEndsTheRequestWithoutADownload)
{
    ManagedWWW* first = Cached("/files/hero.bundle", 4);
    ASSERT_TRUE(WaitDone(first));
    ASSERT_NE(WWW::GetAssetBundle(NativeOf(first)), 0); // kept loaded

    // The cache load refuses a second copy of loaded files: no download helps.
    ManagedWWW* second = Cached("/files/hero.bundle", 4);
    ASSERT_TRUE(WaitDone(second));
    auto* again = static_cast<WWWCached*>(NativeOf(second));
    // A failed cache load normally leads to a download, as it does for plain.txt. Here there must
    // be none, because fresh bytes would clash with the loaded bundle just the same.
    EXPECT_EQ(again->GetDownload(), nullptr);
    EXPECT_FALSE(again->IsDownloadedToCache());
    ASSERT_NE(second->get_error(), nullptr);
    // Matches part of the message, so the rest of its wording can change without breaking the
    // test.
    EXPECT_NE(engine_api_test::Utf8(second->get_error()).find("another AssetBundle with the same files is already"),
              std::string::npos)
        << engine_api_test::Utf8(second->get_error());
    second->Dispose();
    // Disposing the requests does not unload the first bundle; TearDown does that.
    first->Dispose();
}

TEST_F(CachedDownload, AFileThatIsNoBundleIsFetchedAgainWithoutTheCache)
{
    ManagedWWW* www = Cached("/files/plain.txt", 1);
    ASSERT_TRUE(WaitDone(www));
    // The transfer itself succeeded, so no error is set; the missing bundle shows only in the id
    // of 0 below.
    EXPECT_EQ(www->get_error(), nullptr);
    auto* cached = static_cast<WWWCached*>(NativeOf(www));
    // Missed, downloaded for the cache, missed again: the last download,
    // without caching, is kept and has no bundle to give.
    EXPECT_TRUE(cached->IsDownloadedToCache());
    ASSERT_NE(cached->GetDownload(), nullptr);
    // Tells the two downloads apart: the first was made for the cache, and the one kept is the
    // plain retry.
    EXPECT_FALSE(cached->GetDownload()->IsForCache());
    EXPECT_EQ(WWW::GetAssetBundle(cached), 0);
    www->Dispose();
}

TEST_F(CachedDownload, AFailedDownloadEndsWithItsError)
{
    ManagedWWW* www = Cached("/status/404", 1);
    // A failed request still counts as done, so the wait ends normally and the failure has to be
    // read from get_error.
    ASSERT_TRUE(WaitDone(www));
    ASSERT_NE(www->get_error(), nullptr);
    EXPECT_EQ(engine_api_test::Utf8(www->get_error()), "not found"); // the transport's text for 404
    auto* cached = static_cast<WWWCached*>(NativeOf(www));
    EXPECT_EQ(cached->GetDownload(), nullptr);
    // Created after the request has ended, so the message found below comes from asking for the
    // bundle and not from the download.
    LogCapture log;
    EXPECT_EQ(WWW::GetAssetBundle(cached), 0);
    EXPECT_TRUE(log.Contains("You are trying to load data from a www stream which had the following error"));
    www->Dispose();
}
} // namespace
