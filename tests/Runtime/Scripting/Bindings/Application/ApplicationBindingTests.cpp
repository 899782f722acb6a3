// The application-level bindings as the managed wrappers call them: the
// Application constants, folders and quit request, the log forwarder through
// the managed handler list, SystemInfo, Cursor and Display, PlayerPrefs over
// the iOS preference store (a failed write answers false), Random against a
// Python xorshift-128 peer, Profiler, TextAsset, scenes and AsyncOperation.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Player/ScriptingPlatformServices.h"
#include "Runtime/Scenes/SceneManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/iOSPlatform/PlayerPrefsScripting.h"
#include "engine-api/Application.h"
#include "engine-api/AsyncOperation.h"
#include "platform/ios/DeviceInfo.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/UserDefaults.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/Runtime/Scripting/Bindings/ObjectModel/ObjectModelWorld.h"
#include "tests/support/objects/TestObjectWorld.h"

// From the suite's generated paths source (zz_test_paths).
extern const char* const ZZ_XORSHIFT_PEER;

// Defined with the AsyncOperation bindings (SceneBindings.cpp): a new managed
// request of the class holding the operation (it takes over the caller's
// reference), and the operation of a managed request (NullReferenceException
// "GetRef" when there is none).
ScriptingObjectPtr NewManagedAsyncOperation(ScriptingClassPtr klass, AsyncOperation* operation);
AsyncOperation& ManagedAsyncOperationOf(ScriptingObjectPtr managed);

