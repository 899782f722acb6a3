// Device creation: the threading decision over API code, processor count and
// switches, the client path, the start-up steps after creation and their
// undoing, the graphics-jobs switch and the frame hook. Devices and clients
// come from the recording factory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Math/Color.h"
#include "platform/process/ProcessArguments.h"
#include "tests/support/gfx/RecordingGfxDevice.h"

namespace
{
// The platform queries are lambdas without captures, so they read the API code and the processor
// count from these globals. Nothing resets them between tests: a test whose result depends on one
// must set it before calling InitializeGfxDevice.
int g_Api = 4;
int g_Processors = 2;

// Stands in for the engine's state. The service lambdas installed by SetUp write here, and the
// tests compare the result afterwards.
struct EngineRecord
{
    // Service calls in the order they arrived, so one vector comparison checks both which steps
    // ran and their sequence.
    std::vector<std::string> calls;
    bool graphicsJobs = false;
    int graphicsJobMode = 1;
    // The last value given for player-loop slot 60. It is null both before a hook is installed and
    // after it has been removed.
    void (*hook60)() = nullptr;
};
// Valid only between SetUp and TearDown. The service lambdas dereference it without a check, so
// they must be uninstalled before it is cleared.
EngineRecord* g_Engine = nullptr;

// Replaces the process-wide platform queries and engine services for one test and puts
// default-constructed ones back afterwards. The record is a fixture member, so each test starts
// with an empty call list.
class GfxDeviceSetup : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Engine = &engine;
        GfxDevicePlatformQueries q;
        q.selectedRenderingAPI = [] { return g_Api; };
        q.processorCount = [] { return g_Processors; };
        SetGfxDevicePlatformQueries(q);
        GfxDeviceEngineServices s;
        s.getGraphicsJobs = [] { return g_Engine->graphicsJobs; };
        s.setGraphicsJobs = [](bool on) { g_Engine->graphicsJobs = on; };
        s.setGraphicsJobMode = [](int mode) { g_Engine->graphicsJobMode = mode; };
        s.beforeDeviceCreation = [] { g_Engine->calls.push_back("before"); };
        // Records whether a device is installed at the moment of the call. This is how the tests
        // tell normal creation, which installs the device first, from secondary creation, which
        // does not install it.
        s.deriveShaderCapabilities = []
        { g_Engine->calls.emplace_back(IsGfxDevicePresent() ? "caps with device" : "caps without device"); };
        s.releaseShaderDeviceResources = [] { g_Engine->calls.push_back("release shaders"); };
        s.createTextureObjectMap = [] { g_Engine->calls.emplace_back("create texture objects"); };
        s.destroyTextureObjectMap = [] { g_Engine->calls.emplace_back("destroy texture objects"); };
        s.setBackBufferActive = [] { g_Engine->calls.push_back("back buffer"); };
        s.setPlayerLoopHook = [](int slot, void (*hook)())
        {
            // Hooks for other slots are dropped, so only slot 60 can influence a test.
            if (slot == 60)
                g_Engine->hook60 = hook;
        };
        SetGfxDeviceEngineServices(s);
        SetRequestedGfxThreadingMode(kGfxThreadingAutomatic);
    }
    void TearDown() override
    {
        // Must come first: destroying an installed device still calls the shader, texture-map and
        // hook services, which need both the service table and g_Engine.
        DestroyGfxDevice();
        SetProcessArguments(1, kNoArguments);
        SetRequestedGfxThreadingMode(kGfxThreadingAutomatic);
        SetGfxDeviceEngineServices(GfxDeviceEngineServices());
        SetGfxDevicePlatformQueries(GfxDevicePlatformQueries());
        g_Engine = nullptr;
    }
    // Simulates a command line and parses its threading switches. Arguments({"-batchmode"}) yields
    // an argument count of 2, with the program name at index 0.
    static void Arguments(const std::vector<const char*>& args)
    {
        std::vector<const char*> argv = {"zazav"};
        argv.insert(argv.end(), args.begin(), args.end());
        SetProcessArguments(int(argv.size()), argv.data());
        // Parsing starts from automatic, so a mode forced by an earlier table row cannot leak into
        // this one.
        SetRequestedGfxThreadingMode(kGfxThreadingAutomatic);
        ParseGfxThreadingSwitches();
    }
    static constexpr const char* kNoArguments[] = {"zazav"};
    EngineRecord engine;
};

