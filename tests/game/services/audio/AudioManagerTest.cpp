/*
 * Tests the audio manager over a recording environment that stores bundle requests, voices and
 * scene nodes instead of playing sound. Banks are requested, completed by hand and then looked up
 * by clip name; a played sound takes a player from the pool and is reached through its play id
 * until it is stopped. Time moves only when a test advances the environment, which matters because
 * a name can start only once per frame. Most tests begin with a permanent bank holding "hit" and
 * "step", while the start-up test builds the manager itself.
 */
#include "game/network/encoding/KernelErrors.h"
#include "tests/game/services/audio/AudioTestSupport.h"

namespace zz::game::test
{
namespace
{

class AudioManagerTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        LoadBank("main", {ClipAsset("hit", 1.0f, 11), ClipAsset("step", 1.0f, 12)});
    }
};

TEST_F(AudioManagerTest, InitCopiesSettingsAndKeepsTheInstance)
{
    env.musicVolume = 0.3f;
    env.soundVolume = 0.6f;
    // The fixture has already called Init once. This second call must keep the same instance and
    // still read the changed volumes from the environment.
    AudioManager::Init();
    EXPECT_EQ(AudioManager::get_Instance(), m);
    EXPECT_FLOAT_EQ(m->GetMusicLevel(), 0.3f);
    EXPECT_FLOAT_EQ(m->GetSoundVolume(), 0.6f);
    ASSERT_GE(env.nodes.size(), 2u);
    EXPECT_EQ(env.nodes[0]->name, AudioManager::kRootName);
}

TEST_F(AudioManagerTest, EarlyExitsOfPlaySound)
{
    m->PrefillPool();
    m->SetSoundMuted(true);
    // A play id of 0 means that nothing was started. The pool still holds all eight players, so
    // the refused call took none.
    EXPECT_EQ(m->PlaySound("hit"), 0);
    EXPECT_EQ(m->FreePlayers().size(), 8u);
    m->SetSoundMuted(false);
    // Muted left the frame table alone: the name still plays this frame.
    EXPECT_NE(m->PlaySound("hit"), 0);
    // Same name in the same frame, so it is refused; "step" below is another name and plays.
    // Advancing the time starts a new frame and frees "hit" again.
    EXPECT_EQ(m->PlaySound("hit"), 0);
    EXPECT_EQ(m->PlaySound(""), 0);
    EXPECT_NE(m->PlaySound("step"), 0);
    env.Advance(0.03f);
    EXPECT_NE(m->PlaySound("hit"), 0);

    // An uncached name gives 0 and still blocks itself for the frame; the
    // clip appearing later in the frame changes nothing.
    EXPECT_EQ(m->PlaySound("late"), 0);
    LoadBank("extra", {ClipAsset("late", 1.0f, 13)});
    EXPECT_EQ(m->PlaySound("late"), 0);
    env.Advance(0.03f);
    EXPECT_NE(m->PlaySound("late"), 0);
}

TEST_F(AudioManagerTest, PoolFillsToEightAndGrowsOnDemand)
{
    // Empty pool: new players are made, and handed back after their stops.
    auto playStopped = [&](int n) {
        std::vector<int32_t> ids;
        // The time step between plays is needed because the same name is refused within one frame.
        // Nothing is stopped until all n have started, so n players are in use together.
        for (int i = 0; i < n; ++i, env.Advance(0.1f))
            ids.push_back(m->PlaySound("hit"));
        for (int32_t id : ids)
            EXPECT_TRUE(m->StopSound(id));
        // The first stop already gave the player back, so its old id finds nothing.
        EXPECT_FALSE(m->StopSound(ids[0]));
    };
    playStopped(3);
    ASSERT_EQ(m->FreePlayers().size(), 3u);
    const size_t before = env.voices.size();
    m->PrefillPool();
    EXPECT_EQ(m->FreePlayers().size(), 8u);
    // Three players were free and the target is eight, so exactly five voices are made.
    EXPECT_EQ(env.voices.size(), before + 5);

    playStopped(10);
    ASSERT_EQ(m->FreePlayers().size(), 10u);
    const size_t ten = env.voices.size();
    m->PrefillPool();
    // Prefilling only tops the pool up. Ten free players are more than eight, and the surplus is
    // kept.
    EXPECT_EQ(m->FreePlayers().size(), 10u);
    EXPECT_EQ(env.voices.size(), ten);
}

TEST_F(AudioManagerTest, SoundVolumeReachesPlayingSoundsAtOnce)
{
    const int32_t id = m->PlaySound("hit", nullptr, false, false, 0.5f);
    m->SetSoundVolume(0.5f);
    // The source volume is the play's own volume times the sound volume: 0.5 * 0.5 = 0.25. Below,
    // a new sound starts with the current 0.5, and a play volume of 0.2 gives 0.1.
    EXPECT_FLOAT_EQ(m->FindPlayer(id)->GetSourceVolume(), 0.25f);
    env.Advance(0.1f);
    const int32_t next = m->PlaySound("step");
    EXPECT_FLOAT_EQ(m->FindPlayer(next)->GetVolumeScale(), 0.5f);
    EXPECT_TRUE(m->SetPlayVolume(next, 0.2f));
    EXPECT_FLOAT_EQ(m->FindPlayer(next)->GetSourceVolume(), 0.1f);
}