namespace
{
using BoolFn = ScriptingBool (*)();
using IntFn = int32_t (*)();
using StringFn = ScriptingStringPtr (*)();

// Tests on this fixture start with an empty set of platform services, so a query such as the
// reachability one gives its built-in default until the test installs its own answer.
class ApplicationBindings : public ObjectModelWorld
{
public:
    void SetUp() override
    {
        // The base world comes up first. The services are emptied after it, so nothing left by an
        // earlier test or set by the base stays installed.
        ObjectModelWorld::SetUp();
        InstallScriptingPlatformServices({});
    }
    void TearDown() override
    {
        // Takes the log forwarder out while the scripting world still exists. Turned off after the
        // base teardown, it would leave a stretch in which a logged line could be sent on to
        // managed handlers of a world already gone.
        Binding<void (*)(ScriptingBool)>("ZazavEngine.Application::SetLogCallbackDefined")(0);
        InstallScriptingPlatformServices({});
        ObjectModelWorld::TearDown();
    }
};

// Turns a null managed string into the visible text "<null>", so that an expectation can tell a
// null result from an empty string and a failure prints something readable.
std::string Text(ScriptingStringPtr s)
{
    return s == nullptr ? "<null>" : Utf8(static_cast<script::String*>(s));
}

TEST_F(ApplicationBindings, ConstantsAndFolders)
{
    EXPECT_EQ(Binding<BoolFn>("ZazavEngine.Application::get_isEditor")(), 0);
    EXPECT_EQ(Binding<IntFn>("ZazavEngine.Application::get_platform")(), 8);
    EXPECT_EQ(Binding<IntFn>("ZazavEngine.SystemInfo::get_deviceType")(), 1);
    EXPECT_EQ(Binding<IntFn>("ZazavEngine.SystemInfo::get_processorFrequency")(), 0);
    EXPECT_EQ(Binding<IntFn>("ZazavEngine.SystemInfo::get_operatingSystemFamily")(), 0);
    // Through the managed wrapper, which resolves the call by its full name.
    EXPECT_EQ(Utf8(ZazavEngine::Application::get_zazavVersion()), "5.5.1p4");

    const std::string data = Utf8(ZazavEngine::Application::get_dataPath());
    // Guards the substr below: with fewer than five characters, size() - 5 would wrap around to a
    // huge unsigned position and substr would throw.
    ASSERT_GE(data.size(), 5u);
    EXPECT_EQ(data.substr(data.size() - 5), "/Data");
    // The streaming folder is checked relative to the data path just read, so the test holds
    // wherever the process happens to run.
    EXPECT_EQ(Utf8(ZazavEngine::Application::get_streamingAssetsPath()), data + "/Raw");
    EXPECT_EQ(Utf8(ZazavEngine::Application::get_persistentDataPath()), std::string(GetDocumentsPath()));
    EXPECT_EQ(Binding<IntFn>("ZazavEngine.SystemInfo::get_processorCount")(), GetProcessorCount());
    EXPECT_EQ(Text(Binding<StringFn>("ZazavEngine.SystemInfo::get_deviceModel")()), std::string(GetDeviceModel()));
}

TEST_F(ApplicationBindings, QuitOnlyRaisesBothInputFlags)
{
    // The manager lives on this test's stack and is only lent to the engine through
    // SetInputManager, so the pointer has to be cleared again before the function returns.
    InputManager input;
    SetInputManager(&input);
    ZazavEngine::Application::Quit(); // returns to the script
    // Quit comes back to its caller and leaves its mark in two separate flags. Both are read,
    // since setting just one of them would otherwise go unnoticed.
    EXPECT_TRUE(input.GetShouldQuit());
    EXPECT_TRUE(input.GetShouldQuitRequested());
    SetInputManager(nullptr);
}

TEST_F(ApplicationBindings, ReachabilityAndLanguageComeFromTheShell)
{
    // With the services empty these are the fallback answers. The loop below then replaces only
    // the reachability query and expects its answer to come through unchanged.
    EXPECT_EQ(ZazavEngine::Application::get_internetReachability(), 0);
    EXPECT_EQ(ZazavEngine::Application::get_systemLanguage(), 42);
    for (int answer : {0, 1, 2})
    {
        // Static, so the lambda can read it without a capture. The lambda sees the value at the
        // time of the call, which is why it is assigned before each query.
        static int s_Answer;
        s_Answer = answer;
        ScriptingPlatformServices s;
        s.internetReachability = [] { return s_Answer; };
        InstallScriptingPlatformServices(s);
        EXPECT_EQ(ZazavEngine::Application::get_internetReachability(), answer);
    }
}

TEST_F(ApplicationBindings, CursorAndDisplay)
{
    EXPECT_EQ(Binding<IntFn>("ZazavEngine.Cursor::get_lockState")(), 0);
    // Both start at 7 so that the zeros expected below prove that the binding wrote to them and
    // did not merely leave them alone.
    int32_t rx = 7, ry = 7;
    EXPECT_EQ(Binding<int32_t (*)(int32_t, int32_t, int32_t*, int32_t*)>("ZazavEngine.Display::RelativeMouseAtImpl")(
                  10, 20, &rx, &ry),
              0);
    EXPECT_EQ(rx, 0);
    EXPECT_EQ(ry, 0);
    ScriptingPlatformServices s;
    // The answer depends on the display pointer: 640 for null and 1 for anything else. Reading 640
    // back therefore also shows that the null handle was passed through as it was.
    s.displayRenderingSize = [](void* display, int32_t* w, int32_t* h)
    {
        *w = display == nullptr ? 640 : 1;
        *h = 480;
    };
    InstallScriptingPlatformServices(s);
    int32_t w = 0, h = 0;
    Binding<void (*)(void*, int32_t*, int32_t*)>("ZazavEngine.Display::GetRenderingExtImpl")(nullptr, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    Binding<void (*)(void*, int32_t*, int32_t*)>("ZazavEngine.Display::GetSystemExtImpl")(nullptr, &w, &h);
    // w still held 640 from the call before, so the 0 was written by this one. Only the rendering
    // size query was installed, and the system size does not fall back on it.
    EXPECT_EQ(w, 0); // no shell query installed
}

// ---------------------------------------------------------------------------
// Log handlers

std::vector<std::string> g_Calls;

// Leaves a record such as "A:first:0": the handler's letter, the message and the log type. The
// second string is ignored.
void HandlerA(script::String* message, script::String*, int32_t type)
{
    g_Calls.push_back("A:" + Utf8(message) + ":" + std::to_string(type));
}
void HandlerB(script::String* message, script::String*, int32_t type)
{
    g_Calls.push_back("B:" + Utf8(message) + ":" + std::to_string(type));
}
// Records its call before raising, so a test can tell a handler that ran and failed from one that
// was never reached.
void Raising(script::String* message, script::String*, int32_t)
{
    g_Calls.push_back("R:" + Utf8(message));
    script::RaiseCorlib("System", "InvalidOperationException", "handler failed");
}

// Wraps a plain function as a managed log handler. The cast drops the signature, so the compiler
// can't check it: fn has to take the message, a second string and the type, as the three handlers
// above do.
script::Delegate* Handler(void (*fn)(script::String*, script::String*, int32_t))
{
    return script::DelegateFromFunctionPointer(ZazavEngine::Application::s_LogHandlerClass,
                                               reinterpret_cast<const void*>(fn));
}

class LogHandlers : public ApplicationBindings
{
public:
    void SetUp() override
    {
        ApplicationBindings::SetUp();
        // g_Calls is shared by the whole file and outlives a single test, so records of an earlier
        // test have to go before the next one compares the full list.
        g_Calls.clear();
    }
};

TEST_F(LogHandlers, RunInOrderOnceEach)
{
    LogCapture quiet;
    ZazavEngine::Application::AddLogHandler(Handler(HandlerA));
    ZazavEngine::Application::AddLogHandler(Handler(HandlerB));
    LogErrorF("first");
    // Two handlers were added, yet one logged error gives one record for each. Were the forwarder
    // installed once per added handler, both would show up twice. The 0 is the type that an error
    // logged through LogErrorF arrives with.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"A:first:0", "B:first:0"}));
}

TEST_F(LogHandlers, AddTwiceRemoveOnceAndRemoveAll)
{
    LogCapture quiet;
    script::Delegate* a = Handler(HandlerA);
    ZazavEngine::Application::AddLogHandler(a);
    // The list keeps duplicates: after two adds it holds the same delegate twice, and one removal
    // takes out a single entry. The message "m" is therefore recorded once, neither twice nor not
    // at all.
    ZazavEngine::Application::AddLogHandler(a);
    ZazavEngine::Application::RemoveLogHandler(a);
    LogErrorF("m");
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"A:m:0"}));

    g_Calls.clear();
    ZazavEngine::Application::RemoveLogHandler(a);
    // Removing the last entry leaves a null list and not an empty delegate, which is the state
    // that code testing for "no handler" relies on.
    EXPECT_EQ(ZazavEngine::Application::s_LogCallbackHandler, nullptr);
    LogErrorF("none left");
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(LogHandlers, OtherThreadsReachNoHandler)
{
    ZazavEngine::Application::AddLogHandler(Handler(HandlerA));
    // No second thread is started here. The last argument tells the call whether it is on the main
    // thread: with false the handler list is skipped, with true the same call runs it.
    ZazavEngine::Application::CallLogCallback(Str("x"), Str(""), 3, false);
    EXPECT_TRUE(g_Calls.empty());
    ZazavEngine::Application::CallLogCallback(Str("x"), Str(""), 3, true);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"A:x:3"}));
}