TEST_F(GfxDeviceSetup, ThreadingDecisionTable)
{
    // One row gives the inputs (API code, processor count, switches) and the expected outcome of a
    // single device creation.
    struct Case
    {
        int api;
        int processors;
        std::vector<const char*> args;
        bool device;
        // In these rows 0 goes with no client, 1 with a threaded client and 2 with a client that
        // is not threaded.
        int mode;
        bool client;
        bool threadedClient;
        // The renderer the real device is requested with. The value 4 marks rows in which no real
        // device may be requested at all.
        int renderer;
    };
    // Neighbouring rows show precedence. API 4 with one processor gives mode 2, but adding
    // -force-gfx-mt gives mode 1, and the same switch also overrides -batchmode. -force-gfx-direct
    // wins over -force-gfx-mt. Switches are case-sensitive: -Force-Gfx-Direct is ignored, leaving
    // the two-processor default of mode 1. APIs 2 and 3 stay at mode 0 even when threading is
    // forced.
    const Case cases[] = {
        {3, 2, {}, true, 0, false, false, 11},
        {3, 2, {"-force-gfx-mt"}, true, 0, false, false, 11},
        {2, 4, {"-force-gfx-mt"}, true, 0, false, false, 8},
        {4, 2, {}, true, 1, true, true, 16},
        {4, 1, {}, true, 2, true, false, 16},
        {4, 2, {"-force-gfx-st"}, true, 2, true, false, 16},
        {4, 2, {"-batchmode"}, true, 2, true, false, 16},
        {4, 2, {"-automated"}, true, 2, true, false, 16},
        {4, 2, {"-batchmode", "-force-gfx-mt"}, true, 1, true, true, 16},
        {4, 1, {"-force-gfx-mt"}, true, 1, true, true, 16},
        {4, 2, {"-force-gfx-direct"}, true, 0, false, false, 16},
        {4, 2, {"-force-gfx-direct", "-force-gfx-mt"}, true, 0, false, false, 16},
        {4, 2, {"-Force-Gfx-Direct"}, true, 1, true, true, 16},
        {7, 2, {}, false, 0, false, false, 4},
        {0, 1, {}, false, 0, false, false, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "api " << c.api << " processors " << c.processors << " args "
                                        << (c.args.empty() ? "" : c.args[0]));
        // A fresh factory per row keeps the request lists and counters below from accumulating
        // over the table.
        RecordingGfxFactory factory;
        g_Api = c.api;
        g_Processors = c.processors;
        Arguments(c.args);
        // Has to exist before creation, because the client message is printed during
        // InitializeGfxDevice.
        ConsoleCapture console;
        GfxDevice* device = InitializeGfxDevice(0);
        EXPECT_EQ(device != nullptr, c.device);
        EXPECT_EQ(GetGfxThreadingMode(), c.mode);
        EXPECT_EQ(factory.clientRequests.size(), c.client ? 1u : 0u);
        // The size is tested again because the failed expectation above does not stop the test,
        // and indexing an empty list would be undefined.
        if (c.client && !factory.clientRequests.empty())
        {
            EXPECT_EQ(factory.clientRequests[0].threaded, c.threadedClient);
            EXPECT_EQ(factory.clientRequests[0].streamSize, 0x800000u);
            EXPECT_EQ(console.Text(), std::string("GfxDevice: creating device client; threaded=") +
                                          (c.threadedClient ? "1" : "0") + "\n");
        }
        else
            EXPECT_EQ(console.Text(), "");
        // An assertion rather than an expectation, since the lines below read element 0.
        ASSERT_EQ(factory.realRequests.size(), c.renderer == 4 ? 0u : 1u);
        if (device != nullptr)
        {
            EXPECT_EQ(factory.realRequests[0].first, c.renderer);
            EXPECT_EQ(device->GetRenderer(), c.renderer);
            EXPECT_EQ(&GetGfxDevice(), device);
            // With a client, the installed device is the client and the real device is a separate
            // object behind it. Without one, both accessors return the same object.
            EXPECT_EQ(&GetRealGfxDevice() == device, !c.client);
            EXPECT_EQ(factory.onDeviceCreatedCalls, c.client ? 1 : 0);
        }
        else
            EXPECT_FALSE(IsGfxDevicePresent());
        // Destroyed inside the loop, while this row's factory is still alive and before the next
        // row creates its device.
        DestroyGfxDevice();
        EXPECT_EQ(factory.workerLoopsRun, c.threadedClient ? 1 : 0);
        EXPECT_EQ(GetRealGfxDeviceUnchecked(), nullptr);
    }
}

TEST_F(GfxDeviceSetup, CreationStepsRunInOrderAndDestructionUndoesThem)
{
    RecordingGfxFactory factory;
    g_Api = 3;
    Arguments({});
    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(device, nullptr);
    // The entry "caps with device" proves that the device is already installed when the shader
    // capabilities are derived.
    const std::vector<std::string> created = {"before", "caps with device", "create texture objects", "back buffer"};
    EXPECT_EQ(engine.calls, created);
    EXPECT_EQ(engine.hook60, &EndGfxFrameHook);
    EXPECT_TRUE(TextureIdMap::IsInitialized());
    EXPECT_EQ(GetGfxDeviceColorSpaceAtCreation(), GetActiveColorSpace());
    // Leaves only the destruction calls for the comparison below.
    engine.calls.clear();
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDevicePresent());
    EXPECT_FALSE(TextureIdMap::IsInitialized());
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"release shaders", "destroy texture objects"}));
    EXPECT_EQ(engine.hook60, nullptr);
    DestroyGfxDevice(); // nothing left: nothing happens
    // The list was not cleared after the first destruction, so a size of 2 means the second call
    // added nothing.
    EXPECT_EQ(engine.calls.size(), 2u);
}