TEST_F(AudioManagerTest, PlayIdOperationsFindOnlyActivePlayers)
{
    m->PrefillPool();
    // Idle players hold play id 0: 0 still finds none.
    EXPECT_EQ(m->FindPlayer(0), nullptr);
    // These operations share one signature, so a loop over member pointers can check that an
    // unknown id makes each return false.
    for (auto op : {&AudioManager::StopSound, &AudioManager::PauseSound, &AudioManager::ResumeSound,
                    &AudioManager::FadeOutSound})
        EXPECT_FALSE((m->*op)(1234));
    const int32_t id = m->PlaySound("hit");
    EXPECT_TRUE(m->PauseSound(id));
    EXPECT_FALSE(m->IsSoundPlaying(id));
    // Resuming all also wakes a sound that was paused on its own by id.
    m->ResumeAllSounds();
    EXPECT_TRUE(m->IsSoundPlaying(id));
    m->PauseAllSounds();
    EXPECT_TRUE(m->FindPlayer(id)->IsPaused());
}

TEST_F(AudioManagerTest, ResetDropsTemporaryBanksAndKeepsPermanentOnes)
{
    // This temporary bank brings a second "hit" next to the permanent one, to see which of them
    // survives the reset.
    LoadBank("stage", {ClipAsset("boom", 1.0f, 20), ClipAsset("hit", 1.0f, 21)}, false);
    ASSERT_TRUE(m->HasClip("boom"));
    m->PrefillPool();
    env.Advance(0.1f);
    const int32_t id = m->PlaySound("boom");
    // Fetched before the reset, because afterwards no active player is left to find by this id.
    FakeVoice* playing = static_cast<FakeVoice*>(&m->FindPlayer(id)->Voice());
    // The reset makes a new music object, so the loop below is limited to the voices that existed
    // before it.
    const size_t voicesBefore = env.voices.size();

    m->Reset();
    EXPECT_TRUE(m->ActivePlayers().empty());
    EXPECT_TRUE(m->FreePlayers().empty());
    EXPECT_FALSE(m->HasClip("boom"));
    // "hit" came first from the permanent bank: the temporary bank sharing
    // the name does not take it away.
    EXPECT_TRUE(m->HasClip("hit"));
    EXPECT_TRUE(m->HasClip("step"));
    EXPECT_TRUE(m->TemporaryBanks().empty());
    EXPECT_EQ(playing->stopCalls, 1);
    for (size_t i = 1; i < voicesBefore; ++i) // voice 0 is the first music voice
        EXPECT_EQ(env.voices[i]->destroyCount, 1) << i;
    // The outgoing music object is gone, a new one made.
    EXPECT_TRUE(env.nodes[1]->destroyed);
    EXPECT_FALSE(env.nodes.back()->destroyed);

    env.Advance(0.1f);
    EXPECT_NE(m->PlaySound("step"), 0);
}

// Uses no fixture, because the fixture's Init would already have made the instance that StartUp
// has to create. The environment is therefore set and cleared by hand.
TEST(AudioStartUp, LoadsThePermanentStartBankAndFillsThePool)
{
    RecordingAudioEnvironment env;
    SetAudioEnvironment(&env);
    AudioManager::ResetInstance();
    AudioManager::StartUp();
    AudioManager* m = AudioManager::get_Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(env.requests.empty()); // asked for on the first frame
    m->Update();
    // A second frame shows that the start bank is requested once and not on every update.
    m->Update();
    ASSERT_EQ(env.requests.size(), 1u);
    EXPECT_EQ(env.requests[0].name, AudioManager::BankBundleName(AudioManager::kStartBank));
    // The pool is full before the bank has arrived, so filling it does not wait for the clips.
    EXPECT_EQ(m->FreePlayers().size(), size_t(AudioManager::kPoolSize));
    env.Complete(0, {ClipAsset("click", 0.5f, 3)});
    EXPECT_EQ(m->PermanentBanks(), std::vector<std::string>{AudioManager::kStartBank});
    EXPECT_TRUE(m->HasClip("click"));
    AudioManager::ResetInstance();
    // The environment is a local variable, so the global pointer to it has to be cleared before
    // the test returns.
    SetAudioEnvironment(nullptr);
}

