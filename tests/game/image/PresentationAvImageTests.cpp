// The presentation services the game's image installs: hit cues and the
// animation player's sound events play by name through the audio manager
// and log their time; the installers they go through keep the first
// service and warn once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/combat/animation/AnimationPlayer.h"
#include "game/data/tables/DataTables.h"
#include "game/effects/VfxServices.h"
#include "game/image/PresentationAvImage.h"
#include "game/services/audio/AudioManager.h"
#include "game/simulation/presentation/HitVisuals.h"
#include "game/simulation/presentation/UnitVfx.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/AudioFakes.h"

namespace
{
using namespace zz::game;

// Checks the installers' refusal rule with numbered fakes, then the sounds that reach a recording
// audio environment after the image's start has run. The fixture empties every slot of kInstallers
// before and after each test, so none inherits a service. StartAudio brings up the audio manager
// with a bank of named clips and has to come before InstallPresentationAvAtStart, which leaves the
// defaults when there is no manager. What played is read from the environment's voices and lines,
// and refusals from the game log.
int Warnings(const char* text)
{
    int n = 0;
    for (const game_test::LogEntry& e : game_test::Log())
        n += e.type == 2 && e.text == text ? 1 : 0;
    return n;
}

// A service kind: its installer, what is installed (null: the default)
// and the warning of a refused second one.
struct InstallerCase
{
    const char* name;
    // The complete text, since Warnings compares for equality and not for a prefix.
    const char* warning;
    void (*install)(int which); // 0 none, 1 the first fake, 2 the second
    int (*current)();           // 0 the default, 1 or 2 the fake installed
};

template <class Base, class Fake = Base> struct Fakes
{
    static inline Fake first, second;
    static Base* Of(int which) { return which == 1 ? &first : which == 2 ? &second : nullptr; }
    // Compared as the base: the default is another class.
    static int Which(const Base* s) { return s == &first ? 1 : s == &second ? 2 : 0; }
};
struct NoCues final : ICuePlayer
{
};
struct NoSounds final : AnimationSoundSink
{
    void PlaySound(TextView, ZazavEngine::GameObject*, float, float) override {}
};
struct NoAssets final : VfxAssetCache
{
    VfxResourceEntryPtr LoadResource(const std::string&) override { return nullptr; }
    void ForgetResource(const VfxResourceEntryPtr&) override {}
    // The callback is dropped, so a caller waiting for the bundle would get no answer. That is
    // enough here, where the fake is only installed and compared by address.
    void LoadBundle(const std::string&, BundleLoaded) override {}
    void UnloadBundle(const VfxBundleRecordPtr&, bool) override {}
};
struct NoProjectiles final : IProjectileResources
{
    std::shared_ptr<const void> LoadResource(const Text&) override { return nullptr; }
    void PreloadEffect(const Text&) override {}
};

using Cues = Fakes<ICuePlayer, NoCues>;
using UnitEffects = Fakes<IUnitVfx>;
using Assets = Fakes<VfxAssetCache, NoAssets>;
using Sounds = Fakes<AnimationSoundSink, NoSounds>;
using Projectiles = Fakes<IProjectileResources, NoProjectiles>;

// The effect assets row passes null as the installer's second argument and checks the asset cache
// alone.
const InstallerCase kInstallers[] = {
    {"cues", ICuePlayer::kSecondInstallWarning, [](int w) { ICuePlayer::Install(Cues::Of(w)); },
     [] { return Cues::Which(&ICuePlayer::Get()); }},
    {"unit effects", IUnitVfx::kSecondInstallWarning, [](int w) { IUnitVfx::Install(UnitEffects::Of(w)); },
     [] { return UnitEffects::Which(&IUnitVfx::Get()); }},
    {"effect assets", VfxServices::kSecondInstallWarning, [](int w) { VfxServices::Install(Assets::Of(w), nullptr); },
     [] { return Assets::Which(&VfxServices::Assets()); }},
    {"animation sounds", AnimationPlayer::kSecondSinkWarning,
     [](int w) { AnimationPlayer::SetSoundSink(Sounds::Of(w)); },
     [] { return Sounds::Which(AnimationPlayer::soundSink); }},
    {"projectile resources", ResettableRowTable::kSecondResourcesWarning,
     [](int w) { ResettableRowTable::SetResources(Projectiles::Of(w)); },
     [] { return Projectiles::Which(ResettableRowTable::GetResources()); }},
};

class PresentationAvTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        // A service left from before would make a test's first install a refused second one, so
        // the slots are emptied first.
        for (const InstallerCase& c : kInstallers)
            c.install(0);
        SetAudioEnvironment(&audioEnv);
        // No manager exists until a test calls StartAudio; the test of a start without one relies
        // on this.
        AudioManager::ResetInstance();
        // Cleared last, so nothing logged during set-up enters a test's counts.
        game_test::Log().clear();
    }
    void TearDown() override
    {
        for (const InstallerCase& c : kInstallers)
            c.install(0);
        // The manager goes while its environment is still set. The environment pointer is then
        // cleared because audioEnv is a member and dies with the fixture.
        AudioManager::ResetInstance();
        SetAudioEnvironment(nullptr);
        GameTestWorld::TearDown();
    }
    void StartAudio(const std::vector<std::string>& clips)
    {
        AudioManager::Init();
        std::vector<AssetRef> bank;
        // Gives each clip its own number: two names get 1 and 2.
        int32_t hash = 1;
        for (const std::string& c : clips)
            bank.push_back(zz::game::test::ClipAsset(c, 1.0f, hash++));
        AudioManager::get_Instance()->LoadSoundBank("common", nullptr, true);
        // Answers the newest request, the bank load just made, whatever was requested before it.
        // The list must not be empty, or the unsigned index would wrap around.
        audioEnv.Complete(audioEnv.requests.size() - 1, std::move(bank));
    }
    std::vector<std::string> PlayedClips() const
    {
        // Lists only voices that have a clip and are still playing, in the environment's order, so
        // a stopped sound would be missing.
        std::vector<std::string> names;
        for (const auto& v : audioEnv.voices)
            if (v->clip != nullptr && v->playing)
                names.push_back(v->clip->Name());
        return names;
    }
    std::string Logged() const
    {
        std::string text;
        for (const std::string& line : audioEnv.lines)
            text += line + "\n";
        return text;
    }
    zz::game::test::RecordingAudioEnvironment audioEnv;
};

