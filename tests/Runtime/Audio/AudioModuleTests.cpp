// The audio module: IAudio's life, its hooks, and the operations that reach
// the manager only when it exists.

#include <gtest/gtest.h>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerPause.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Brings the module up over a fresh object world and checks what it does with and without a
// manager behind it. SetUp registers the classes, insists that no earlier test left a module
// installed, then initializes one and keeps its interface. No manager exists until a test calls
// MakeManager, which puts one into the manager slot where the module finds it. TearDown removes
// the module while the objects are still alive, then destroys the objects and the world.
class AudioModuleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        zzaudio::ResetSeams();
        BeginTestObjectWorld();
        GameManager::RegisterClass();
        Behaviour::RegisterClass();
        RegisterAudioClasses();
        FinishTestObjectWorld();
        ClearManagerContext();
        ASSERT_EQ(GetIAudio(), nullptr);
        InitializeAudioModule();
        m_Audio = GetIAudio();
        ASSERT_NE(m_Audio, nullptr);
    }
    void TearDown() override
    {
        CleanupAudioModule();
        DestroyAllTestObjects();
        ClearManagerContext();
        EndTestObjectWorld();
        zzaudio::ResetSeams();
    }
    AudioManager* MakeManager()
    {
        auto* m = NewTestObject<AudioManager>();
        m->Reset();
        // Set while the kit is not running yet; in these tests it is started later by
        // ApplyAudioSettings.
        m->SetDSPBufferSize(256);
        SetManagerInSlot(kManagerAudioManager, m);
        return m;
    }
    IAudio* m_Audio = nullptr;
};

TEST_F(AudioModuleTest, HooksAreInstalledAndCleared)
{
    // The numbers are positions in the player loop's hook table. The same three slots must be
    // empty again after clean-up.
    EXPECT_EQ(PlayerLoopHooks[34], &AudioFixedUpdateHook);
    EXPECT_EQ(PlayerLoopHooks[66], &AudioUpdateHook);
    EXPECT_EQ(PlayerLoopHooks[77], &AudioBeforePresentHook);
    EXPECT_NE(GetPlayerPauseServices().audioSetPaused, nullptr);
    CleanupAudioModule();
    EXPECT_EQ(GetIAudio(), nullptr);
    EXPECT_EQ(PlayerLoopHooks[34], nullptr);
    EXPECT_EQ(PlayerLoopHooks[66], nullptr);
    EXPECT_EQ(PlayerLoopHooks[77], nullptr);
    EXPECT_EQ(GetPlayerPauseServices().audioSetPaused, nullptr);
    // Hooks and the shutdown pass are safe without the module.
    AudioUpdateHook();
    AudioBeforePresentHook();
    RunAudioShutdownPass();
    // Leaves TearDown a module to clean up. m_Audio still holds the earlier pointer, so ask
    // GetIAudio again before using the interface past this point.
    InitializeAudioModule();
}

TEST_F(AudioModuleTest, WithoutAManagerQueriesAnswerNothing)
{
    const uint8_t guid[16] = {1};
    EXPECT_EQ(m_Audio->GetNumOutputDrivers(), 0);
    EXPECT_FALSE(m_Audio->SetActiveOutputDriver(guid));
    // With no manager, audio counts as disabled, not as merely unknown.
    EXPECT_TRUE(m_Audio->IsAudioDisabled());
    // The calls from here on return nothing to compare; the test passes if they come back without
    // a manager to act on.
    m_Audio->SetAuxiliaryDeviceGUID(guid);
    m_Audio->DestroyCustomFilter(nullptr);
    m_Audio->Update();
    m_Audio->FixedUpdate();
    // No graphics device: the before-present pass does nothing.
    AudioBeforePresentHook();
}