TEST_F(AudioManagerTest, SoundBankRequestsAndCallbacks)
{
    std::vector<std::string> called;
    auto cb = [&](const std::string& b) { called.push_back(b); };
    // Registered permanent bank: callback at once, nothing requested.
    const size_t requests = env.requests.size();
    m->LoadSoundBank("main", cb, true);
    EXPECT_EQ(called, std::vector<std::string>{"main"});
    EXPECT_EQ(env.requests.size(), requests);

    // An empty name is dropped: no request goes out and the callback is not run.
    m->LoadSoundBank("", cb, true);
    EXPECT_EQ(env.requests.size(), requests);

    // A failed load registers the name and calls back; later asks answer at once.
    m->LoadSoundBank("broken", cb, true);
    ASSERT_EQ(env.requests.back().name, AudioManager::BankBundleName("broken"));
    env.Complete(env.requests.size() - 1, {}, false);
    EXPECT_EQ(called.back(), "broken");
    m->LoadSoundBank("broken", cb, true);
    EXPECT_EQ(env.requests.size(), requests + 1);

    // A temporary bank is requested again; the second load adds nothing and
    // keeps its bundle loaded.
    m->LoadSoundBank("stage", cb, false);
    env.Complete(env.requests.size() - 1, {ClipAsset("boom", 1.0f, 20)});
    const size_t unloads = env.unloaded.size();
    m->LoadSoundBank("stage", cb, false);
    // One request for "broken" and two for "stage" make three. The repeated ask for "broken" added
    // none because the failed load had registered the name.
    EXPECT_EQ(env.requests.size(), requests + 3);
    env.Complete(env.requests.size() - 1, {ClipAsset("boom2", 1.0f, 22)});
    EXPECT_FALSE(m->HasClip("boom2"));
    EXPECT_EQ(env.unloaded.size(), unloads);
    // The five callbacks are "main" once, "broken" twice and "stage" twice.
    EXPECT_EQ(called.size(), 5u);
}

TEST_F(AudioManagerTest, NonClipAssetStopsTheBankAtThatAsset)
{
    m->LoadSoundBank("mixed", [](const std::string&) { FAIL() << "called back"; }, true);
    const size_t unloads = env.unloaded.size();
    std::vector<AssetRef> assets{ClipAsset("first", 1.0f, 30),
                                 std::make_shared<FakeAsset>(nullptr, "ZazavEngine.Texture2D"),
                                 ClipAsset("third", 1.0f, 31)};
    // The exception leaves through the completion call. Clips before the bad asset stay cached,
    // later ones are not reached, the bundle stays loaded and the bank's callback does not run.
    EXPECT_THROW(env.Complete(env.requests.size() - 1, assets), InvalidCastError);
    EXPECT_TRUE(m->HasClip("first"));
    EXPECT_FALSE(m->HasClip("third"));
    EXPECT_EQ(env.unloaded.size(), unloads);
}

TEST_F(AudioManagerTest, CameraLookupFollowsRegistrationOrder)
{
    // The masks hold one bit per layer: the first camera sees layers 0 and 5, the second only
    // layer 5. Both match layer 5, so the order of registration decides.
    auto first = std::make_shared<FakeCamera>((1 << 5) | 1);
    auto second = std::make_shared<FakeCamera>(1 << 5);
    AudioCamera a(first), b(second);
    a.OnEnable();
    b.OnEnable();
    EXPECT_FALSE(AudioManager::RegisterCamera(first));
    EXPECT_EQ(AudioManager::FindCameraForLayer(5), first);
    EXPECT_EQ(AudioManager::FindCameraForLayer(37), first); // layer & 31
    EXPECT_EQ(AudioManager::FindCameraForLayer(6), nullptr);
    a.OnDisable();
    EXPECT_EQ(AudioManager::FindCameraForLayer(5), second);
    // Disabling the component has already removed this camera, so a second removal reports false.
    EXPECT_FALSE(AudioManager::UnregisterCamera(first));
}

TEST_F(AudioManagerTest, StoppingMusicAddsNoPlayersAndDumpCountsPlayers)
{
    env.resources["music/theme"] = ClipAsset("theme", 30.0f, 40);
    m->PlayMusicNow("theme");
    ASSERT_TRUE(m->GetMusicPlayer().Player().IsPlaying());
    m->StopMusic(true);
    EXPECT_FALSE(m->GetMusicPlayer().Player().IsPlaying());
    // The music has its own player, and stopping it must not hand that player to the pool for
    // sounds.
    EXPECT_TRUE(m->FreePlayers().empty());

    m->PrefillPool();
    m->PlaySound("hit");
    std::string text = "x\n";
    m->DumpState(text, 2);
    // The dump is appended to the text already there, and a depth of 2 indents it by four spaces.
    // One sound is playing, and the 8 matches that one plus the seven players still free.
    EXPECT_EQ(text, std::string("x\n    ") + AudioManager::kDumpLabel + "1" + AudioManager::kDumpPoolLabel + "8" +
                        AudioManager::kLineEnd);
}

} // namespace
} // namespace zz::game::test
