// The audio source's spatial settings: rolloff by mode, the reverb send and
// low-pass conversions, doppler against the active listener, and a 3D source
// heard at its distance gain.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioNativeEffects.h"
#include "Runtime/Physics/PhysicsInterface.h"
#include "Runtime/Player/PluginGraphicsEvents.h"
#include "tests/support/LogCapture.h"
#include "Runtime/Player/ComponentRequirement.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Audio/AudioTestFixture.h"
#include "tests/support/objects/TestHierarchy.h"

namespace
{
// Base of all the fixtures below. It places sources and listeners in a scene, which the tests need
// because rolloff, doppler and filters depend on the game object and its transform.
class AudioSourceSpatialTest : public AudioClipFixture
{
protected:
    // These classes have to be registered before a test makes a game object with a transform or
    // attaches a filter through its persistentId.
    void RegisterExtraClasses() override
    {
        Transform::RegisterClass();
        RegisterAudioFilterClasses();
    }
    void TearDown() override
    {
        // The hierarchies made by OnObject go first, while what the base fixture set up is still
        // there for the components being destroyed.
        DestroyRootHierarchies();
        AudioClipFixture::TearDown();
    }
    // Puts a new component on a game object of its own and enables it last, once its defaults,
    // owner and position are in place. The result belongs to the hierarchy that TearDown destroys,
    // so callers do not free it.
    template <class T> T* OnObject(const char* name, Vector3f position)
    {
        T* component = NewTestObject<T>();
        component->Reset();
        // Reset turns play-on-awake on, which would let a source start as soon as it is enabled;
        // the tests want to call Play themselves. The compile-time branch is needed because T may
        // also be AudioListener.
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
    // Reset supplies the two default rolloff keys that the custom cases evaluate; a merely
    // constructed source has an empty curve.
    source->Reset();
    struct Case
    {
        int mode;
        float rolloffScale, minDistance, maxDistance, distance, expected;
    };
    // Logarithmic is min / (min + scale * (distance - min)), so scale 2 at distance 4 gives 1 / (1
    // + 2 * 3) = 1/7. Linear is (max - distance) / (max - min), so 6 gives 4 / 8 = 0.5. Both hold
    // at 1 inside the minimum, and linear stays at 0 beyond the maximum. A custom curve with a
    // maximum of 0 answers 1 instead of dividing by it.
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
        // Set again for every case, because the scale belongs to the manager and would otherwise
        // carry over from the row that uses 2.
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
    // Above 1 the level rises by (mix - 1) * 10000 and stops at 1000. Below 1 it is 2000 *
    // log10(mix), so 0.5 gives -602, and zero, negative and NaN input all end at -10000. The 1.05
    // row repeats the float arithmetic because 1.05f lies slightly below 1.05 and truncates to
    // 499, not 500.
    const std::pair<float, int> room[] = {{1.1f, 1000}, {3.f, 1000}, {1.05f, int((1.05f - 1.f) * 10000.f)}, {1.f, 0},
                                          {0.5f, -602}, {0.f, -10000}, {-1.f, -10000}, {nan, -10000}};
    for (auto [mix, level] : room)
        EXPECT_EQ(AudioSource::ReverbRoomLevel(mix), level) << mix;
    EXPECT_EQ(AudioSource::LowPassCutoff(1.f), 22000.f);
    // The cutoff is linear between 10 and 22000: 0.5 * 21990 + 10 = 11005. Input outside 0 to 1 is
    // limited first.
    EXPECT_EQ(AudioSource::LowPassCutoff(0.5f), 11005.f);
    EXPECT_EQ(AudioSource::LowPassCutoff(-0.5f), 10.f);
    EXPECT_EQ(AudioSource::LowPassCutoff(4.f), 22000.f);
}

// The arguments are a position, a velocity and a factor. Moving at 34 towards a still listener,
// with 340 as the speed of sound, gives 374 / 340 = 1.1.
TEST_F(AudioSourceSpatialTest, ASourceApproachingAStillListenerIsPitchedUp)
{
    AudioSource* source = OnObject<AudioSource>("Source", {0, 0, 10});
    EXPECT_EQ(source->DopplerPitch({0, 0, 10}, {0, 0, -34}, 1.f), 1.f) << "no listener, no doppler";
    OnObject<AudioListener>("Ear", {0, 0, 0});
    EXPECT_FLOAT_EQ(source->DopplerPitch({0, 0, 10}, {0, 0, -34}, 1.f), (340.f + 34.f) / 340.f);
    // The last argument blends between no shift and the full one: half of 1 plus half of 1.1 is
    // 1.05, and 0 leaves the pitch at 1.
    EXPECT_FLOAT_EQ(source->DopplerPitch({0, 0, 10}, {0, 0, -34}, 0.5f), 0.5f + 0.5f * 1.1f);
    EXPECT_EQ(source->DopplerPitch({0, 0, 10}, {0, 0, -34}, 0.f), 1.f);
    // The source's own doppler level switches the effect off too, even with a factor of 1.
    source->m_DopplerLevel = 0.f;
    EXPECT_EQ(source->DopplerPitch({0, 0, 10}, {0, 0, -34}, 1.f), 1.f);
}

TEST_F(AudioSourceSpatialTest, A3DSourceFourUnitsAheadIsHeardAtAQuarter)
{
    std::vector<int16_t> pcm(9600);
    // 29 and 50000 share no factor, so no value repeats within the 9600 samples. The cast to int
    // comes before the subtraction because size_t would wrap below zero.
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(int(i * 29 % 50000) - 25000);
    AudioClip* clip = NewClip(WriteWav("far.wav", pcm, 1, 48000));
    clip->AfterLoad(0);
    OnObject<AudioListener>("Ear", {0, 0, 0});
    AudioSource* source = OnObject<AudioSource>("Source", {0, 0, 4});
    source->SetAudioClip(clip);
    // Reset left the source 2D, where distance would not change the level.
    source->m_PanLevelCustomCurve.keys[0].value = 1.f; // fully 3D
    source->Play();
    Frame();
    // Throws away whatever was captured up to now, so the next capture holds just the frames mixed
    // below.
    zzaudio::TakeCapture(Kit());
    zzaudio::MixFrames(Kit(), 1024);
    std::vector<float> out = zzaudio::TakeCapture(Kit());
    ASSERT_GE(out.size(), 2048u);
    // The capture may begin a little into the clip when the kit mixed
    // before it (a slow build): every sample value of the clip is unique,
    // so the first frame says where.
    size_t start = 0;
    // Exact comparison works because scaling by 0.25 and by 1 / 32768 loses nothing in a float.
    // The bound keeps pcm[start + i] inside the clip for all 1024 frames checked later, and
    // reaching it means no match was found.
    while (start + 1024 < pcm.size() && out[0] != 0.25f * (pcm[start] / 32768.f))
        ++start;
    ASSERT_LT(start + 1024, pcm.size());
    for (size_t i = 0; i < 1024; ++i)
    {
        // The captured frames are interleaved stereo. A source straight ahead reaches both sides
        // equally, at 1 / 4 with the default minimum distance of 1.
        ASSERT_FLOAT_EQ(out[2 * i], 0.25f * (pcm[start + i] / 32768.f)) << i;
        ASSERT_FLOAT_EQ(out[2 * i + 1], 0.25f * (pcm[start + i] / 32768.f)) << i;
    }
}
// The source is already playing when the filters are attached, so the chain has to be rebuilt on
// attachment, without another Play.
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
    // Starts at the group's head and follows input 0 from unit to unit. The local is reset to null
    // each time, so the walk ends at the unit that has no input.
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
    // The filter added last is the head and therefore runs last: the sound passes the echo first
    // and then the low-pass, as the components are ordered.
    EXPECT_EQ(chain(), (std::vector<FMOD::DSP*>{lowPass->GetDSP(), echo->GetDSP()}));
    FMOD::ChannelGroup* parent = nullptr;
    // The dry group feeds the wet group, which is how the sound of the channel reaches the
    // filters.
    ASSERT_EQ(source->GetDryGroup()->getParentGroup(&parent), FMOD::OK);
    EXPECT_EQ(parent, source->GetWetGroup());
}

TEST_F(AudioSourceSpatialTest, TheKitRolloffAndTheLowPassFollowTheDistanceToTheListener)
{
    AudioClip* clip = NewClip(WriteTone("far5.wav", 9600));
    clip->AfterLoad(0);
    OnObject<AudioListener>("Ear", {0, 0, 0});
    AudioSource* source = OnObject<AudioSource>("Source", {0, 0, 5});
    auto* lowPass = static_cast<AudioLowPassFilter*>(CreateAndAttachComponent(
        *source->GetGameObjectPtr(), TypeOf<AudioLowPassFilter>()->persistentId, nullptr, nullptr, nullptr));
    ASSERT_NE(lowPass, nullptr);
    AnimationCurve& curve = lowPass->GetCustomCutoffCurve();
    curve.RemoveKeys(0, curve.GetKeyCount());
    curve.AddKey(Keyframe(0.f, 1.f, -1.f, -1.f));
    curve.AddKey(Keyframe(1.f, 0.f, -1.f, -1.f));
    // Keys were changed through the reference, so cached evaluation data must be dropped before
    // the source's update evaluates the curve.
    curve.InvalidateCaches();
    // The curve is read at distance / MaxDistance, which makes the listener's distance of 5 come
    // out as 0.5.
    source->SetMaxDistance(10.f);
    source->SetAudioClip(clip);
    source->Play();
    Frame();
    ASSERT_NE(source->GetMainChannel().Get(), nullptr);
    FMOD::Channel* kitChannel = source->GetMainChannel()->GetFMODChannel();
    ASSERT_NE(kitChannel, nullptr);
    EXPECT_FLOAT_EQ(AudioSource::RolloffCallback(kitChannel, 123.f), 0.2f); // MinDistance 1 at 5; the kit's distance unused
    // Without a channel there is no source to ask, and the callback answers full level.
    EXPECT_EQ(AudioSource::RolloffCallback(nullptr, 5.f), 1.f);
    float cutoff = 0.f;
    ASSERT_EQ(lowPass->GetDSP()->getParameter(0, &cutoff, nullptr, 0), FMOD::OK);
    EXPECT_NEAR(cutoff, 0.5f * 21990.f + 10.f, 1.f); // curve value 0.5 at 5 / 10

    // Stopping takes the filters out of the graph; the next Play puts them back.
    source->Stop(true);
    FMOD::DSP* head = nullptr;
    source->GetWetGroup()->getDSPHead(&head);
    EXPECT_EQ(head, nullptr);
    source->Play();
    // Checked straight after Play with no Frame between, so Play itself has to reinsert the
    // filter.
    source->GetWetGroup()->getDSPHead(&head);
    EXPECT_EQ(head, lowPass->GetDSP());
}

// With a listener on the same object, the low-pass belongs to the listener's chain. Playing,
// stopping or disabling the source must neither move it nor switch it off.
TEST_F(AudioSourceSpatialTest, FiltersOfAnObjectThatAlsoListensStayOnTheListenersChain)
{
    AudioClip* clip = NewClip(WriteTone("camera.wav", 4800));
    clip->AfterLoad(0);
    AudioListener* ear = OnObject<AudioListener>("Camera", {0, 0, 0});
    GameObject* go = ear->GetGameObjectPtr();
    auto* lowPass = static_cast<AudioFilter*>(
        CreateAndAttachComponent(*go, TypeOf<AudioLowPassFilter>()->persistentId, nullptr, nullptr, nullptr));
    ASSERT_NE(lowPass, nullptr);
    // OnObject would create a separate game object, so its steps are repeated here by hand to add
    // the source to the listener's object, again enabling it last.
    AudioSource* source = NewTestObject<AudioSource>();
    source->Reset();
    source->SetPlayOnAwake(false);
    go->AddComponentInternal(source);
    source->UpdateEnabledState(true);
    source->SetAudioClip(clip);
    // Both conditions matter: a filter that stays in place but is inactive would fail the test
    // just as one that was moved.
    auto onListenerChain = [&] {
        FMOD::DSP* head = nullptr;
        m_Manager->GetChannelGroup_FX_IgnoreVolume()->getDSPHead(&head);
        bool active = false;
        lowPass->GetDSP()->getActive(&active);
        return head == lowPass->GetDSP() && active;
    };
    ASSERT_TRUE(onListenerChain());
    source->Play();
    Frame();
    EXPECT_TRUE(onListenerChain());
    // A stopped source counts as fully virtual: its own filters would go off,
    // which here would silence the whole mix.
    source->Stop(true);
    Frame();
    EXPECT_TRUE(onListenerChain());
    source->UpdateEnabledState(false);
    EXPECT_TRUE(onListenerChain());
}

TEST_F(AudioSourceSpatialTest, WithoutAClipOnlyAScriptFilterCanBeTheSound)
{
    AudioSource* source = OnObject<AudioSource>("Humming", {0, 0, 0});
    {
        LogCapture log;
        source->Play();
        EXPECT_EQ(log.Entries().size(), 0u) << "no clip and no filter: silently nothing";
    }
    // A built-in filter processes sound but cannot stand in for a clip, so having one turns the
    // silent refusal into a warning.
    ASSERT_NE(CreateAndAttachComponent(*source->GetGameObjectPtr(), TypeOf<AudioLowPassFilter>()->persistentId, nullptr,
                                       nullptr, nullptr),
              nullptr);
    LogCapture log;
    source->Play();
    EXPECT_EQ(log.Count("Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource "
                        "(Humming)."),
              1u);
    EXPECT_TRUE(source->GetMainChannel().IsNull());
    EXPECT_FALSE(source->IsPlaying());
}

// A spatializer plug-in that passes blocks on and halves the source's rolloff.
int PassBlock(NativeEffectState*, float* in, float* out, unsigned length, int channels, int)
{
    // The length is in frames, so the byte count has to include the channels.
    std::memcpy(out, in, sizeof(float) * length * unsigned(channels));
    return 0;
}
// Receives the source's own rolloff and returns half of it, so a spatialized source four units
// away gets 0.25 * 0.5 = 0.125, a figure that plain rolloff would not produce.
int HalveAttenuation(NativeEffectState*, float, float attenuationIn, float* attenuationOut)
{
    *attenuationOut = attenuationIn * 0.5f;
    return 0;
}
// The callback is installed during creation, so spatializerData must already be set on the state
// when a plug-in's create function runs.
int SpatialCreate(NativeEffectState* state)
{
    state->spatializerData->distanceAttenuationCallback = &HalveAttenuation;
    return 0;
}
// A non-zero result reports failure, which lets the Broken plug-in be found by name and still
// yield no unit.
int RefuseCreate(NativeEffectState*)
{
    return 1;
}
// Value initialisation zeroes the rest of the definition. That leaves the callbacks not set here
// null and keeps the name terminated, as the copy stops one byte short of the array.
NativeEffectDefinition SpatializerDefinition(const char* name, NativeEffectCallback create)
{
    NativeEffectDefinition d{};
    d.structSize = kNativeEffectDefinitionSize;
    d.parameterStructSize = kNativeEffectParameterDefinitionSize;
    d.flags = kNativeEffectSpatializer;
    std::strncpy(d.name, name, sizeof d.name - 1);
    d.create = create;
    d.process = &PassBlock;
    return d;
}
NativeEffectDefinition g_Spatial = SpatializerDefinition("Spatial", &SpatialCreate);
NativeEffectDefinition g_Broken = SpatializerDefinition("Broken", &RefuseCreate);
void* g_SpatialPlugin[] = {&g_Spatial, &g_Broken};
// Hands out the static table and its length. The returned count must match the number of entries
// in g_SpatialPlugin, and the definitions stay alive because they are globals.
int SpatialPlugin(void*** out)
{
    *out = g_SpatialPlugin;
    return 2;
}

class AudioSourceSpatializerTest : public AudioSourceSpatialTest
{
protected:
    // The plug-in is linked before the base fixture starts, so that it is there by the time the
    // manager is set up with its name. Clearing the list first removes anything linked earlier.
    void SetUp() override
    {
        CleanupLinkedPlugins();
        LinkedPlugin plugin;
        plugin.getAudioEffectDefinitions = &SpatialPlugin;
        RegisterLinkedPlugin(plugin);
        AudioSourceSpatialTest::SetUp();
    }
    // Runs in the reverse order of SetUp: the sources using the plug-in are destroyed before it is
    // unlinked.
    void TearDown() override
    {
        AudioSourceSpatialTest::TearDown();
        CleanupLinkedPlugins();
    }
    void ConfigureManager(AudioManager& manager) override { manager.SetSpatializerPlugin("Spatial"); }
    static FMOD::DSP* Head(FMOD::ChannelGroup* group)
    {
        FMOD::DSP* head = nullptr;
        group->getDSPHead(&head);
        return head;
    }
    // Needs a source that is playing on a kit channel. The start value of -1 is no valid volume,
    // so a getter that writes nothing makes the comparison fail.
    static float ChannelVolume(AudioSource& source)
    {
        float volume = -1.f;
        source.GetMainChannel()->GetFMODChannel()->getVolume(&volume);
        return volume;
    }
    static float Audibility(AudioSource& source)
    {
        float factor = -1.f;
        source.GetDryGroup()->getAudibilityFactor(&factor);
        return factor;
    }
};

// The plug-in's gain must be applied exactly once. With the unit before the filters the channel
// volume carries it, and with the unit after them the dry group's audibility does; the test checks
// both places and then compares what is heard.
TEST_F(AudioSourceSpatializerTest, ASpatializedSourceRunsThePlugInAndCarriesItsGainWhereTheUnitSits)
{
    AudioClip* clip = NewClip(WriteTone("spatial.wav", 9600));
    clip->AfterLoad(0);
    AudioListener* ear = OnObject<AudioListener>("Ear", {0, 0, 0});
    AudioSource* source = OnObject<AudioSource>("Source", {0, 0, 4});
    source->SetAudioClip(clip);
    source->m_Loop = true;
    source->m_Pan2D = -0.5f;
    source->m_PanLevelCustomCurve.keys[0].value = 1.f;
    source->m_Spatialize = true;
    source->Play();
    Frame();
    Frame(); // the listener's position reaches the source's update
    FMOD::DSP* unit = source->GetSpatializerDSP();
    NativeSpatializerData* data = source->GetSpatializerData();
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Head(source->GetDryGroup()), unit) << "before the filters";
    EXPECT_EQ(data->spatialBlend, 1.f);
    EXPECT_EQ(data->stereoPan, -0.5f);
    EXPECT_EQ(data->spread, 0.f);
    // Element 14 is the z translation of a matrix stored by columns, so it shows the source's
    // position four units ahead.
    EXPECT_EQ(data->sourceMatrix[14], 4.f);
    EXPECT_EQ(std::memcmp(data->listenerMatrix, ear->GetWorldToLocalMatrix().m_Data, sizeof data->listenerMatrix), 0);
    // The plug-in's law: 0.25 at four units, halved; the volume carries it.
    EXPECT_FLOAT_EQ(source->GetDistanceAttenuation(), 0.125f);
    EXPECT_FLOAT_EQ(ChannelVolume(*source), 0.125f);
    EXPECT_EQ(Audibility(*source), 1.f);