TEST_F(LogHandlers, RaisingHandlerStopsLaterOnesForThatMessageOnly)
{
    LogCapture log;
    // The raising handler goes in first, so HandlerB stands behind it and its silence shows that
    // the exception ended the walk through the list.
    ZazavEngine::Application::AddLogHandler(Handler(Raising));
    ZazavEngine::Application::AddLogHandler(Handler(HandlerB));
    LogErrorF("one");
    // The second message shows that the failing handler stays in the list: it is called again and
    // stops HandlerB again.
    LogErrorF("two");
    // No recursion through the logged exception: each message once.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"R:one", "R:two"}));
}

TEST_F(LogHandlers, ForwarderInstalledOnceAndRemovedByOneFalse)
{
    LogCapture quiet;
    auto defined = Binding<void (*)(ScriptingBool)>("ZazavEngine.Application::SetLogCallbackDefined");
    // Set directly and not through AddLogHandler, because adding a handler would also install the
    // forwarder and "before" would then be recorded.
    ZazavEngine::Application::s_LogCallbackHandler = Handler(HandlerA); // a list without the forwarder
    LogErrorF("before");
    EXPECT_TRUE(g_Calls.empty());
    defined(1);
    // The second call must not install a second forwarder. If it did, "on" would be recorded
    // twice, and the single defined(0) below would leave one forwarder behind to record "off".
    defined(1);
    LogErrorF("on");
    EXPECT_EQ(g_Calls.size(), 1u);
    defined(0);
    LogErrorF("off");
    EXPECT_EQ(g_Calls.size(), 1u);
}

// ---------------------------------------------------------------------------
// PlayerPrefs

class PlayerPrefsBindings : public ApplicationBindings
{
public:
    // Points the preference store at a fresh temporary folder, so the tests neither read nor
    // change real preferences. The iOS services go in last because the base setup installs an
    // empty set, which would wipe them out.
    void SetUp() override
    {
        ApplicationBindings::SetUp();
        // A writable array and not a pointer to a literal, since mkdtemp replaces the X characters
        // in place with the name it created.
        char pattern[] = "/tmp/zz-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // Copied into a string before the root is changed, so teardown can put the old one back.
        previousRoot = GetSandboxRoot();
        SetSandboxRoot(root.c_str());
        // The reload makes the store drop what it read under the previous root. Without it, values
        // from there could still answer the first reads of the test.
        UserDefaultsReload();
        InstallScriptingPlatformServicesIPhone();
    }
    void TearDown() override
    {
        // The old root is restored and the store reloaded before the folder is deleted, so the
        // store no longer refers to the folder when it goes. The base teardown then empties the
        // services.
        SetSandboxRoot(previousRoot.c_str());
        UserDefaultsReload();
        std::system(("rm -rf '" + root + "'").c_str());
        ApplicationBindings::TearDown();
    }
    std::string root, previousRoot;
};

using SetIntFn = ScriptingBool (*)(ScriptingStringPtr, int32_t);
using SetFloatFn = ScriptingBool (*)(ScriptingStringPtr, float);
using GetIntFn = int32_t (*)(ScriptingStringPtr, int32_t);
using GetFloatFn = float (*)(ScriptingStringPtr, float);
using GetStringFn = ScriptingStringPtr (*)(ScriptingStringPtr, ScriptingStringPtr);
using SetStringFn = ScriptingBool (*)(ScriptingStringPtr, ScriptingStringPtr);

