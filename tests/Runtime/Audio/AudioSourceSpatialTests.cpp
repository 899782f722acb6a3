// The audio source's spatial settings: rolloff by mode, the reverb send and
// low-pass conversions, doppler against the active listener, and a 3D source
// heard at its distance gain.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Player/ComponentRequirement.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Audio/AudioTestFixture.h"
#include "tests/support/objects/TestHierarchy.h"

namespace
{
class AudioSourceSpatialTest : public AudioClipFixture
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
    template <class T> T* OnObject(const char* name, Vector3f position)
    {
        T* component = NewTestObject<T>();
        component->Reset();
        if constexpr (std::is_same_v<T, AudioSource>)
            component->SetPlayOnAwake(false);
        GameObject* go = MakeTestGameObject(name, nullptr, component);
        go->GetTransform()->SetPosition(position);
        component->UpdateEnabledState(true);
        return component;
    }
};

TEST_F(AudioSourceSpatialTest, RolloffFollowsItsMode)
{
    AudioSource* source = NewTestObject<AudioSource>();
    source->Reset();
    struct Case
    {
        int mode;
        float rolloffScale, minDistance, maxDistance, distance, expected;
    };
    const Case cases[] = {
        {kRolloffLogarithmic, 1.f, 1.f, 500.f, 4.f, 0.25f},
        {kRolloffLogarithmic, 2.f, 1.f, 500.f, 4.f, 1.f / 7.f},
        {kRolloffLogarithmic, 1.f, 1.f, 500.f, 0.5f, 1.f},
        {kRolloffLinear, 1.f, 2.f, 10.f, 10.f, 0.f},
        {kRolloffLinear, 1.f, 2.f, 10.f, 20.f, 0.f},
        {kRolloffLinear, 1.f, 2.f, 10.f, 1.f, 1.f},
        {kRolloffLinear, 1.f, 2.f, 10.f, 6.f, 0.5f},
        {kRolloffCustom, 1.f, 1.f, 0.f, 3.f, 1.f},
        {kRolloffCustom, 1.f, 1.f, 10.f, 5.f, 0.5f}, // default keys (0, 1), (1, 0)
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mode << " at " << c.distance << " scale " << c.rolloffScale);
        m_Manager->SetRolloffScale(c.rolloffScale);
        source->m_RolloffMode = c.mode;
        source->m_MinDistance = c.minDistance;
        source->m_MaxDistance = c.maxDistance;
        EXPECT_NEAR(source->CalculateRolloff(c.distance), c.expected, 1e-6f);
    }
}

TEST_F(AudioSourceSpatialTest, ReverbSendAndLowPassLevelsConvertToKitUnits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<float, int> room[] = {{1.1f, 1000}, {3.f, 1000}, {1.05f, int((1.05f - 1.f) * 10000.f)}, {1.f, 0},
                                          {0.5f, -602}, {0.f, -10000}, {-1.f, -10000}, {nan, -10000}};
    for (auto [mix, level] : room)
        EXPECT_EQ(AudioSource::ReverbRoomLevel(mix), level) << mix;
    EXPECT_EQ(AudioSource::LowPassCutoff(1.f), 22000.f);
    EXPECT_EQ(AudioSource::LowPassCutoff(0.5f), 11005.f);
    EXPECT_EQ(AudioSource::LowPassCutoff(-0.5f), 10.f);
    EXPECT_EQ(AudioSource::LowPassCutoff(4.f), 22000.f);
}

TEST_F(AudioSourceSpatialTest, ASourceApproachingAStillListenerIsPitchedUp)
{
    AudioSource* source = OnObject<AudioSource>("Source", {0, 0, 10});
    EXPECT_EQ(source->DopplerPitch({0, 0, 10}, {0, 0, -34}, 1.f), 1.f) << "no listener, no doppler";
    OnObject<AudioListener>("Ear", {0, 0, 0});
    EXPECT_FLOAT_EQ(source->DopplerPitch({0, 0, 10}, {0, 0, -34}, 1.f), (340.f + 34.f) / 340.f);
    EXPECT_FLOAT_EQ(source->DopplerPitch({0, 0, 10}, {0, 0, -34}, 0.5f), 0.5f + 0.5f * 1.1f);
    EXPECT_EQ(source->DopplerPitch({0, 0, 10}, {0, 0, -34}, 0.f), 1.f);
    source->m_DopplerLevel = 0.f;
    EXPECT_EQ(source->DopplerPitch({0, 0, 10}, {0, 0, -34}, 1.f), 1.f);
}