    // The loudest sample a side over the tone's whole period (2000 frames).
    auto peaks = [&] {
        zzaudio::TakeCapture(Kit());
        zzaudio::MixFrames(Kit(), 2048);
        const std::vector<float> got = zzaudio::TakeCapture(Kit());
        std::pair<float, float> peak{0.f, 0.f};
        for (size_t i = 0; i + 1 < got.size(); i += 2)
            peak = {std::max(peak.first, std::fabs(got[i])), std::max(peak.second, std::fabs(got[i + 1]))};
        return peak;
    };
    const std::pair<float, float> before = peaks();
    // Guards the later comparison, which two silent captures would also pass.
    EXPECT_GT(before.first + before.second, 0.f);

    // After the effects the dry group's audibility carries it instead, and
    // the unit's input connection applies it: the level heard is the same.
    source->m_SpatializePostEffects = true;
    // The field was written directly, so ApplyFilters is called to place the unit anew. SetVolume,
    // with an unchanged volume, then has the gain shared out again before the checks, with no
    // Frame between.
    source->ApplyFilters();
    source->SetVolume(1.f);
    EXPECT_EQ(Head(source->GetWetGroup()), unit);
    EXPECT_EQ(Head(source->GetDryGroup()), nullptr);
    EXPECT_FLOAT_EQ(ChannelVolume(*source), 1.f);
    EXPECT_FLOAT_EQ(Audibility(*source), 0.125f);
    const std::pair<float, float> after = peaks();
    EXPECT_NEAR(after.first, before.first, 1e-6);
    EXPECT_NEAR(after.second, before.second, 1e-6);