TEST_F(PresentationAvTest, ASecondServiceIsRefusedWithOneWarningAndNullPutsTheDefaultBack)
{
    for (const InstallerCase& c : kInstallers)
    {
        SCOPED_TRACE(c.name);
        game_test::Log().clear();
        EXPECT_EQ(c.current(), 0);
        c.install(1);
        c.install(1); // the same one again: nothing to refuse
        EXPECT_EQ(Warnings(c.warning), 0);
        // Refused twice, but only the first refusal is logged.
        c.install(2);
        c.install(2);
        EXPECT_EQ(c.current(), 1);
        EXPECT_EQ(Warnings(c.warning), 1);
        c.install(0);
        EXPECT_EQ(c.current(), 0);
        // Accepted this time because null emptied the slot, so the count stays at 1.
        c.install(2);
        EXPECT_EQ(c.current(), 2);
        EXPECT_EQ(Warnings(c.warning), 1);
        c.install(0);
    }
}

TEST_F(PresentationAvTest, WithoutAnAudioManagerTheStartLeavesTheDefaults)
{
    InstallPresentationAvAtStart();
    for (const InstallerCase& c : kInstallers)
        EXPECT_EQ(c.current(), 0) << c.name;
    // Which also gives 0 for a real sink that is not a fake, so the loop above would not notice
    // one. The null check does.
    EXPECT_EQ(AnimationPlayer::soundSink, nullptr);
}

TEST_F(PresentationAvTest, CuesAndAnimationSoundsPlayThroughTheAudioManagerAndLogTheirTime)
{
    StartAudio({"SampleHit", "SampleAbility"});
    InstallPresentationAvAtStart();
    // ASSERT, because the sink is dereferenced below.
    ASSERT_NE(AnimationPlayer::soundSink, nullptr);
    audioEnv.frame = 120;
    audioEnv.realtime = 4.25f;
    ICuePlayer::Get().PlayAt("SampleHit", nullptr);
    // Only the frame moves on; the time stays 4.25. The second line must therefore read 4.250 s
    // with frame 121, which shows the frame is read at each call.
    audioEnv.frame = 121;
    AnimationPlayer::soundSink->PlaySound(u"SampleAbility", nullptr, 0.5f, 1.0f);
    // A name the bank lacks is logged as asked for and plays nothing.
    ICuePlayer::Get().PlayAt("NoSuchCue", nullptr);
    // Two names for three calls: the unknown cue leaves a log line but no playing voice.
    EXPECT_EQ(PlayedClips(), (std::vector<std::string>{"SampleHit", "SampleAbility"}));
    const std::string log = Logged();
    EXPECT_NE(log.find("BattleAudio: cue SampleHit at 4.250 s (frame 120)"), std::string::npos) << log;
    EXPECT_NE(log.find("BattleAudio: sound SampleAbility at 4.250 s (frame 121)"), std::string::npos) << log;
    EXPECT_NE(log.find("BattleAudio: cue NoSuchCue"), std::string::npos) << log;
    // The start installs once: a second start refuses nothing, warns nothing.
    InstallPresentationAvAtStart();
    // The log was last cleared in SetUp, so this covers both starts and the calls between them.
    EXPECT_EQ(game_test::CountLog(2), 0) << log;
}
} // namespace
