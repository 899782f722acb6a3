// The WWW and Hash128 bindings: the header pairs and the body length the
// download is made with, the getters over a scripted download (unfinished,
// failed, done, cached), disposal, and one real download through the iOS
// factory and the shell's backend against a loopback server.

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Zazav/WWWConnection.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/WebRequest/WWW.h"
#include "Runtime/iOSPlatform/iPhoneWWW.h"
#include "tests/Runtime/Scripting/Bindings/ObjectModel/ObjectModelWorld.h"
#include "tests/support/http/LocalHttpServer.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace
{
// A download whose state the test sets.
class ScriptedWWW : public WWW
{
public:
    // Type 1 is an ordinary download, and the cached-download test passes 2. Each construction is
    // counted in s_Live and taken back by the destructor, which lets the fixture detect a download
    // that was not released.
    ScriptedWWW(int type = 1) : WWW(false, Hash128(), 0), type(type) { ++s_Live; }

    // Gives null for no data explicitly, because data() of an empty vector may or may not be null.
    const uint8_t* GetData() override { return data.empty() ? nullptr : data.data(); }
    const uint8_t* GetPartialData() override { return GetData(); }
    size_t GetSize() override { return data.size(); }
    size_t GetPartialSize() override { return data.size(); }
    double GetETA() override { return 0.0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    // Counts the call and changes nothing else, so a test can tell cancelling from releasing.
    void Cancel() override { ++s_Cancels; }
    float GetProgress() override { return progress; }
    float GetUploadProgress() override { return 0.0f; }
    const char* GetUrl() override { return "http://scripted"; }
    std::string GetResponseHeaders() override { return "A: 1\r\n"; }
    // Shares one flag with IsDownloadDone, so in these tests a finished download is also readable.
    bool IsDataReady() override { return done; }
    void BlockUntilDone() override {}
    int GetType() override { return type; }
    bool IsDownloadDone() override { return done; }

    std::vector<uint8_t> data;
    bool done = false;
    float progress = 0.0f;
    int type;
    static int s_Live, s_Cancels;

protected:
    // Protected, so a test cannot delete a download or put one on the stack. It has to end through
    // the release that WWW provides, as it does in DestroyWWW.
    ~ScriptedWWW() override { --s_Live; }
};
int ScriptedWWW::s_Live = 0;
int ScriptedWWW::s_Cancels = 0;

// What the last creation was given.
struct Created
{
    std::string url;
    // The starting values are ones the bindings are not expected to pass: -2 is neither the -1 of
    // a null body nor the 0 of an empty one. The 1 and -1 below likewise differ from the 0 that
    // means no limit and no time-out.
    int postLength = -2;
    std::vector<uint8_t> post;
    std::map<std::string, std::string> headers;
    uint64_t bodyLimit = 1;
    long lowSpeedSeconds = -1;
    // Observed, not owned: after the managed object is destroyed this pointer must not be
    // followed.
    ScriptedWWW* www = nullptr;
};
// Shared between the creation function and the tests, since a plain function pointer can carry no
// state.
Created g_Created;

// Takes the place of the platform's download factory: it notes the arguments and returns a
// ScriptedWWW. The three unnamed parameters are not recorded.
WWW* RecordingCreate(const char* url, const void* postData, int postLength, const HeaderMap& headers, bool,
                     const Hash128&, uint32_t, uint64_t bodyLimit, long lowSpeedSeconds)
{
    // Starts from the defaults again, so nothing from an earlier creation can satisfy a later
    // check.
    g_Created = Created();
    g_Created.url = url;
    g_Created.bodyLimit = bodyLimit;
    g_Created.lowSpeedSeconds = lowSpeedSeconds;
    g_Created.postLength = postLength;
    // Skips both the null body (-1) and the empty one (0), where there is nothing to copy. The
    // bytes are copied so that they can be compared after the call.
    if (postLength > 0)
        g_Created.post.assign(static_cast<const uint8_t*>(postData),
                              static_cast<const uint8_t*>(postData) + postLength);
    for (const auto& [name, value] : headers)
        g_Created.headers[name] = value;
    // The binding takes over the new download and stores it in the managed object, and the record
    // keeps a second pointer so that a test can steer it.
    g_Created.www = new ScriptedWWW();
    return g_Created.www;
}

using InitFn = void (*)(ScriptingObjectPtr, ScriptingStringPtr, ScriptingArrayPtr, ScriptingArrayPtr);
using InitLimitFn = void (*)(ScriptingObjectPtr, ScriptingStringPtr, ScriptingArrayPtr, ScriptingArrayPtr, int64_t);
using DestroyFn = void (*)(ScriptingObjectPtr, ScriptingBool);

// Replaces the platform's download functions with the recording one around each test and supplies
// the managed arrays and objects the bindings take. Each download a test makes has to be destroyed
// by it, which TearDown checks.
class WWWBindings : public ObjectModelWorld
{
public:
    void SetUp() override
    {
        ObjectModelWorld::SetUp();
        // Read before installing the replacement, so that TearDown can put back what was there.
        saved = GetWWWPlatformFunctions();
        WWWPlatformFunctions f;
        f.create = &RecordingCreate;
        InstallWWWPlatformFunctions(f);
        // Cancels are counted per test. s_Live is not reset, because it has to be back at 0 by
        // itself.
        ScriptedWWW::s_Cancels = 0;
    }
    void TearDown() override
    {
        InstallWWWPlatformFunctions(saved);
        ObjectModelWorld::TearDown();
        // Checked last, after the base has cleaned up, and reported in the test that left the
        // download behind.
        EXPECT_EQ(ScriptedWWW::s_Live, 0) << "a download was not released";
    }

    // Any managed object whose first field is a pointer stands for the
    // managed WWW (the bindings read that field alone).
    ScriptingObjectPtr NewManaged()
    {
        ScriptingObjectPtr o = ScriptingObjectNew(ClassNamed("ZazavEngine.Display"));
        ScriptingObjectSetCachedPtr(o, nullptr);
        return o;
    }
    ScriptingArrayPtr Strings(const std::vector<const char*>& items)
    {
        // The element size 8 is that of an object reference on a 64-bit platform.
        ScriptingArrayPtr a = ScriptingArrayNew(ScriptingClassFromImage(ScriptingGetCorlib(), "System", "String"), 8,
                                                int64_t(items.size()));
        for (size_t i = 0; i < items.size(); ++i)
            ScriptingArraySetElement(a, int32_t(i), reinterpret_cast<ScriptingObjectPtr>(Str(items[i])));
        return a;
    }
    ScriptingArrayPtr Bytes(const std::vector<uint8_t>& bytes)
    {
        // Bytes are stored in the array itself, so the element size is 1 and the values are
        // written through the element's address.
        ScriptingArrayPtr a = ScriptingArrayNew(ScriptingClassFromImage(ScriptingGetCorlib(), "System", "Byte"), 1,
                                                int64_t(bytes.size()));
        for (size_t i = 0; i < bytes.size(); ++i)
            *static_cast<uint8_t*>(ScriptingArrayElementAddress(a, int32_t(i), 1)) = bytes[i];
        return a;
    }
    // Copies the managed bytes out, so that arrays can be compared by content.
    static std::vector<uint8_t> FromArray(ScriptingArrayPtr a)
    {
        std::vector<uint8_t> out;
        for (int32_t i = 0; i < ScriptingArrayLength(a); ++i)
            out.push_back(*static_cast<uint8_t*>(ScriptingArrayElementAddress(a, i, 1)));
        return out;
    }
    // Creates a managed object and starts its download in the plain form. Without arguments both
    // body and headers are null arrays. The caller must pass the result to Destroy.
    ScriptingObjectPtr Init(ScriptingArrayPtr post = nullptr, ScriptingArrayPtr headers = nullptr)
    {
        ScriptingObjectPtr self = NewManaged();
        Binding<InitFn>("ZazavEngine.WWW::InitWWW")(self, Str("http://host/x"), post, headers);
        return self;
    }
    void Destroy(ScriptingObjectPtr self, bool cancel = false)
    {
        Binding<DestroyFn>("ZazavEngine.WWW::DestroyWWW")(self, cancel ? 1 : 0);
    }

    WWWPlatformFunctions saved;
};

// Calls a getter that takes just the managed object. R must be the binding's own return type, as
// nothing checks it.
template <class R> R Get(const char* name, ScriptingObjectPtr self)
{
    return Binding<R (*)(ScriptingObjectPtr)>(name)(self);
}

// Sends header and body arrays through InitWWW and compares what reached the creation function,
// first over header lists and then over bodies.
TEST_F(WWWBindings, HeaderPairsAndBodyLengthReachTheDownload)
{
    struct Case
    {
        std::vector<const char*> headers; // empty: a null array
        // Tells a null array from an empty one, since both have an empty list here. Both must give
        // no headers.
        bool nullHeaders;
        std::map<std::string, std::string> expected;
    };
    const Case cases[] = {
        {{"A", "1", "B"}, false, {{"A", "1"}}},      // an odd last element is left out
        {{"A", "1", "A", "2"}, false, {{"A", "2"}}}, // the later pair wins
        {{"B", "2", "A", "1"}, false, {{"A", "1"}, {"B", "2"}}},
        {{}, true, {}},
        {{}, false, {}},
    };
    for (const Case& c : cases)
    {
        ScriptingObjectPtr self = Init(nullptr, c.nullHeaders ? nullptr : Strings(c.headers));
        EXPECT_EQ(g_Created.url, "http://host/x");
        EXPECT_EQ(g_Created.headers, c.expected) << c.headers.size();
        // The managed object holds the native download itself, which is how later calls find it.
        EXPECT_EQ(ScriptingObjectGetCachedPtr(self), g_Created.www);
        // Destroyed within the loop, as the next round overwrites the record of this download.
        Destroy(self);
    }

    struct Body
    {
        bool null;
        std::vector<uint8_t> bytes;
        int length;
    };
    // The last body contains a zero byte: the length 4 shows that it is taken from the array and
    // not by looking for a terminator.
    for (const Body& b : {Body{true, {}, -1}, Body{false, {}, 0}, Body{false, {1, 2, 0, 3}, 4}})
    {
        ScriptingObjectPtr self = Init(b.null ? nullptr : Bytes(b.bytes));
        EXPECT_EQ(g_Created.postLength, b.length);
        // The null and the empty body both give no bytes, so it is the length, -1 against 0, that
        // tells them apart.
        EXPECT_EQ(g_Created.post, b.bytes);
        Destroy(self);
    }
}

// The limited form passes the same request with its own body limit; none
// (0 or below) is the download buffer's default, as the plain form's.
TEST_F(WWWBindings, TheLimitedFormGivesTheDownloadItsBodyLimit)
{
    // The -5 row matters because the limit arrives signed and goes on unsigned: converted directly
    // it would become a huge number, so it has to turn into 0 first.
    for (const auto& [limit, expected] : {std::pair<int64_t, uint64_t>{4194304, 4194304}, {1, 1}, {0, 0}, {-5, 0}})
    {
        ScriptingObjectPtr self = NewManaged();
        Binding<InitLimitFn>("ZazavEngine.WWW::InitWWWWithLimit")(self, Str("http://host/y"), Bytes({7}),
                                                                  Strings({"A", "1"}), limit);
        EXPECT_EQ(g_Created.url, "http://host/y");
        EXPECT_EQ(g_Created.post, std::vector<uint8_t>{7});
        EXPECT_EQ(g_Created.headers, (std::map<std::string, std::string>{{"A", "1"}}));
        EXPECT_EQ(g_Created.bodyLimit, expected) << limit;
        Destroy(self);
    }
    // The plain form must pass 0 itself, because the record starts with 1 for the limit and -1 for
    // the time-out.
    Destroy(Init());
    EXPECT_EQ(g_Created.bodyLimit, 0u);
    EXPECT_EQ(g_Created.lowSpeedSeconds, 0);
}

// The options form adds the connection's own low-speed time-out; none (0 or
// below) leaves the transport's default.
TEST_F(WWWBindings, TheOptionsFormGivesTheDownloadItsLowSpeedTimeOut)
{
    using InitOptionsFn =
        void (*)(ScriptingObjectPtr, ScriptingStringPtr, ScriptingArrayPtr, ScriptingArrayPtr, int64_t, int32_t);
    // Both 0 and -4 must arrive as 0, while positive values pass unchanged.
    for (const auto& [seconds, expected] : {std::pair<int32_t, long>{300, 300}, {1, 1}, {0, 0}, {-4, 0}})
    {
        ScriptingObjectPtr self = NewManaged();
        // The limit 1024 goes along unchanged, so the two numbers cannot have been swapped or
        // merged.
        Binding<InitOptionsFn>("ZazavEngine.WWW::InitWWWWithOptions")(self, Str("http://host/z"), Bytes({5}),
                                                                      Strings({"B", "2"}), 1024, seconds);
        EXPECT_EQ(g_Created.url, "http://host/z");
        EXPECT_EQ(g_Created.post, std::vector<uint8_t>{5});
        EXPECT_EQ(g_Created.headers, (std::map<std::string, std::string>{{"B", "2"}}));
        EXPECT_EQ(g_Created.bodyLimit, 1024u);
        EXPECT_EQ(g_Created.lowSpeedSeconds, expected) << seconds;
        Destroy(self);
    }
}

// Steers one download through running, done and failed, and reads the getters after each change.
// The stages build on each other: the byte changed in the second is expected in the third.
TEST_F(WWWBindings, GettersFollowTheDownloadsState)
{
    ScriptingObjectPtr self = Init();
    // The reference is good until Destroy at the end releases the download.
    ScriptedWWW& www = *g_Created.www;
    www.data = {9, 8, 7};
    www.progress = 0.5f;

    // Running: an empty array, size 0, no error.
    ScriptingArrayPtr running = Get<ScriptingArrayPtr>("ZazavEngine.WWW::get_bytes", self);
    // An array is expected even though the download is running, and it is empty although three
    // bytes have arrived already.
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(ScriptingArrayLength(running), 0);
    EXPECT_EQ(Get<int32_t>("ZazavEngine.WWW::get_size", self), 0);
    EXPECT_EQ(Get<ScriptingBool>("ZazavEngine.WWW::get_isDone", self), 0);
    EXPECT_EQ(Get<float>("ZazavEngine.WWW::get_progress", self), 0.5f);
    EXPECT_EQ(Get<ScriptingStringPtr>("ZazavEngine.WWW::get_error", self), nullptr);
    // The headers are given out while the download is still running.
    EXPECT_EQ(Utf8(Get<ScriptingStringPtr>("ZazavEngine.WWW::get_responseHeadersString", self)), "A: 1\r\n");

    // Done: a copy of the data.
    www.done = true;
    ScriptingArrayPtr done = Get<ScriptingArrayPtr>("ZazavEngine.WWW::get_bytes", self);
    EXPECT_EQ(FromArray(done), (std::vector<uint8_t>{9, 8, 7}));
    // Changes the native buffer after the array was made, so an array that shared its memory would
    // show 1 instead of 9.
    www.data[0] = 1;
    EXPECT_EQ(FromArray(done)[0], 9); // a copy
    EXPECT_EQ(Get<int32_t>("ZazavEngine.WWW::get_size", self), 3);
    EXPECT_EQ(Get<ScriptingBool>("ZazavEngine.WWW::get_isDone", self), 1);

    // Failed before the end: the error, and what did arrive.
    www.done = false;
    // With an error set and done false, the bytes become readable again, including the 1 written
    // above, while the size getter gives 0.
    www.SetError("Couldn't connect");
    {
        LogCapture log;
        EXPECT_EQ(FromArray(Get<ScriptingArrayPtr>("ZazavEngine.WWW::get_bytes", self)),
                  (std::vector<uint8_t>{1, 8, 7}));
        EXPECT_EQ(Get<int32_t>("ZazavEngine.WWW::get_size", self), 0);
        // Two entries, one from reading the bytes and one from reading the size.
        EXPECT_EQ(log.Count("You are trying to load data from a www stream which had the following error when "
                            "downloading.\nCouldn't connect"),
                  2u);
    }
    EXPECT_EQ(Utf8(Get<ScriptingStringPtr>("ZazavEngine.WWW::get_error", self)), "Couldn't connect");
    EXPECT_EQ(Get<ScriptingObjectPtr>("ZazavEngine.WWW::get_assetBundle", self), nullptr);
    Destroy(self);
}

// For a cached download the raw bytes and the texture are refused with null and a log entry, even
// though it is done and has data.
TEST_F(WWWBindings, CachedDownloadsRefuseTheirRawData)
{
    ScriptingObjectPtr self = NewManaged();
    // Made by hand, because the recording function creates type 1. Stored in the managed object,
    // it is released by Destroy like the others.
    ScriptedWWW* cached = new ScriptedWWW(2);
    cached->done = true;
    cached->data = {1};
    ScriptingObjectSetCachedPtr(self, cached);
    LogCapture log;
    EXPECT_EQ(Get<ScriptingArrayPtr>("ZazavEngine.WWW::get_bytes", self), nullptr);
    EXPECT_EQ(
        Binding<ScriptingObjectPtr (*)(ScriptingObjectPtr, ScriptingBool)>("ZazavEngine.WWW::GetTexture")(self, 0),
        nullptr);
    // One entry for each of the two refused calls.
    EXPECT_EQ(log.Count("WWWCached data can only be accessed using the assetBundle property!"), 2u);
    Destroy(self);
}

// Destroys a download and shows that a second destroy does nothing, then that the getters raise
// for a disposed object just as for a null one.
TEST_F(WWWBindings, DisposalReleasesOnceAndEveryGetterThenRaises)
{
    ScriptingObjectPtr self = Init();
    EXPECT_EQ(ScriptedWWW::s_Live, 1);
    Destroy(self, true);
    EXPECT_EQ(ScriptedWWW::s_Cancels, 1); // cancelled before the release
    EXPECT_EQ(ScriptedWWW::s_Live, 0);
    // The field is cleared with the release. That is what makes the second destroy harmless and
    // lets the getters recognize a disposed object.
    EXPECT_EQ(ScriptingObjectGetCachedPtr(self), nullptr);
    Destroy(self, true); // nothing left
    Destroy(nullptr, false);
    EXPECT_EQ(ScriptedWWW::s_Cancels, 1);

    const std::string disposed = "System.NullReferenceException: WWW class has already been disposed.";
    for (const char* name :
         {"ZazavEngine.WWW::get_isDone", "ZazavEngine.WWW::get_progress", "ZazavEngine.WWW::get_error",
          "ZazavEngine.WWW::get_responseHeadersString", "ZazavEngine.WWW::get_bytes", "ZazavEngine.WWW::get_size",
          "ZazavEngine.WWW::get_assetBundle"})
    {
        // The return type can be void* for all of them because the exception leaves the call
        // before a result is used.
        EXPECT_EQ(ExceptionText(RaisedBy([&] { Get<void*>(name, self); })), disposed) << name;
        EXPECT_EQ(ExceptionText(RaisedBy([&] { Get<void*>(name, nullptr); })), disposed) << name;
    }
    EXPECT_EQ(ExceptionText(RaisedBy(
                  [&] {
                      Binding<ScriptingObjectPtr (*)(ScriptingObjectPtr, ScriptingBool)>("ZazavEngine.WWW::GetTexture")(
                          self, 1);
                  })),
              disposed);

    // Without a platform download the field stays empty.
    InstallWWWPlatformFunctions(WWWPlatformFunctions());
    // An empty function table has no create, so InitWWW leaves the managed object without a
    // download and does not fail. Nothing needs destroying here.
    ScriptingObjectPtr none = Init();
    EXPECT_EQ(ScriptingObjectGetCachedPtr(none), nullptr);
}

// A global, because the lambda below has to convert to a plain function pointer and so cannot
// capture anything.
int32_t g_BundleID = 0;

// Only an AssetBundle is handed out, and only once the data may be read.
TEST_F(WWWBindings, AssetBundleAccessTakesOnlyABundle)
{
    // Starts from the installed table, so that the recording creation stays in use and one more
    // function is added to it.
    WWWPlatformFunctions f = GetWWWPlatformFunctions();
    f.getAssetBundleInstanceID = [](WWW*) { return g_BundleID; };
    InstallWWWPlatformFunctions(f);
    ScriptingObjectPtr self = Init();
    // A live object with a valid ID but of the wrong class, so a lookup by ID succeeds and the
    // class check is what must turn it down.
    GameObject* go = NewGameObject("not a bundle");
    g_BundleID = go->GetInstanceID();
    g_Created.www->done = false;
    EXPECT_EQ(Get<ScriptingObjectPtr>("ZazavEngine.WWW::get_assetBundle", self), nullptr);
    g_Created.www->done = true;
    EXPECT_EQ(Get<ScriptingObjectPtr>("ZazavEngine.WWW::get_assetBundle", self), nullptr);
    // ID 0 names no object, and the result is null as well.
    g_BundleID = 0;
    EXPECT_EQ(Get<ScriptingObjectPtr>("ZazavEngine.WWW::get_assetBundle", self), nullptr);
    Destroy(self);
}

// Each of the four words is written byte by byte from the lowest address, two hex digits a byte,
// 32 digits in all.
TEST_F(WWWBindings, Hash128TextIsTheBytesInMemoryOrder)
{
    using Fn = ScriptingStringPtr (*)(uint32_t, uint32_t, uint32_t, uint32_t);
    Fn toString = Binding<Fn>("ZazavEngine.Hash128::Internal_Hash128ToString");
    // On a little-endian machine the word 1 is stored as 01 00 00 00, so the text starts with "01"
    // and not with seven zeros.
    EXPECT_EQ(Utf8(toString(1, 0, 0, 0)), "01" + std::string(30, '0'));
    // The last word, 0xf0e0d0ff, comes out as ff d0 e0 f0, which shows the reversal against the
    // way the number is written.
    EXPECT_EQ(Utf8(toString(0x04030201u, 0x08070605u, 0x0c0b0a09u, 0xf0e0d0ffu)), "0102030405060708090a0b0cffd0e0f0");
}

// A real download: the iOS factory stamps the engine version on http URLs.
TEST_F(WWWBindings, LoopbackServerSeesTheEngineVersionHeader)
{
    // Replaces the recording function with the real iOS one for this test. TearDown puts the saved
    // table back.
    InstallWWWConnectionFunctionTable();
    InstallWWWPlatformFunctionsIPhone();
    ScratchFolder folder("zz-www-bindings");
    LocalHttpServer server(folder.Path());
    ASSERT_TRUE(server.IsRunning()) << "python3 could not start the loopback server";

    ScriptingObjectPtr self = NewManaged();
    Binding<InitFn>("ZazavEngine.WWW::InitWWW")(self, Str(server.URL("/echo").c_str()), Bytes({'h', 'i'}),
                                                Strings({"X-Test", "yes"}));
    ASSERT_NE(ScriptingObjectGetCachedPtr(self), nullptr);
    // The download runs on its own, so it is polled every 5 ms. The steady clock is not affected
    // by changes of the system time, and after 20 seconds the loop gives up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Get<ScriptingBool>("ZazavEngine.WWW::get_isDone", self) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Asked again after the loop, which may have ended by the deadline. A time-out fails here and
    // not in the checks of the content.
    ASSERT_EQ(Get<ScriptingBool>("ZazavEngine.WWW::get_isDone", self), 1);
    EXPECT_EQ(Get<ScriptingStringPtr>("ZazavEngine.WWW::get_error", self), nullptr);
    const std::vector<uint8_t> body = FromArray(Get<ScriptingArrayPtr>("ZazavEngine.WWW::get_bytes", self));
    const std::string text(body.begin(), body.end());
    // The echo path answers with the request it received, method first. A POST was sent because
    // InitWWW was given a body.
    EXPECT_EQ(text.substr(0, 5), "POST\n") << text;
    EXPECT_NE(text.find("X-Zazav-Version: 5.5.1p4"), std::string::npos) << text;
    // The caller's own header must still be there beside the one the factory adds.
    EXPECT_NE(text.find("X-Test: yes"), std::string::npos) << text;
    EXPECT_EQ(Get<int32_t>("ZazavEngine.WWW::get_size", self), int32_t(body.size()));
    Destroy(self);
}
} // namespace