    source->SetSpatialize(false);
    EXPECT_EQ(source->GetSpatializerDSP(), nullptr);
    EXPECT_EQ(source->GetSpatializerData(), nullptr);
    EXPECT_EQ(Head(source->GetWetGroup()), nullptr);
    Frame();
    EXPECT_FLOAT_EQ(ChannelVolume(*source), 0.25f) << "back to the source's own rolloff";
}

// Missing is a name no linked plug-in has, while Broken is found but refuses to be created. Each
// has its own warning, and in both cases the source must still play.
TEST_F(AudioSourceSpatializerTest, AMissingOrFailingPlugInLeavesTheSourceWithoutASpatializer)
{
    AudioClip* clip = NewClip(WriteTone("nospatial.wav", 4800));
    clip->AfterLoad(0);
    struct Case
    {
        const char* plugin;
        const char* warning;
    };
    const Case cases[] = {
        {"Missing", "An audio spatializer is specified in the audio project settings, but the associated plugin was not found"},
        {"Broken", "Please check that the project audio settings and make sure that the selected spatializer is compatible"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.plugin);
        // Replaces the working plug-in chosen by ConfigureManager, and has to happen before Play,
        // where the warning is expected.
        m_Manager->SetSpatializerPlugin(c.plugin);
        AudioSource* source = OnObject<AudioSource>("Source", {0, 0, 0});
        source->SetAudioClip(clip);
        source->m_Spatialize = true;
        LogCapture log;
        source->Play();
        EXPECT_TRUE(log.Contains(c.warning));
        EXPECT_EQ(source->GetSpatializerDSP(), nullptr);
        EXPECT_FALSE(source->GetMainChannel().IsNull()) << "it plays with the kit's own panning";
    }
}