TEST_F(PlayerPrefsBindings, KindsAreKeptApartAndAtSignIsUnderscore)
{
    auto setInt = Binding<SetIntFn>("ZazavEngine.PlayerPrefs::TrySetInt");
    auto setFloat = Binding<SetFloatFn>("ZazavEngine.PlayerPrefs::TrySetFloat");
    auto setString = Binding<SetStringFn>("ZazavEngine.PlayerPrefs::TrySetSetString");
    auto getInt = Binding<GetIntFn>("ZazavEngine.PlayerPrefs::GetInt");
    auto getFloat = Binding<GetFloatFn>("ZazavEngine.PlayerPrefs::GetFloat");
    auto getString = Binding<GetStringFn>("ZazavEngine.PlayerPrefs::GetString");

    EXPECT_EQ(setFloat(Str("f"), 2.75f), 1);
    // A float under "f" does not exist for GetInt, which hands back the caller's default of -1 and
    // does not convert 2.75 to 2. The integer under "i" is hidden from GetFloat and GetString in
    // the same way.
    EXPECT_EQ(getInt(Str("f"), -1), -1);
    // 2.75 has an exact binary form, so the value can be compared without a tolerance after its
    // trip through the store.
    EXPECT_EQ(getFloat(Str("f"), 0), 2.75f);
    EXPECT_EQ(setInt(Str("i"), 7), 1);
    EXPECT_EQ(getFloat(Str("i"), 0.5f), 0.5f);
    EXPECT_EQ(Text(getString(Str("i"), Str("d"))), "d");
    // "a@b" and "a_b" name the same entry. The test crosses the two spellings for writing,
    // reading, the key check and the deletion, so a call that skipped the mapping would miss the
    // entry.
    EXPECT_EQ(setString(Str("a@b"), Str("text")), 1);
    EXPECT_EQ(Text(getString(Str("a_b"), Str(""))), "text");
    EXPECT_EQ(Binding<ScriptingBool (*)(ScriptingStringPtr)>("ZazavEngine.PlayerPrefs::HasKey")(Str("a@b")), 1);
    Binding<void (*)(ScriptingStringPtr)>("ZazavEngine.PlayerPrefs::DeleteKey")(Str("a_b"));
    EXPECT_EQ(Binding<ScriptingBool (*)(ScriptingStringPtr)>("ZazavEngine.PlayerPrefs::HasKey")(Str("a@b")), 0);
}

TEST_F(PlayerPrefsBindings, FailedWriteAnswersFalse)
{
    // A plain file where the store's folder belongs.
    ASSERT_EQ(mkdir((root + "/Library").c_str(), 0755), 0);
    std::ofstream(root + "/Library/Preferences") << "not a folder";
    // Makes the store start again from the prepared folder, where the plain file keeps it from
    // creating the directory it writes into.
    UserDefaultsReload();
    // The write functions report failure through their result: 0 for each of the three kinds, with
    // no managed exception.
    EXPECT_EQ(Binding<SetIntFn>("ZazavEngine.PlayerPrefs::TrySetInt")(Str("k"), 1), 0);
    EXPECT_EQ(Binding<SetFloatFn>("ZazavEngine.PlayerPrefs::TrySetFloat")(Str("k"), 1), 0);
    EXPECT_EQ(Binding<SetStringFn>("ZazavEngine.PlayerPrefs::TrySetSetString")(Str("k"), Str("v")), 0);
}

// Uses the plain fixture, so no preference functions are installed at all. A write then answers 0,
// and a read gives the caller's default, here 9 and not the 1 just offered.
TEST_F(ApplicationBindings, PreferencesWithoutAStoreAreNotKept)
{
    EXPECT_EQ(Binding<SetIntFn>("ZazavEngine.PlayerPrefs::TrySetInt")(Str("k"), 1), 0);
    EXPECT_EQ(Binding<GetIntFn>("ZazavEngine.PlayerPrefs::GetInt")(Str("k"), 9), 9);
}

// ---------------------------------------------------------------------------
// Random

void SetState(uint32_t x, uint32_t y, uint32_t z, uint32_t w)
{
    // Overwrites the four state words of the shared generator directly, without going through its
    // seeding, so a test can begin at any state it likes.
    GetGlobalRandom() = RandomGenerator{x, y, z, w};
}

// Runs the Python script with the four state words and a count, and reads the decimal numbers it
// prints. If the script can't be started or stops early, the result is shorter than count or
// empty, so callers have to check the size before they use it.
std::vector<uint32_t> PeerDraws(uint32_t x, uint32_t y, uint32_t z, uint32_t w, int count)
{
    std::string command = std::string("python3 '") + ZZ_XORSHIFT_PEER + "' " + std::to_string(x) + " " +
                          std::to_string(y) + " " + std::to_string(z) + " " + std::to_string(w) + " " +
                          std::to_string(count);
    std::vector<uint32_t> out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return out;
    // The type that %lu requires. It may be 64 bits wide, so the value is narrowed to 32 bits when
    // it is stored.
    unsigned long value;
    while (std::fscanf(p, "%lu", &value) == 1)
        out.push_back(uint32_t(value));
    pclose(p);
    return out;
}

