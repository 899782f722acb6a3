// The managed Display list and sizes over the shell's display manager: a
// screen that connects or disconnects rebuilds the list the scripts see and
// announces it at the next frame's platform events, and the sizes scripts
// read are the shell's surfaces (the recording Metal stands in for them).

#include <gtest/gtest.h>

#include <memory>

#include "Classes/ZazavAppController.h"
#include "Classes/Zazav/DisplayManager.h"
#include "Classes/Zazav/MetalHelper.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Player/ScriptingPlatformServices.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/iOSPlatform/DisplaySurfaceHooks.h"
#include "Runtime/iOSPlatform/PlatformEvents.h"
#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"
#include "Runtime/iOSPlatform/ShellEntryPoints.h"
#include "engine-api/Display.h"
#include "engine-api/EngineApi.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/HostScreens.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using ZazavEngine::Display;

// File-scope because a bare function pointer cannot carry a fixture; it outlives a test, so SetUp
// zeroes it.
int g_Updates = 0;
void CountUpdate()
{
    ++g_Updates;
}

int SelectedMetal()
{
    return apiMetal;
}

// Brings up the script runtime, then a shell with one Metal display, then the managed Display
// class, and takes them down in TearDown. A test acts on the host's screens and reads the result
// through the managed objects.
class DisplayBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        RegisterScriptingEngineClasses();
        FinishTestObjectWorld();
        ClearManagerContext();
        engine_api::AddEngineApiImageRegistrar();
        const char* argv[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
        manager = NewTestObject<MonoManager>();
        manager->m_AssemblyNames = {CoreString("ZazavEngine.dll")};
        manager->AfterLoad(0);
        image = script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
        ASSERT_NE(image, nullptr);

        ShellEntryPoints entries;
        entries.selectedRenderingAPI = &SelectedMetal;
        InstallShellEntryPoints(entries);
        ResetHostScreens();
        // 375 x 667 points at scale 2 make the 750 x 1334 pixels that the size test reads from the
        // main display.
        HostScreen::mainScreen()->bounds = CGSize{375, 667};
        HostScreen::mainScreen()->scale = 2.0;
        ZazavRenderingView::InitializeForAPI(apiMetal);
        InitRenderingMetal();
        DisplayManager::Initialize();
        DisplayManager::Instance().mainDisplay()->createWithWindow(std::make_shared<UIWindow>(),
                                                                   ZazavView::initFromMainScreen());
        InstallShellDisplayHooks();
        RemovePlatformEventsHook();

        // The static constructor must have run before the test stores its delegate, or a later
        // first use of the class would run it in the middle of a test. It also leaves the
        // one-entry list that the first test starts from.
        script::ClassInit(script::ClassFromName(image, "ZazavEngine", "Display"));
        g_Updates = 0;
        // Wraps the plain C++ function in a managed EventAction, so the announcement reaches
        // CountUpdate through the same static field a script would use. CountUpdate takes no
        // arguments, and the delegate class has to agree with that.
        Display::onDisplaysUpdated = script::DelegateFromFunctionPointer(
            script::ClassFromName(image, "ZazavEngine.Events", "EventAction"),
            reinterpret_cast<const void*>(&CountUpdate));
        ASSERT_NE(Display::onDisplaysUpdated, nullptr);
    }
    void TearDown() override
    {
        // The static field is cleared while the runtime still runs; after CleanupScriptingRuntime
        // there would be no class data to write to.
        Display::onDisplaysUpdated = nullptr;
        RemovePlatformEventsHook();
        InstallScriptingPlatformServices({});
        InstallDisplaySurfaceHooks(DisplayShellCallbacks());
        GetPlayerFrameServices().setBackBufferActive = nullptr;
        DisplayManager::Destroy();
        InstallShellEntryPoints(ShellEntryPoints());
        ResetIOSScreenState();
        ResetHostScreens();
        DestroyAllTestObjects();
        manager = nullptr;
        CleanupScriptingRuntime();
        EndTestObjectWorld();
    }

    // Wraps the static field afresh on each call, so a test sees the array that is current after a
    // rebuild and not one it fetched earlier.
    static script::ArrayOf<Display*> Displays() { return script::ArrayOf<Display*>(Display::displays); }

    MonoManager* manager = nullptr;
    script::Image* image = nullptr;
};