class AudioSourceEffectActivityTest : public AudioSourceSpatialTest
{
protected:
    // With a single real voice, two playing sources compete and one has to run virtual.
    void ConfigureManager(AudioManager& manager) override { manager.SetRealVoiceCount(1); }
};

TEST_F(AudioSourceEffectActivityTest, FiltersOfASourceWhoseChannelsAllRunVirtualAreSwitchedOff)
{
    AudioClip* clip = NewClip(WriteTone("busy.wav", 48000));
    clip->AfterLoad(0);
    AudioSource* loud = OnObject<AudioSource>("Loud", {0, 0, 0});
    loud->SetAudioClip(clip);
    loud->m_Loop = true;
    // A lower number means a more important source, so 0 keeps the one real voice and the 200
    // below loses it.
    loud->m_Priority = 0;
    AudioSource* quiet = OnObject<AudioSource>("Quiet", {0, 0, 0});
    auto* echo = static_cast<AudioFilter*>(CreateAndAttachComponent(*quiet->GetGameObjectPtr(),
                                                                    TypeOf<AudioEchoFilter>()->persistentId, nullptr, nullptr,
                                                                    nullptr));
    ASSERT_NE(echo, nullptr);
    quiet->SetAudioClip(clip);
    quiet->m_Loop = true;
    quiet->m_Priority = 200;
    loud->Play();
    quiet->Play();
    // The order matters: the first Frame updates the sources, the mix makes the kit decide which
    // voice is real, and the second Frame brings that decision to the source.
    Frame();
    zzaudio::MixFrames(Kit(), 512);
    Frame(); // the kit's virtual-voice reports arrive
    auto active = [&] {
        bool a = false;
        echo->GetDSP()->getActive(&a);
        return a;
    };
    ASSERT_TRUE(quiet->IsFullyVirtual());
    EXPECT_FALSE(loud->IsFullyVirtual());
    EXPECT_FALSE(active());

    // With effect virtualization off, the echo comes back on although its source remains virtual.
    // ApplySettings has to do this on its own, as no Frame follows.
    m_Manager->SetVirtualizeEffects(false);
    m_Manager->ApplySettings();
    EXPECT_TRUE(active());
    m_Manager->SetVirtualizeEffects(true);
    m_Manager->ApplySettings();
    EXPECT_FALSE(active());
}