TEST_F(ApplicationBindings, RandomMatchesThePythonPeer)
{
    const uint32_t seed[4] = {123456789u, 362436069u, 521288629u, 88675123u};
    const std::vector<uint32_t> peer = PeerDraws(seed[0], seed[1], seed[2], seed[3], 64);
    ASSERT_EQ(peer.size(), 64u);
    SetState(seed[0], seed[1], seed[2], seed[3]);
    auto value = Binding<float (*)()>("ZazavEngine.Random::get_value");
    for (size_t i = 0; i < peer.size(); ++i)
    {
        // The low 23 bits of a draw are scaled by 1/8388607, where 8388607 is 2^23 - 1, so both 0
        // and 1 can be reached. The expectation multiplies by the reciprocal because a division
        // could round differently and the comparison is exact.
        const float expected = float(peer[i] & 0x7FFFFFu) * (1.0f / 8388607.0f);
        ASSERT_EQ(value(), expected) << i;
    }
}

TEST_F(ApplicationBindings, RandomDrawsPerCallAndIntegerRanges)
{
    auto rangeInt = Binding<int32_t (*)(int32_t, int32_t)>("ZazavEngine.Random::RandomRangeInt");
    // Counts how many numbers a call takes from the shared generator. It starts the generator and
    // a private probe from the same state, runs the call, then steps the probe until the two
    // states agree. After a call that draws three numbers, the probe matches at n = 3. More than
    // seven draws give -1.
    auto draws = [](auto&& call)
    {
        SetState(1, 2, 3, 4);
        call();
        RandomGenerator probe{1, 2, 3, 4};
        for (int n = 0; n < 8; ++n)
        {
            const RandomGenerator& g = GetGlobalRandom();
            if (probe.x == g.x && probe.y == g.y && probe.z == g.z && probe.w == g.w)
                return n;
            probe.Get();
        }
        return -1;
    };
    Vector3f v3;
    Vector2f v2;
    EXPECT_EQ(draws([] { Binding<float (*)()>("ZazavEngine.Random::get_value")(); }), 1);
    EXPECT_EQ(draws([] { Binding<float (*)(float, float)>("ZazavEngine.Random::Range")(1, 2); }), 1);
    EXPECT_EQ(draws([&] { rangeInt(0, 10); }), 1);
    // Equal bounds return the bound and take no number, so the sequence seen by later calls does
    // not shift.
    EXPECT_EQ(draws([&] { EXPECT_EQ(rangeInt(5, 5), 5); }), 0);
    EXPECT_EQ(draws([&] { Binding<void (*)(Vector3f*)>("ZazavEngine.Random::INTERNAL_get_insideUnitSphere")(&v3); }),
              3);
    EXPECT_EQ(draws([&] { Binding<void (*)(Vector2f*)>("ZazavEngine.Random::GetRandomUnitCircle")(&v2); }), 2);
    // Checks the points left in v3 and v2 by the calls above. The small excess over 1 allows for
    // float rounding on the rim of the sphere or circle.
    EXPECT_LE(v3.x * v3.x + v3.y * v3.y + v3.z * v3.z, 1.0001f);
    EXPECT_LE(v2.x * v2.x + v2.y * v2.y, 1.0001f);

    for (int i = 0; i < 200; ++i)
    {
        // The second bound is excluded, so 0 is the only possible result.
        EXPECT_EQ(rangeInt(0, 1), 0);
        // With descending bounds the first is still included and the second still excluded: 3, 2
        // and 1 may come up, 0 may not.
        const int32_t down = rangeInt(3, 0);
        EXPECT_TRUE(down >= 1 && down <= 3) << down;
    }
    // The full range: the unsigned difference 4294967295.
    SetState(1, 2, 3, 4);
    RandomGenerator copy{1, 2, 3, 4};
    const uint32_t r = copy.Get();
    // The sum is done on unsigned values because the width 4294967295 does not fit an int32_t. The
    // largest offset, 4294967294, wraps round to 2147483646, so INT32_MAX itself is never
    // returned.
    EXPECT_EQ(rangeInt(INT32_MIN, INT32_MAX), int32_t(uint32_t(INT32_MIN) + r % 4294967295u));
}

