// The plug-in interface registry and the graphics interface plug-ins find in
// it: first registration wins, the device-event callback limit, order kept
// across unregistering, the renderer of the last initialised device.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Player/PluginGraphicsEvents.h"
#include "Runtime/Utilities/PluginInterfaceRegistry.h"
#include "Runtime/iOSPlatform/PluginGraphicsInterface.h"
#include "tests/support/LogCapture.h"

namespace
{
// Callbacks are plain function pointers that carry no data of their own, so they record their
// calls in this shared list. It has to be cleared before a send whose calls are to be counted.
std::vector<int> g_Calls;

// Each N makes a separate function, and its entry tells both who was called and with what:
// callback 2 with event 0 adds 20, callback 64 adds 640.
template <int N>
void Record(int eventType)
{
    g_Calls.push_back(N * 10 + eventType);
}

typedef void (*Callback)(int);

// Expands the sequence into one pointer per number, so the index in the vector equals the N that
// Record writes. The pointers must differ, because callbacks are unregistered by pointer.
template <int... N>
std::vector<Callback> Callbacks(std::integer_sequence<int, N...>)
{
    return {&Record<N>...};
}
} // namespace

TEST(PluginInterfaceRegistry, FirstRegistrationStaysAndUnknownAnswersNull)
{
    IPluginInterfaceRegistry* r = GetPluginInterfaceRegistry();
    // The unknown b shares its first half with a and its second half with c, so a lookup that
    // compared only one half would wrongly find something for it.
    const PluginInterfaceGUID a{1, 2}, b{1, 3}, c{0, 3};
    int first = 0, second = 0, third = 0;
    r->AddInterface(a, &first);
    r->AddInterface(a, &second);
    r->AddInterface(c, &third);
    EXPECT_EQ(r->FindInterface(a), &first);
    EXPECT_EQ(r->FindInterface(c), &third);
    EXPECT_EQ(r->FindInterface(b), nullptr);
}

TEST(PluginInterfaceRegistry, CleanupEmptiesAndTheNextStartupRebuilds)
{
    const PluginInterfaceGUID g{77, 78};
    int table = 0;
    GetPluginInterfaceRegistry()->AddInterface(g, &table);
    CleanupPluginInterfaceRegistry();
    // The registry can still be asked after the cleanup and simply finds nothing. It is
    // initialised again before the same identifier is added a second time.
    EXPECT_EQ(GetPluginInterfaceRegistry()->FindInterface(g), nullptr);
    InitializePluginInterfaceRegistry();
    GetPluginInterfaceRegistry()->AddInterface(g, &table);
    EXPECT_EQ(GetPluginInterfaceRegistry()->FindInterface(g), &table);
}

TEST(PluginGraphicsInterface, FoundUnderItsIdentifierAndReportsTheRenderer)
{
    RegisterPluginGraphicsInterface();
    void* found = GetPluginInterfaceRegistry()->FindInterface({8987507674268415300ULL, 10113629638601308945ULL});
    // The registry hands back an untyped pointer. It must be the interface object's own address,
    // since the cast below relies on that.
    ASSERT_EQ(found, &GetPluginGraphicsInterface());
    const IPluginGraphicsInterface& gfx = *static_cast<IPluginGraphicsInterface*>(found);

    SendGraphicsDeviceEvent(nullptr, 11, kGfxDeviceEventInitialize);
    EXPECT_EQ(gfx.GetRenderer(), 11);
    SendGraphicsDeviceEvent(nullptr, 11, kGfxDeviceEventShutdown);
    EXPECT_EQ(gfx.GetRenderer(), 11) << "a shutdown keeps the last device's renderer";
}

TEST(PluginGraphicsInterface, SixtyFourCallbacksFitAndOrderSurvivesUnregistering)
{
    RegisterPluginGraphicsInterface();
    const IPluginGraphicsInterface& gfx = GetPluginGraphicsInterface();
    const std::vector<Callback> cb = Callbacks(std::make_integer_sequence<int, 65>());
    CallbackArrayT<int>& array = GetGraphicsDeviceEventCallbacks();
    const int before = int(array.GetCount());
    // The array is shared by the whole process, and the limit of 64 can only be counted out from
    // an empty one.
    ASSERT_EQ(before, 0) << "another test left callbacks registered";

    // Has to exist before the registrations, so that the count of 0 after 64 of them and of 1
    // after the 65th covers them all.
    LogCapture log;
    for (int i = 0; i < 64; i++)
        gfx.RegisterDeviceEventCallback(cb[i]);
    EXPECT_EQ(log.Count("Callback registration failed. Increase kMaxCallback."), 0u);
    gfx.RegisterDeviceEventCallback(cb[64]);
    EXPECT_EQ(log.Count("Callback registration failed. Increase kMaxCallback."), 1u);

    gfx.UnregisterDeviceEventCallback(cb[64]); // never registered: nothing changes
    EXPECT_EQ(array.GetCount(), 64u);
    // Removing entry 1 leaves 63, so callback 64 now fits at index 63. Callback 2 moves to index 1
    // (entry 20) and callback 63 to index 62 (entry 630); the initialize event adds 0 to each.
    gfx.UnregisterDeviceEventCallback(cb[1]);
    gfx.RegisterDeviceEventCallback(cb[64]);
    g_Calls.clear();
    SendGraphicsDeviceEvent(nullptr, 8, kGfxDeviceEventInitialize);
    ASSERT_EQ(g_Calls.size(), 64u);
    EXPECT_EQ(g_Calls[0], 0);
    EXPECT_EQ(g_Calls[1], 20) << "the entries after the removed one moved down in order";
    EXPECT_EQ(g_Calls[62], 630);
    EXPECT_EQ(g_Calls[63], 640) << "the new one comes last";

    // Goes through all 65, including callback 1, which is already gone and changes nothing. The
    // array ends up empty, which the check at the start of this test also needs from others.
    for (int i = 0; i < 65; i++)
        gfx.UnregisterDeviceEventCallback(cb[i]);
    EXPECT_EQ(array.GetCount(), 0u);
}