// The physics module as audio sees it: a body class found by its name and
// the interface that gives its velocity.
class StandInBody : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(StandInBody)
    DECLARE_OBJECT_SERIALIZE()
public:
    using Zazav::Component::Component;
    // The body stores nothing beyond the base component; it exists to be found on the game object.
    template <class TF> void Transfer(TF& t) { Zazav::Component::Transfer(t); }
};
IMPLEMENT_OBJECT_SERIALIZE(StandInBody)

class StandInPhysics : public IPhysics
{
public:
    Vector3f velocity{0, 0, 0};
    // Counts the velocity queries, which lets a test tell an update that skipped the body from one
    // that read an unchanged velocity.
    int asked = 0;
    Vector3f GetRigidbodyVelocity(Rigidbody&) override
    {
        ++asked;
        return velocity;
    }
    // From here on the overrides exist so that the class can be instantiated; they do nothing or
    // return empty values.
    void OverlapBox(const Vector3f&, const Vector3f&, const Quaternionf&, int32_t, int, OverlapCollector&) override {}
    bool GetColliderShapeData(Object*, ColliderShapeData&) override { return false; }
    void GetCollidersInChildren(GameObject&, bool, bool, dynamic_array<Collider*>&) override {}
    void SetRigidbodyState(Rigidbody&, const RigidbodyState&) override {}
    void GetRigidbodyState(Rigidbody&, RigidbodyState&) override {}
    Vector3f GetGravity() override { return Vector3f(0, 0, 0); }
    bool IsRigidbodyKinematic(Rigidbody&) override { return false; }
    void SetCapsuleHeight(CapsuleCollider&, float) override {}
    void* ConvertCollision(const Collision&) override { return nullptr; }
    int32_t GetInstanceID(Object*) override { return 0; }
    int32_t GetMeshColliderMeshID(MeshCollider&) override { return 0; }
    void* CookMesh(const Mesh&, bool, bool, const Matrix4x4f&, int, float) override { return nullptr; }
    void CookMeshToMemory(const Mesh&, bool, bool, bool, dynamic_array<uint8_t>&) override {}
    void* CreateMeshFromCookedData(bool, const uint8_t*, uint32_t) override { return nullptr; }
    void* CreateHeightField(const HeightFieldDesc&) override { return nullptr; }
    void ReleaseKitMesh(void*, bool) override {}
    void ReleaseHeightField(void*) override {}
    void FreeBlock(void*) override {}
};