TEST_F(ApplicationBindings, RandomSeedRestartsTheSequenceFromTheSeedsState)
{
    auto seed = Binding<void (*)(int32_t)>("ZazavEngine.Random::set_seed");
    auto value = Binding<float (*)()>("ZazavEngine.Random::get_value");
    // The seed's state as the generator's own seeding lays it out; a
    // negative seed is its unsigned bits.
    for (const int32_t s : {0, 42, -7})
    {
        // Each word is computed from the one before it, modulo 2^32, so the order of the
        // declarators matters. Seed 0 gives x = 0, y = 1 and z = 1812433254; seed -7 starts from x
        // = 4294967289.
        const uint32_t x = uint32_t(s), y = x * 1812433253u + 1u, z = y * 1812433253u + 1u, w = z * 1812433253u + 1u;
        const std::vector<uint32_t> peer = PeerDraws(x, y, z, w, 16);
        ASSERT_EQ(peer.size(), 16u);
        // Puts the generator in an unrelated state and takes one draw, so that a match with the
        // peer can only come from the seeding and not from what the previous round left.
        SetState(9, 9, 9, 9);
        value();
        seed(s);
        for (size_t i = 0; i < peer.size(); ++i)
            ASSERT_EQ(value(), float(peer[i] & 0x7FFFFFu) * (1.0f / 8388607.0f)) << s << " draw " << i;
    }
}

TEST_F(ApplicationBindings, RandomValueReachesExactlyOne)
{
    // State whose next draw has the low 23 bits set: w = 0, t ^ (t >> 8) = 0x7FFFFF.
    const uint32_t v = 0x7FFFFFu;
    // Undoes t ^ (t >> 8) for the wanted result v. Here t becomes 0x7F807F, and 0x7F807F ^ 0x7F80
    // gives 0x7FFFFF back.
    const uint32_t t = v ^ (v >> 8) ^ (v >> 16) ^ (v >> 24);
    // Undoes the generator's first step, x ^ (x << 11). The series ends after the shift by 22, as
    // a further one by 33 would leave nothing of a 32-bit word. The middle words 5 and 6 have no
    // part in the next draw.
    const uint32_t x = t ^ (t << 11) ^ (t << 22);
    SetState(x, 5, 6, 0);
    EXPECT_EQ(Binding<float (*)()>("ZazavEngine.Random::get_value")(), 1.0f);
    // The draw above moved the state on, so it has to be set again for Range to get the same
    // number.
    SetState(x, 5, 6, 0);
    // A value of exactly 1 gives the first bound, 3, and not 9: Range runs from its second
    // argument down to its first as the drawn value rises.
    EXPECT_EQ(Binding<float (*)(float, float)>("ZazavEngine.Random::Range")(3, 9), 3.0f);
}

TEST_F(ApplicationBindings, ProfilerIsAbsent)
{
    LogCapture log;
    Binding<void (*)(ScriptingBool)>("ZazavEngine.Profiling.Profiler::set_enabled")(1);
    EXPECT_EQ(log.Count("Profiler is not supported in this build"), 1u);
    // Turning the profiler on only logs the message, yet get_supported still answers 1. Scripts
    // therefore can't learn from it that nothing is recorded.
    EXPECT_EQ(Binding<BoolFn>("ZazavEngine.Profiling.Profiler::get_supported")(), 1);
    EXPECT_EQ(Binding<uint32_t (*)()>("ZazavEngine.Profiling.Profiler::GetMonoHeapSize")(), 0u);
}

// ---------------------------------------------------------------------------
// TextAsset

TEST_F(ApplicationBindings, TextStopsAtZeroBytesDoNot)
{
    auto text = Binding<ScriptingStringPtr (*)(ScriptingObjectPtr)>("ZazavEngine.TextAsset::get_text");
    auto bytes = Binding<ScriptingArrayPtr (*)(ScriptingObjectPtr)>("ZazavEngine.TextAsset::get_bytes");
    TextAsset* asset = NewTestObject<TextAsset>();
    // The length is passed explicitly, because a string built from the bare literal would end at
    // the zero byte and hold only "a".
    asset->SetScript(CoreString("a\0b", 3));
    ScriptingObjectPtr managed = Wrapper(asset);
    ASSERT_NE(managed, nullptr);
    EXPECT_EQ(Text(text(managed)), "a");
    ScriptingArrayPtr first = bytes(managed);
    ASSERT_EQ(ScriptingArrayLength(first), 3);
    EXPECT_EQ(std::memcmp(ScriptingArrayElementAddress(first, 0, 1), "a\0b", 3), 0);
    // Changes the first array so that the next call shows whether the bytes are copied. The second
    // array is a different object and still begins with 'a', so a script can't alter the asset
    // through the result.
    static_cast<char*>(ScriptingArrayElementAddress(first, 0, 1))[0] = 'z';
    ScriptingArrayPtr second = bytes(managed);
    EXPECT_NE(first, second);
    EXPECT_EQ(*static_cast<char*>(ScriptingArrayElementAddress(second, 0, 1)), 'a');

    asset->SetScript(CoreString());
    EXPECT_EQ(Text(text(managed)), "");
    EXPECT_EQ(ScriptingArrayLength(bytes(managed)), 0);
    // A null asset raises a managed exception, unlike the empty asset above, which gives an empty
    // string and an empty array.
    EXPECT_NE(RaisedBy([&] { text(nullptr); }), nullptr);
}

// ---------------------------------------------------------------------------
// Scenes and AsyncOperation