TEST_F(GfxDeviceSetup, SecondaryDevicesAreNotInstalled)
{
    RecordingGfxFactory factory;
    g_Api = 3;
    Arguments({});
    // A secondary device only has its shader capabilities derived. The "before" step, the texture
    // object map, the back buffer and the frame hook are all skipped.
    GfxDevice* device = InitializeGfxDevice(kGfxCreateSecondary);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(IsGfxDevicePresent());
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"caps without device"}));
    EXPECT_EQ(engine.hook60, nullptr);
    // The device was never installed, so the test frees it itself instead of relying on
    // DestroyGfxDevice.
    delete device;
}

TEST_F(GfxDeviceSetup, ClientWithoutRealDeviceReportsTheNullRenderer)
{
    RecordingGfxFactory factory;
    // Renderer 16 is requested, but with no real device behind it the client reports 4 and the
    // factory sees no real-device request.
    GfxDevice* client = CreateClientGfxDevice(16, kGfxCreateNoRealDevice);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->GetRenderer(), 4);
    EXPECT_EQ(client->GetMaxBufferedFrames(), 1);
    EXPECT_EQ(client->GetStateCacheSeed(), 0);
    EXPECT_TRUE(factory.realRequests.empty());
    delete client;
}

TEST_F(GfxDeviceSetup, AClientWhoseRealDeviceFailsIsDestroyed)
{
    RecordingGfxFactory factory;
    // Leaves the factory no renderer it can create. API 4 with four processors still requests a
    // client first, so the failure happens with a client already made; the result must be null and
    // the mode back at 0.
    factory.realRenderers = {};
    g_Api = 4;
    g_Processors = 4;
    Arguments({});
    EXPECT_EQ(InitializeGfxDevice(0), nullptr);
    EXPECT_EQ(factory.clientRequests.size(), 1u);
    EXPECT_EQ(GetGfxThreadingMode(), 0);
    EXPECT_FALSE(IsGfxDevicePresent());
}

TEST_F(GfxDeviceSetup, GraphicsJobsSwitchComparesItsValueExactly)
{
    struct Case
    {
        std::vector<const char*> args;
        bool jobs;
        int mode;
    };
    // "off" is the only value here that leaves jobs disabled. Exactly "native" selects mode 0,
    // while "Native" or a missing value enables jobs and keeps mode 1.
    const Case cases[] = {
        {{}, false, 1},
        {{"-force-gfx-jobs", "native"}, true, 0},
        {{"-force-gfx-jobs", "legacy"}, true, 1},
        {{"-force-gfx-jobs", "off"}, false, 1},
        {{"-force-gfx-jobs", "Native"}, true, 1},
        {{"-force-gfx-jobs"}, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "-");
        RecordingGfxFactory factory;
        // The record outlives each row, so both fields go back to their starting values; otherwise
        // the "native" row would leave mode 0 for the next one.
        engine.graphicsJobs = false;
        engine.graphicsJobMode = 1;
        g_Api = 3;
        Arguments(c.args);
        ASSERT_NE(InitializeGfxDevice(0), nullptr);
        EXPECT_EQ(engine.graphicsJobs, c.jobs);
        EXPECT_EQ(engine.graphicsJobMode, c.mode);
        DestroyGfxDevice();
    }
}

TEST_F(GfxDeviceSetup, FrameHookEndsTheFrameOnlyWhenTheDeviceDoesNot)
{
    NullGfxDevice device;
    SetGfxDevice(&device);
    EndGfxFrameHook();
    // By default the device ends the frame itself, so the hook must not end it a second time.
    EXPECT_EQ(device.counts.endDynamicVBOFrame, 0);
    device.SetEndsDynamicVBOFrameOnMainThread(false);
    EndGfxFrameHook();
    EndGfxFrameHook();
    // Three hook calls have run by now, yet only the two made after the flag was turned off are
    // counted.
    EXPECT_EQ(device.counts.syncAsyncRenderJobs, 2);
    EXPECT_EQ(device.counts.endDynamicVBOFrame, 2);
    const uint32_t next = DynamicVBOFrameCounter();
    // The counter has already moved one past the frame number the device was last given.
    EXPECT_EQ(next, device.lastDynamicVBOFrame + 1);
    // The device is a local, so it is uninstalled before it goes out of scope. The hook call that
    // follows must cope with no device being installed.
    SetGfxDevice(nullptr);
    EndGfxFrameHook();
}

TEST_F(GfxDeviceSetup, AccessorsWithoutAClient)
{
    EXPECT_EQ(GetGfxDeviceUnchecked(), nullptr);
    // With no device and no client, the calling thread counts as the real device thread.
    EXPECT_TRUE(IsRealGfxDeviceThread());
    NullGfxDevice device;
    SetGfxDevice(&device);
    // With no client in between, the real-device accessors return the installed device.
    EXPECT_EQ(&GetRealGfxDevice(), &device);
    EXPECT_EQ(GetRealGfxDeviceUnchecked(), &device);
    DestroyGfxDevice(); // installed by the test: cleared, not freed
    EXPECT_FALSE(IsGfxDevicePresent());
}
} // namespace