class AudioSourceRigidbodyTest : public AudioSourceSpatialTest
{
protected:
    void RegisterExtraClasses() override
    {
        AudioSourceSpatialTest::RegisterExtraClasses();
        // The class is registered under the name Rigidbody, since audio looks the body up by that
        // name and not by its C++ type.
        RegisterObjectClass<StandInBody, Zazav::Component>("Rigidbody", "", 54, false);
    }
    void SetUp() override
    {
        AudioSourceSpatialTest::SetUp();
        m_Previous = GetIPhysics(); // the setter answers the new value
        SetIPhysics(&m_Physics);
    }
    void TearDown() override
    {
        // The global pointer refers to a member of this fixture, so it must be put back before the
        // fixture is gone.
        SetIPhysics(m_Previous);
        AudioSourceSpatialTest::TearDown();
    }
    StandInPhysics m_Physics;
    IPhysics* m_Previous = nullptr;
};

// The object stays where it is, so a velocity taken from its movement would be zero and the pitch
// 1. A pitch of 1.1 can therefore come only from the body.
TEST_F(AudioSourceRigidbodyTest, ASourceOnARigidBodyTakesTheBodysVelocityInFixedSteps)
{
    AudioClip* clip = NewClip(WriteTone("body.wav", 9600));
    clip->AfterLoad(0);
    OnObject<AudioListener>("Ear", {0, 0, 0});
    AudioSource* source = OnObject<AudioSource>("Source", {0, 0, 10});
    source->GetGameObjectPtr()->AddComponentInternal(NewTestObject<StandInBody>());
    source->SetAudioClip(clip);
    source->m_Loop = true;
    source->m_PanLevelCustomCurve.keys[0].value = 1.f;
    source->Play();
    Frame();
    m_Physics.velocity = Vector3f(0, 0, -34); // towards the listener, while the object stays put
    // Play and the first Frame may already have asked for the velocity, so the count starts again
    // here.
    m_Physics.asked = 0;
    const float before = source->GetMainChannel()->m_DopplerPitch;
    Frame();
    EXPECT_EQ(m_Physics.asked, 0) << "a body's source updates in fixed steps only";
    EXPECT_EQ(source->GetMainChannel()->m_DopplerPitch, before);
    m_Manager->FixedUpdate();
    EXPECT_GT(m_Physics.asked, 0);
    // The expected figure is (340 + 34) / 340, as in the doppler test above.
    EXPECT_FLOAT_EQ(source->GetMainChannel()->m_DopplerPitch, 1.1f);
}
} // namespace

