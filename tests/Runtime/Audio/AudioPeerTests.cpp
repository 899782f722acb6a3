// Sources and the listener heard against peers: sox makes the tones (and
// the reference low-pass), the mix comes out of the kit's memory output,
// and numpy computes what it must hold with the kit's balance law (a pan p
// above 0 keeps the right side and scales the left by 1 - p).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <type_traits>
#include <vector>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/ComponentRequirement.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Audio/AudioTestFixture.h"
#include "tests/support/objects/TestHierarchy.h"

extern const char* const kAudioPeerPython;
extern const char* const kAudioPeerScript;

namespace
{
int RunShell(const std::string& command, std::string& output)
{
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr)
        return -1;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr)
        output += buffer;
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class AudioPeerTest : public AudioClipFixture
{
protected:
    void RegisterExtraClasses() override
    {
        Transform::RegisterClass();
        RegisterAudioFilterClasses();
    }
    void TearDown() override
    {
        DestroyRootHierarchies();
        AudioClipFixture::TearDown();
    }
    std::string Path(const std::string& name)
    {
        const std::string path = testing::TempDir() + "/zz_audio_peer_" + std::to_string(::getpid()) + "_" + name;
        m_Files.push_back(path);
        return path;
    }
    // 0.25 s of a 440 Hz tone at half scale from sox, starting at its peak
    // so the first mixed frame is not silent.
    std::string SoxTone()
    {
        const std::string path = Path("tone.wav");
        std::string out;
        EXPECT_EQ(RunShell("sox -n -r 48000 -c 1 -b 16 '" + path + "' synth 0.25 sine 440 0 25 vol 0.5", out), 0) << out;
        return path;
    }
    template <class T> T* OnObject(GameObject*& go, const char* name, Vector3f position)
    {
        T* component = NewTestObject<T>();
        component->Reset();
        if constexpr (std::is_same_v<T, AudioSource>)
            component->SetPlayOnAwake(false);
        go = MakeTestGameObject(name, nullptr, component);
        go->GetTransform()->SetPosition(position);
        component->UpdateEnabledState(true);
        return component;
    }
    // Plays `clip` on `source` and captures the whole of it (and a little
    // after) into a raw float file.
    std::string PlayAndCapture(AudioSource* source, AudioClip* clip)
    {
        source->SetAudioClip(clip);
        zzaudio::TakeCapture(Kit());
        source->Play();
        Frame();
        zzaudio::MixFrames(Kit(), 48000 / 4 + 4096);
        const std::vector<float> mix = zzaudio::TakeCapture(Kit());
        const std::string path = Path("mix.f32");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(mix.data()), std::streamsize(mix.size() * sizeof(float)));
        return path;
    }
    void ExpectPeerAgrees(const std::string& capture, const std::string& source, float left, float right,
                          const char* extra = "")
    {
        std::string out;
        EXPECT_EQ(RunShell(std::string("'") + kAudioPeerPython + "' '" + kAudioPeerScript + "' '" + capture + "' '" + source +
                          "' " + std::to_string(left) + " " + std::to_string(right) + " " + extra,
                      out),
                  0)
            << out;
    }
};

TEST_F(AudioPeerTest, A2DSourceAtHalfVolumePannedRightFollowsTheBalanceLaw)
{
    const std::string tone = SoxTone();
    AudioClip* clip = NewClip(tone);
    clip->AfterLoad(0);
    GameObject* go = nullptr;
    OnObject<AudioListener>(go, "Ear", {0, 0, 0});
    AudioSource* source = OnObject<AudioSource>(go, "Source", {3, 0, 9}); // 2D: where it stands is not heard
    source->SetVolume(0.5f);
    source->SetStereoPan(0.5f);
    ExpectPeerAgrees(PlayAndCapture(source, clip), tone, 0.25f, 0.5f);
}

TEST_F(AudioPeerTest, A3DSourceFourUnitsAheadIsAQuarterOnEachSide)
{
    const std::string tone = SoxTone();
    AudioClip* clip = NewClip(tone);
    clip->AfterLoad(0);
    GameObject* go = nullptr;
    OnObject<AudioListener>(go, "Ear", {0, 0, 0});
    AudioSource* source = OnObject<AudioSource>(go, "Source", {0, 0, 4});
    source->m_PanLevelCustomCurve.keys[0].value = 1.f; // fully 3D, logarithmic from MinDistance 1
    ExpectPeerAgrees(PlayAndCapture(source, clip), tone, 0.25f, 0.25f);
}

TEST_F(AudioPeerTest, AListenerLowPassAt1000HzMatchesSox)
{
    const std::string tone = SoxTone();
    const std::string reference = Path("lowpass.wav");
    std::string out;
    // The kit's resonance 1 is a Q of 1.
    ASSERT_EQ(RunShell("sox '" + tone + "' -e floating-point -b 32 '" + reference + "' lowpass -2 1000 1q", out), 0) << out;
    AudioClip* clip = NewClip(tone);
    clip->AfterLoad(0);
    GameObject* ear = nullptr;
    OnObject<AudioListener>(ear, "Ear", {0, 0, 0});
    // Added at run time: the listener takes its unit onto "FX_IgnoreVol" at
    // once; its next update sets the cutoff from the filter's curve.
    auto* lowPass = static_cast<AudioLowPassFilter*>(
        CreateAndAttachComponent(*ear, TypeOf<AudioLowPassFilter>()->persistentId, nullptr, nullptr, nullptr));
    ASSERT_NE(lowPass, nullptr);
    lowPass->GetCustomCutoffCurve().keys[0].value = (1000.f - 10.f) / 21990.f;
    lowPass->GetCustomCutoffCurve().InvalidateCaches();
    FMOD::DSP* head = nullptr;
    ASSERT_EQ(m_Manager->GetChannelGroup_FX_IgnoreVolume()->getDSPHead(&head), FMOD::OK);
    EXPECT_EQ(head, lowPass->GetDSP());
    GameObject* go = nullptr;
    AudioSource* source = OnObject<AudioSource>(go, "Source", {0, 0, 0});
    ExpectPeerAgrees(PlayAndCapture(source, clip), reference, 1.f, 1.f, "1e-5 --rings");
}
} // namespace