TEST_F(AudioModuleTest, SupportedFormatWords)
{
    struct Case
    {
        // A bare format word is expected, in upper or lower case. A file name such as "clip.ogg"
        // is not cut down to its extension and is rejected.
        const char* text;
        bool supported;
    };
    for (const Case& c : {Case{"ogg", true}, Case{"WAV", true}, Case{"It", true}, Case{"xm", true}, Case{"s3m", true},
                          Case{"MOD", true}, Case{"mp3", false}, Case{"mp2", false}, Case{"clip.ogg", false}, Case{"", false}})
        EXPECT_EQ(m_Audio->IsSupportedAudioFormat(c.text), c.supported) << c.text;
    EXPECT_FALSE(m_Audio->IsSupportedAudioFormat(nullptr));
}

TEST_F(AudioModuleTest, OperationsReachTheManagerAndTheKit)
{
    zzaudio::ScriptedDriver a{"Speakers", {}, FMOD::SPEAKERMODE_STEREO}, b{"Headset", {}, FMOD::SPEAKERMODE_STEREO};
    a.guid.bytes[0] = 1;
    b.guid.bytes[0] = 2;
    // Scripted before the kit starts, so it finds "Speakers" as driver 0 and "Headset" as driver
    // 1.
    zzaudio::SetScriptedDrivers({a, b});
    AudioManager* m = MakeManager();
    m_Audio->ApplyAudioSettings(0);
    ASSERT_NE(m->GetFMODSystem(), nullptr);
    EXPECT_FALSE(m_Audio->IsAudioDisabled());
    EXPECT_EQ(m_Audio->GetNumOutputDrivers(), 2);
    EXPECT_TRUE(m_Audio->SetActiveOutputDriver(a.guid.bytes)); // the current one: no event
    EXPECT_FALSE(m->IsConfigurationChangedPending());
    // A different driver, so the switch is made and a configuration change is left waiting to be
    // sent.
    EXPECT_TRUE(m_Audio->SetActiveOutputDriver(b.guid.bytes));
    EXPECT_TRUE(m->IsConfigurationChangedPending());
    EXPECT_TRUE(m->GetDeviceWasChanged());
    m->SendConfigurationChanged();
    int driver = -1;
    m->GetFMODSystem()->getDriver(&driver);
    EXPECT_EQ(driver, 1);
    const uint8_t unknown[16] = {9};
    EXPECT_FALSE(m_Audio->SetActiveOutputDriver(unknown));
    // Null is accepted as a choice of driver, unlike the unknown GUID above.
    EXPECT_TRUE(m_Audio->SetActiveOutputDriver(nullptr));

    // The frame hook updates the kit and marks the host clock running, with
    // bit 1 following the player's pause state; the player's pause change
    // reaches the manager.
    AudioHostClock().stateFlags.store(4u);
    SetPlayerPauseState(2);
    AudioUpdateHook();
    EXPECT_EQ(AudioHostClock().stateFlags.load(), 7u);
    SetPlayerPauseState(0);
    AudioUpdateHook();
    EXPECT_EQ(AudioHostClock().stateFlags.load(), 5u);
    // Called through the service table, as the player would do it, so the installed hook is tested
    // along with the manager.
    GetPlayerPauseServices().audioSetPaused(true);
    EXPECT_TRUE(m->GetApplicationPause());
    GetPlayerPauseServices().audioSetPaused(false);
    EXPECT_FALSE(m->GetApplicationPause());

    FMOD::DSP* dsp = nullptr;
    ASSERT_EQ(m->GetFMODSystem()->createDSPByType(FMOD::DSP_TYPE_MIXER, &dsp), FMOD::OK);
    m_Audio->SetDSPBypass(dsp, true);
    // Starts false, so a failed getBypass cannot pass for a bypassed unit.
    bool bypass = false;
    dsp->getBypass(&bypass);
    EXPECT_TRUE(bypass);

    m->SetDisableAudio(true);
    // The manager still exists here, so the answer now comes from its own setting.
    EXPECT_TRUE(m_Audio->IsAudioDisabled());
}
} // namespace