namespace
{
// A failing kit call of the per-frame channel settings is logged with the
// source's own text for it, and the update goes on.
TEST_F(AudioSourceSpatialTest, FailingChannelSettingsAreLoggedByTheSource)
{
    AudioClip* clip = NewClip(WriteTone("failing.wav", 4800));
    clip->AfterLoad(0);
    OnObject<AudioListener>("Ear", {0, 0, 0});
    AudioSource* source = OnObject<AudioSource>("Source", {0, 0, 2});
    source->SetAudioClip(clip);
    source->m_Loop = true;
    source->Play();
    Frame();
    // Each row pairs the kit function made to fail with the expression the source logs for it. The
    // texts are matched literally, so rewording such a call in the source means changing its row
    // here.
    const struct
    {
        const char* call;
        const char* text;
    } cases[] = {
        {"Channel::set3DPanLevel", "channel->set3DPanLevel(spatialBlendLevel)"},
        {"Channel::set3DSpread", "channel->set3DSpread(spread * 360.0f)"},
        {"Channel::setPan", "channel->setPan(stereoPan)"},
        {"Channel::setReverbProperties", "channel->setReverbProperties(&props)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call);
        LogCapture log;
        // The failure has to be set up before Update, which makes the call. Each turn has its own
        // capture, so a message from an earlier row cannot satisfy a later one.
        zzaudio::InjectResult(c.call, FMOD::ERR_INVALID_PARAM);
        source->Update();
        EXPECT_TRUE(log.Contains(std::string("Error executing ") + c.text));
    }
    // With nothing injected, one more update must log no error, which shows that neither the
    // source nor the kit stays in a failed state.
    LogCapture log;
    source->Update();
    EXPECT_EQ(log.Count("Error executing"), 0u);
}
} // namespace
