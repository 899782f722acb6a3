/*
 * Checks how graphics device events and render events reach plugins, both callbacks registered at
 * run time and plugins linked in through a table. Every fake callback appends a line to one shared
 * list, so a single comparison covers the receivers, their arguments and their order. A null
 * device that counts its before and after calls shows that render events are bracketed. The
 * fixture resets the list, the plugin table, the callbacks and the current device around each
 * test.
 */
#include "Runtime/Player/PluginGraphicsEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

namespace
{
std::vector<std::string> g_Calls;
NullGfxDevice* g_Device = nullptr;

void PlainCallback(int eventType) { g_Calls.push_back("plain " + std::to_string(eventType)); }
void UserDataCallback(const void* userData, int eventType)
{
    g_Calls.push_back(std::string(static_cast<const char*>(userData)) + " " + std::to_string(eventType));
}

// The device pointer is logged only as present or absent, because its address would differ between
// runs.
void LinkedDeviceEvent(void* device, int type, int event)
{
    g_Calls.push_back("linked " + std::to_string(type) + " " + std::to_string(event) + (device ? " obj" : " none"));
}
void LinkedRender(int id)
{
    // The device brackets the call.
    g_Calls.push_back("render " + std::to_string(id) + " inside=" +
                      std::to_string(g_Device->counts.beforePluginRender - g_Device->counts.afterPluginRender));
}
// Returns a count without any definitions, enough to tell this plugin's answer from the 0 of a
// plugin that has none.
int LinkedEffects(void*** out)
{
    *out = nullptr;
    return 3;
}

struct PluginEvents : ::testing::Test
{
    PluginEvents()
    {
        g_Calls.clear();
        InitializeLinkedPlugins();
    }
    // All of this state is global and the devices are locals of the tests, so neither a callback
    // nor a device pointer may carry over into the next test. The user data callback is removed
    // with the same "second" it was registered with.
    ~PluginEvents() override
    {
        CleanupLinkedPlugins();
        GetGraphicsDeviceEventCallbacks().Unregister(&PlainCallback);
        GetGraphicsDeviceEventCallbacks().Unregister(&UserDataCallback, "second");
        SetGfxDevice(nullptr);
        g_Device = nullptr;
    }
};
} // namespace

TEST_F(PluginEvents, DeviceEventsReachCallbacksInOrderAndKeepTheType)
{
    // A registration fills either the plain callback or the one with user data, and the two kinds
    // share one order of calls.
    GetGraphicsDeviceEventCallbacks().Register(&PlainCallback, nullptr, nullptr);
    GetGraphicsDeviceEventCallbacks().Register(nullptr, &UserDataCallback, "second");

    // Only the address is used, as a non-null device pointer.
    int metal = 0;
    SendGraphicsDeviceEvent(&metal, 16, kGfxDeviceEventInitialize);
    EXPECT_EQ(GetPluginDeviceType(), 16);
    SendGraphicsDeviceEvent(nullptr, 8, kGfxDeviceEventShutdown);
    EXPECT_EQ(GetPluginDeviceType(), 16); // a shutdown keeps the last initialised type
    SendGraphicsDeviceEvent(nullptr, 11, kGfxDeviceEventInitialize);
    EXPECT_EQ(GetPluginDeviceType(), 11);

    // Three events times two callbacks give six lines. Initialize arrives as 0 and shutdown as 1,
    // and within each event the callbacks run in the order they were registered.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"plain 0", "second 0", "plain 1", "second 1", "plain 0",
                                                 "second 0"}));
}

TEST_F(PluginEvents, WithNoLinkedPluginsRenderEventsTouchNoDevice)
{
    NullGfxDevice device;
    SetGfxDevice(&device);
    EXPECT_EQ(GetLinkedPluginCount(), 0);
    // A device is set here, so the zero counts show that bracketing depends on having a plugin to
    // call.
    IssuePluginRenderEvent(5);
    EXPECT_EQ(device.counts.beforePluginRender, 0);
    EXPECT_EQ(device.counts.afterPluginRender, 0);
    void** defs = nullptr;
    EXPECT_EQ(GetLinkedPluginAudioEffects(0, &defs), 0);
}

TEST_F(PluginEvents, LinkedPluginsGetEventsInTableOrder)
{
    LinkedPlugin withAll;
    withAll.getAudioEffectDefinitions = &LinkedEffects;
    withAll.graphicsDeviceEvent = &LinkedDeviceEvent;
    withAll.renderEvent = &LinkedRender;
    RegisterLinkedPlugin(withAll);
    // A plugin without callbacks still takes a table index, which the effect queries at the end of
    // this test depend on.
    RegisterLinkedPlugin(LinkedPlugin()); // nothing to call
    RegisterLinkedPlugin(withAll);
    EXPECT_EQ(GetLinkedPluginCount(), 3);

    IssuePluginRenderEvent(1); // no device: nothing
    EXPECT_TRUE(g_Calls.empty());

    NullGfxDevice device;
    g_Device = &device;
    SetGfxDevice(&device);
    int metal = 0;
    SendGraphicsDeviceEvent(&metal, 16, kGfxDeviceEventInitialize);
    IssuePluginRenderEvent(7);
    // The two plugins with callbacks each log one device event and then one render event; the
    // empty one between them logs nothing. The render call is bracketed once per plugin, hence the
    // counts of 2 and not 1 or 3.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"linked 16 0 obj", "linked 16 0 obj", "render 7 inside=1",
                                                 "render 7 inside=1"}));
    EXPECT_EQ(device.counts.beforePluginRender, 2);
    EXPECT_EQ(device.counts.afterPluginRender, 2);

    void** defs = nullptr;
    // Index 0 has a callback and returns its 3. Index 1 is the empty plugin and index 3 is past
    // the end of the table, and both give 0.
    EXPECT_EQ(GetLinkedPluginAudioEffects(0, &defs), 3);
    EXPECT_EQ(GetLinkedPluginAudioEffects(1, &defs), 0);
    EXPECT_EQ(GetLinkedPluginAudioEffects(3, &defs), 0);
}