TEST_F(DisplayBindings, ConnectAndDisconnectRebuildTheListAndAnnounceItNextFrame)
{
    // The shell already has its main display here, but no screen has changed yet, so the list is
    // still the one from the class's own setup, with a null native handle.
    ASSERT_EQ(Displays().Length(), 1);
    EXPECT_EQ(Displays()[0]->nativeDisplay, nullptr) << "the static constructor's display";

    // The rebuild covers the whole list and not just the new screen: entry 0 now gets the main
    // screen's handle as well, and s_MainDisplay has to be that same new entry.
    std::shared_ptr<HostScreen> external = ConnectHostScreen(1280, 720, 1.0);
    ASSERT_EQ(Displays().Length(), 2);
    EXPECT_EQ(Displays()[0]->nativeDisplay, HostScreen::mainScreen().get());
    EXPECT_EQ(Displays()[1]->nativeDisplay, external.get());
    EXPECT_EQ(Display::s_MainDisplay, Displays()[0]);
    EXPECT_EQ(g_Updates, 0) << "announced by the player loop, not the notification";
    // Two dispatches with one expected call: the first delivers the pending announcement and uses
    // it up, so the second finds nothing. The disconnection below then takes the count from 1 to
    // 2.
    DispatchPlatformEvents();
    DispatchPlatformEvents();
    EXPECT_EQ(g_Updates, 1);

    DisconnectHostScreen(external);
    ASSERT_EQ(Displays().Length(), 1);
    EXPECT_EQ(Displays()[0]->nativeDisplay, HostScreen::mainScreen().get());
    DispatchPlatformEvents();
    EXPECT_EQ(g_Updates, 2);
}

TEST_F(DisplayBindings, SizesAreTheShellSurfacesSystemAndRenderingSizes)
{
    std::shared_ptr<HostScreen> external = ConnectHostScreen(1280, 720, 1.0);
    ASSERT_EQ(Displays().Length(), 2);
    Display* main = Displays()[0];
    Display* second = Displays()[1];
    // The main surface is measured in pixels, 375 x 2 = 750 and 667 x 2 = 1334, while the external
    // screen has scale 1 and keeps its 1280 x 720.
    EXPECT_EQ(main->get_systemWidth(), 750);
    EXPECT_EQ(main->get_systemHeight(), 1334);
    EXPECT_EQ(second->get_systemWidth(), 1280);
    EXPECT_EQ(second->get_renderingHeight(), 720);

    // A smaller rendering size leaves the system size alone.
    RenderingSurfaceParams params;
    params.renderWidth = 640;
    params.renderHeight = 360;
    // Goes through the shell's display object, not the managed one, so the new 640 x 360 can reach
    // the script getters only by their asking the shell again.
    DisplayManager::Instance().display(external)->recreateSurface(params);
    EXPECT_EQ(second->get_renderingWidth(), 640);
    EXPECT_EQ(second->get_renderingHeight(), 360);
    EXPECT_EQ(second->get_systemWidth(), 1280);
    EXPECT_EQ(second->get_systemHeight(), 720);

    // Gone from the shell: the stale handle answers 0 x 0.
    DisconnectHostScreen(external);
    // The test still holds the managed object that the rebuilt list has dropped. One system getter
    // and one rendering getter are asked, since both kinds have to cope with a screen the shell no
    // longer knows.
    EXPECT_EQ(second->get_systemWidth(), 0);
    EXPECT_EQ(second->get_renderingHeight(), 0);
}
} // namespace