TEST_F(ApplicationBindings, ScenesByHandleAndUnknownLoad)
{
    CreateRuntimeSceneManager();
    EXPECT_EQ(Binding<ScriptingStringPtr (*)(int32_t)>("ZazavEngine.SceneManagement.Scene::GetNameInternal")(0),
              nullptr);
    // Starts at -1, which is not the expected handle, so the 0 shows that the call filled it in.
    int32_t active = -1;
    Binding<void (*)(int32_t*)>("ZazavEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene")(&active);
    EXPECT_EQ(active, 0);
    {
        LogCapture log;
        auto load = Binding<ScriptingObjectPtr (*)(ScriptingStringPtr, int32_t, ScriptingBool, ScriptingBool)>(
            "ZazavEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal");
        // A scene that can't be found gives a null request and a log line, not an exception, so
        // callers have to test the result.
        EXPECT_EQ(load(Str("Nowhere"), -1, 0, 0), nullptr);
        EXPECT_TRUE(log.Contains("Scene 'Nowhere' couldn't be loaded"));
    }
    DestroyRuntimeSceneManager();
}

// An operation that never finishes and stores any priority it is given, negative ones too. The 0
// that the test reads back after setting -5 must therefore come from the bindings and not from the
// operation.
class CountedOperation : public AsyncOperation
{
public:
    bool IsDone() const override { return false; }
    float GetProgress() const override { return 0.25f; }
    int GetPriority() const override { return priority; }
    void SetPriority(int value) override { priority = value; }
    // Starts at a value other than 0, so the clamped result can't be mistaken for the initial one.
    int priority = 3;
};

TEST_F(ApplicationBindings, AsyncOperationPriorityAndNullRequests)
{
    auto* op = NewWithLabel<CountedOperation>(kMemAsyncOperation);
    // The first reference passes to the managed request. This second one keeps the operation alive
    // after the request lets go, so its count can still be read.
    op->AddRef(); // the test's own reference
    ScriptingObjectPtr managed = NewManagedAsyncOperation(GetCommonScriptingClasses().asyncOperation, op);
    ASSERT_NE(managed, nullptr);
    auto* request = static_cast<ZazavEngine::AsyncOperation*>(static_cast<script::Object*>(managed));
    EXPECT_EQ(request->get_progress(), 0.25f);
    {
        LogCapture log;
        request->set_priority(-5);
        EXPECT_EQ(log.Count("Priority can't be set to negative value"), 1u);
    }
    EXPECT_EQ(request->get_priority(), 0);

    // The finalizer gives the reference back once; a second destroy does nothing.
    const int before = op->GetRefCount();
    request->Finalize();
    EXPECT_EQ(op->GetRefCount(), before - 1);
    // The request forgot its operation when it was finalized. A second release here would take
    // away the test's own reference, and the Release at the end would then touch a dead object.
    request->InternalDestroy();
    EXPECT_EQ(op->GetRefCount(), before - 1);
    EXPECT_EQ(ExceptionText(RaisedBy([&] { request->get_isDone(); })), "System.NullReferenceException: GetRef");
    op->Release();
}
} // namespace

// ---------------------------------------------------------------------------
// Resources (the lookups by path are the player's and tested there)

namespace
{
using LoadFn = ScriptingObjectPtr (*)(ScriptingStringPtr, ScriptingObjectPtr);
using BuiltinFn = ScriptingObjectPtr (*)(ScriptingObjectPtr, ScriptingStringPtr);

TEST_F(ApplicationBindings, ResourcesArgumentErrors)
{
    auto load = Binding<LoadFn>("ZazavEngine.Resources::Load");
    auto builtin = Binding<BuiltinFn>("ZazavEngine.Resources::GetBuiltinResource");
    // The type is what raises here: the path is valid and only the type is null. The missing
    // message shows up as "(null)" in the text.
    EXPECT_EQ(ExceptionText(RaisedBy([&] { load(Str("a/b"), nullptr); })), "System.NullReferenceException: (null)");
    EXPECT_EQ(ExceptionText(RaisedBy([&] { builtin(nullptr, Str("x")); })), "System.NullReferenceException: (null)");
    EXPECT_EQ(ExceptionText(RaisedBy([&] { builtin(TypeOf("ZazavEngine.Object"), Str("")); })),
              "System.ArgumentException: Invalid path");
    // Without a resource index nothing is found, a null path included.
    EXPECT_EQ(load(nullptr, TypeOf("ZazavEngine.Object")), nullptr);
    // A path with a backslash is not an argument error either; like the null path, it simply finds
    // nothing.
    EXPECT_EQ(load(Str("A\\B"), TypeOf("ZazavEngine.Object")), nullptr);
}

TEST_F(ApplicationBindings, FindObjectsOfTypeAllIncludesHiddenObjects)
{
    GameObject* go = NewGameObject("hidden");
    go->SetHideFlags(1);
    ScriptingArrayPtr all = Binding<ScriptingArrayPtr (*)(ScriptingObjectPtr)>(
        "ZazavEngine.Resources::FindObjectsOfTypeAll")(TypeOf("ZazavEngine.GameObject"));
    ASSERT_NE(all, nullptr);
    bool found = false;
    for (int32_t i = 0; i < ScriptingArrayLength(all); ++i)
        found = found || *static_cast<ScriptingObjectPtr*>(ScriptingArrayElementAddress(all, i, 8)) == Wrapper(go);
    EXPECT_TRUE(found);
}
} // namespace

