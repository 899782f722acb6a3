// The start-up's audio on the running engine: the manager's root object
// with its behaviour, eight pooled players and the music voice on real
// AudioSources, the volume and pan a player writes read back from the
// engine, frames stepped by the player loop, and a reset that destroys the
// pool's objects.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine-api/Application.h"
#include "engine-api/Camera.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "engine-api/Resources.h"
#include "game/image/GameImage.h"
#include "game/sample/SampleGame.h"
#include "game/services/audio/AudioImage.h"
#include "game/services/audio/Analytics.h"
#include "game/services/audio/AudioManager.h"
#include "engine-api/PlayerPrefs.h"
#include "game/services/audio/CameraMusicCue.h"
#include "game/services/audio/MusicCue.h"
#include "platform/ios/HostApplication.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/player/ChildProcess.h"
#include "tools/sample-data/SampleData.h"

using namespace zz::game;

namespace
{

std::string Utf8(script::String* s)
{
    char* c = s ? script::StringToCString(s) : nullptr;
    std::string out = c ? c : "";
    std::free(c);
    return out;
}

// Live game objects of a name.
int ObjectsNamed(const std::string& name)
{
    int n = 0;
    auto all = ZazavEngine::Resources::FindObjectsOfTypeAll<ZazavEngine::GameObject>();
    for (int32_t i = 0; i < all.Length(); ++i)
        n += ZazavEngine::Object::op_Implicit(all[i]) && Utf8(all[i]->get_name()) == name ? 1 : 0;
    return n;
}

class EngineAudio : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(std::system(("mkdir -p '" + m_Sandbox.File("Zazav.app") + "'").c_str()), 0);
        // The action set puts a class of the game's image among the data's scripts.
        SampleDataOptions options;
        options.actionSet = true;
        ChildResult written = WriteSampleInChild(m_Sandbox.File("Zazav.app/Data"), options);
        ASSERT_EQ(written.status, 0) << written.output;
    }
    ScratchFolder m_Sandbox{"zz-engine-audio"};
};

} // namespace