TEST_F(AudioSourceSpatialTest, A3DSourceFourUnitsAheadIsHeardAtAQuarter)
{
    std::vector<int16_t> pcm(9600);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(int(i * 29 % 50000) - 25000);
    AudioClip* clip = NewClip(WriteWav("far.wav", pcm, 1, 48000));
    clip->AfterLoad(0);
    OnObject<AudioListener>("Ear", {0, 0, 0});
    AudioSource* source = OnObject<AudioSource>("Source", {0, 0, 4});
    source->SetAudioClip(clip);
    source->m_PanLevelCustomCurve.keys[0].value = 1.f; // fully 3D
    source->Play();
    Frame();
    zzaudio::TakeCapture(Kit());
    zzaudio::MixFrames(Kit(), 1024);
    std::vector<float> out = zzaudio::TakeCapture(Kit());
    ASSERT_GE(out.size(), 2048u);
    // The capture may begin a little into the clip when the kit mixed
    // before it (a slow build): every sample value of the clip is unique,
    // so the first frame says where.
    size_t start = 0;
    while (start + 1024 < pcm.size() && out[0] != 0.25f * (pcm[start] / 32768.f))
        ++start;
    ASSERT_LT(start + 1024, pcm.size());
    for (size_t i = 0; i < 1024; ++i)
    {
        ASSERT_FLOAT_EQ(out[2 * i], 0.25f * (pcm[start + i] / 32768.f)) << i;
        ASSERT_FLOAT_EQ(out[2 * i + 1], 0.25f * (pcm[start + i] / 32768.f)) << i;
    }
}
TEST_F(AudioSourceSpatialTest, FiltersAddedWhilePlayingJoinTheWetChainInComponentOrder)
{
    AudioClip* clip = NewClip(WriteTone("chain.wav", 4800));
    clip->AfterLoad(0);
    AudioSource* source = OnObject<AudioSource>("Source", {0, 0, 0});
    source->SetAudioClip(clip);
    source->m_Loop = true;
    source->Play();
    Frame();
    ASSERT_NE(source->GetWetGroup(), nullptr);
    auto chain = [source]() {
        std::vector<FMOD::DSP*> units;
        FMOD::DSP* dsp = nullptr;
        source->GetWetGroup()->getDSPHead(&dsp);
        while (dsp != nullptr)
        {
            units.push_back(dsp);
            FMOD::DSP* before = nullptr;
            dsp->getInput(0, &before, nullptr);
            dsp = before;
        }
        return units; // head (last to run) first
    };
    EXPECT_TRUE(chain().empty());
    GameObject* go = source->GetGameObjectPtr();
    auto* echo = static_cast<AudioFilter*>(
        CreateAndAttachComponent(*go, TypeOf<AudioEchoFilter>()->persistentId, nullptr, nullptr, nullptr));
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(chain(), std::vector<FMOD::DSP*>{echo->GetDSP()});
    auto* lowPass = static_cast<AudioFilter*>(
        CreateAndAttachComponent(*go, TypeOf<AudioLowPassFilter>()->persistentId, nullptr, nullptr, nullptr));
    ASSERT_NE(lowPass, nullptr);
    EXPECT_EQ(chain(), (std::vector<FMOD::DSP*>{lowPass->GetDSP(), echo->GetDSP()}));
    FMOD::ChannelGroup* parent = nullptr;
    ASSERT_EQ(source->GetDryGroup()->getParentGroup(&parent), FMOD::OK);
    EXPECT_EQ(parent, source->GetWetGroup());
}
} // namespace