// ---------------------------------------------------------------------------
// Asset bundles (argument checks; loading is the asset-bundle module's)

#include "engine-api/AssetBundle.h"

namespace
{
TEST_F(ApplicationBindings, AssetBundleArgumentChecksComeFirst)
{
    // Null bytes give a null request without raising, unlike the name and type checks below.
    EXPECT_EQ(ZazavEngine::AssetBundle::LoadFromMemoryAsync(nullptr), nullptr);

    auto* bundle = static_cast<ZazavEngine::AssetBundle*>(
        static_cast<script::Object*>(ScriptingObjectNew(ClassNamed("ZazavEngine.AssetBundle"))));
    // The name is checked before the type, and both before any engine call.
    EXPECT_EQ(ExceptionText(RaisedBy([&] { bundle->LoadAsset(Str(""), nullptr); })),
              "System.ArgumentException: The input asset name cannot be empty.");
    EXPECT_EQ(ExceptionText(RaisedBy([&] { bundle->LoadAsset(nullptr, nullptr); })),
              "System.NullReferenceException: The input asset name cannot be null.");
    EXPECT_EQ(ExceptionText(RaisedBy([&] { bundle->LoadAsset(Str("a"), nullptr); })),
              "System.NullReferenceException: The input type cannot be null.");
    EXPECT_EQ(ExceptionText(RaisedBy([&] { bundle->LoadEveryAsset(nullptr); })),
              "System.NullReferenceException: The input type cannot be null.");
    // A bundle object without its engine bundle.
    EXPECT_NE(RaisedBy([&] { bundle->LoadAsset(Str("a"), TypeOf("ZazavEngine.Object")); }), nullptr);
}
} // namespace

// ---------------------------------------------------------------------------
// Display list

#include "engine-api/Display.h"

namespace
{
// Gives the native handle of the display at index i. A missing list answers -1 and not null,
// because null is the proper handle of the first display and would hide the fault.
void* DisplayHandle(int32_t i)
{
    return ZazavEngine::Display::displays != nullptr
               ? script::ArrayOf<ZazavEngine::Display*>(ZazavEngine::Display::displays)[i]->nativeDisplay
               : reinterpret_cast<void*>(-1);
}

TEST_F(ApplicationBindings, DisplayListStartsWithOneAndIsRebuilt)
{
    using ZazavEngine::Display;
    // The list is filled by the class's static initialisation, so that has to run before the
    // static fields are read.
    script::ClassInit(ClassNamed("ZazavEngine.Display"));
    ASSERT_NE(Display::displays, nullptr);
    EXPECT_EQ(script::ArrayOf<Display*>(Display::displays).Length(), 1);
    EXPECT_EQ(DisplayHandle(0), nullptr);
    EXPECT_EQ(Display::s_MainDisplay, script::ArrayOf<Display*>(Display::displays)[0]);

    auto handles = script::ArrayOf<void*>::New(2);
    handles[0] = reinterpret_cast<void*>(0x10);
    handles[1] = reinterpret_cast<void*>(0x20);
    // The new list takes its length from the handles, and the main display moves to its first
    // entry: 0x10 here. The handles are made-up values that the test only compares.
    Display::RecreateDisplayList(handles);
    EXPECT_EQ(script::ArrayOf<Display*>(Display::displays).Length(), 2);
    EXPECT_EQ(DisplayHandle(1), reinterpret_cast<void*>(0x20));
    EXPECT_EQ(Display::s_MainDisplay->nativeDisplay, reinterpret_cast<void*>(0x10));

    EXPECT_EQ(
        ExceptionText(RaisedBy([] { Display::RecreateDisplayList(script::ArrayOf<void*>::New(0)); })).substr(0, 31),
        "System.IndexOutOfRangeException");
    EXPECT_EQ(script::ArrayOf<Display*>(Display::displays).Length(), 0); // stored before the raise

    // No display query is installed, so all three components come back as 0, the z of 1 included.
    const ZazavEngine::Vector3 relative = Display::RelativeMouseAt(ZazavEngine::Vector3{5.5f, 6.5f, 1});
    EXPECT_EQ(relative.x, 0.0f);
    EXPECT_EQ(relative.y, 0.0f);
    EXPECT_EQ(relative.z, 0.0f);
    EXPECT_EQ(ZazavEngine::Cursor::get_lockState(), 0);
}
} // namespace