TEST_F(EngineAudio, StartUpPoolAndVoicesOnTheEngine)
{
    ChildResult r = RunInChild(
        [&]
        {
            engine_api::AddEngineApiImageRegistrar();
            AddSampleGameImageRegistrar();
            AddGameImageRegistrar();
            BootShellInChild(m_Sandbox.Path(), 2);
            CHILD_CHECK(ZazavEngine::Application::get_isPlaying());
            // Opening the game's image registers the audio classes and their engine backend.
            CHILD_CHECK(script::ClassFromName(script::AssemblyOpen(script::DomainGet(), kGameImageFileName), "",
                                              "AudioCamera") != nullptr);

            StartGameAudio();
            AudioManager* m = AudioManager::get_Instance();
            CHILD_CHECK(m != nullptr);
            CHILD_CHECK(m->FreePlayers().size() == size_t(AudioManager::kPoolSize));
            CHILD_CHECK(ObjectsNamed(AudioManager::kRootName) == 1);
            CHILD_CHECK(ObjectsNamed(MusicPlayer::kObjectName) == 1);
            // After the log-in: the day's open is recorded once (ads stay off).
            ZazavEngine::PlayerPrefs::DeleteKey(script::StringNew(AttributionTracker::kDailyOpenPrefKey));
            AfterLogInServices();
            CHILD_CHECK(ZazavEngine::PlayerPrefs::HasKey(script::StringNew(AttributionTracker::kDailyOpenPrefKey)));

            // A pooled player's levels reach its engine source.
            SoundPlayer* p = m->FreePlayers().front();
            CHILD_CHECK(p->Voice().SourceAlive());
            p->SetVolumeScale(0.5f);
            p->SetVolume(0.8f);
            CHILD_CHECK(std::abs(p->GetSourceVolume() - 0.4f) < 1e-5f);
            p->SetPan(1.5f);
            CHILD_CHECK(std::abs(p->GetPan() - 1.0f) < 1e-5f);
            CHILD_CHECK(std::abs(p->GetSourceVolume() - 0.3f) < 1e-5f);
            p->SetPitch(1.25f);
            CHILD_CHECK(std::abs(p->GetPitch() - 1.25f) < 1e-5f);
            // No clip: the start only activates.
            CHILD_CHECK(p->Play(false, false, false) == 0);
            CHILD_CHECK(m->PlaySound("nothing") == 0);

            // The root's behaviour steps the manager in the player loop.
            m->SetMusicLevel(0.0f);
            m->FadeMusicTo(1.0f, 0.05f);
            // The game clock follows the frames' real time, which a fast
            // machine makes short: tick until it has passed (bounded).
            for (int i = 0; i < 3000 && m->GetMusicLevel() != 1.0f; ++i)
                Ticks(1);
            CHILD_CHECK(m->GetMusicLevel() == 1.0f);

            // A scene's cue component: it starts with the component and switches the track.
            {
                ZazavEngine::GameObject* go = ZazavEngine::GameObject::New(script::StringNew("Stage"));
                auto* c = static_cast<ZazavEngine::Component*>(go->AddComponent(
                    script::ClassGetSystemType(script::ClassFromName(
                        script::AssemblyOpen(script::DomainGet(), kGameImageFileName), "", "MusicCue"))));
                MusicCue* cue = MusicCueOf(c);
                CHILD_CHECK(cue != nullptr && cue->objectName == "Stage");
                CHILD_CHECK(MusicCueOf(nullptr) == nullptr);
                cue->trackName = "town";
                cue->duckSeconds = 0.1f;
                for (int i = 0; i < 3000 && !cue->handled; ++i)
                    Ticks(1);
                CHILD_CHECK(cue->handled);
                CHILD_CHECK(m->GetMusicPlayer().CurrentTrack() == "town");
            }

            // The camera manager's cue player is the MusicCue on its object:
            // a scene-sound record and the configure step both reach it.
            {
                script::Image* image = script::AssemblyOpen(script::DomainGet(), kGameImageFileName);
                SceneCameraManager* manager = SceneCameraManager::get_Instance();
                ZazavEngine::GameObject* go = manager != nullptr
                                                  ? manager->get_gameObject()
                                                  : ZazavEngine::GameObject::New(script::StringNew("CameraManager"));
                auto* c = static_cast<ZazavEngine::Component*>(
                    go->AddComponent(script::ClassGetSystemType(script::ClassFromName(image, "", "MusicCue"))));
                if (manager == nullptr)
                    manager = static_cast<SceneCameraManager*>(static_cast<ZazavEngine::Component*>(go->AddComponent(
                        script::ClassGetSystemType(script::ClassFromName(image, "", "SceneCameraManager")))));
                else
                    manager->SetCuePlayer(SoundCuePlayer::FindOn(go));
                CHILD_CHECK(SceneCameraManager::get_Instance() == manager);
                MusicCue* cue = MusicCueOf(c);
                CHILD_CHECK(cue != nullptr);
                Ticks(1);
                cue->holdSeconds = 3.0f;
                cue->reserved = 7;
                manager->PlayCue(SoundCue{0.5f, 0.2f, 0, 1.0f, "arena"});
                CHILD_CHECK(cue->restoreSeconds == 0.5f && cue->duckSeconds == 0.2f && cue->duckLevel == 0.0f);
                CHILD_CHECK(cue->restoreLevel == 1.0f && cue->trackName == "arena");
                CHILD_CHECK(cue->holdSeconds == 0.0f && cue->reserved == 0);
                CHILD_CHECK(cue->IsRunning());
                for (int i = 0; i < 3000 && !cue->handled; ++i)
                    Ticks(1);
                CHILD_CHECK(m->GetMusicPlayer().CurrentTrack() == "arena");

                PlayCameraMusicCue(MusicCueSettings::Transition());
                CHILD_CHECK(cue->trackName == MusicCueSettings::kTransitionTrack && cue->duckSeconds == 2.0f);
                CHILD_CHECK(cue->IsRunning());
                // Without the component the cue player reaches nothing.
                ZazavEngine::Object::DestroyImmediate(c, false);
                manager->PlayCue(SoundCue{0.5f, 0.2f, 0, 1.0f, "other"});
                CHILD_CHECK(SoundCuePlayer::FindOn(go) == nullptr);
            }

            // A camera's AudioCamera registers it while enabled.
            {
                ZazavEngine::GameObject* go = ZazavEngine::GameObject::New(script::StringNew("Eye"));
                go->AddComponent(engine_api::TypeOfArgument<ZazavEngine::Camera>());
                auto* ac = static_cast<ZazavEngine::Behaviour*>(go->AddComponent(
                    script::ClassGetSystemType(script::ClassFromName(
                        script::AssemblyOpen(script::DomainGet(), kGameImageFileName), "", "AudioCamera"))));
                Ticks(1);
                CHILD_CHECK(AudioManager::cameras().size() == 1);
                CHILD_CHECK(AudioManager::FindCameraForLayer(0) != nullptr);
                ac->set_enabled(false);
                CHILD_CHECK(AudioManager::cameras().empty());
            }

            // A reset destroys the pool's objects; the next frames carry on.
            m->Reset();
            Ticks(2);
            CHILD_CHECK(m->FreePlayers().empty());
            m->PrefillPool();
            CHILD_CHECK(m->FreePlayers().size() == size_t(AudioManager::kPoolSize));
            Ticks(2);
            CHILD_CHECK(ObjectsNamed(MusicPlayer::kObjectName) == 1);
            UIApplication::sharedApplication().SendWillTerminate();
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
}
