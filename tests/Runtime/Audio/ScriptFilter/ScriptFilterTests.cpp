// Script filters: the block a behaviour's "OnAudioFilterRead" sees on the
// kit's mixer thread, what reaches the output (after an exception, a
// disabled owner, a refused attach, other channel counts), bypass, and the
// sample pool's arrays.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/ScriptSampleBufferPool.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptMethodCache.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/Transform/Transform.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/EngineApi.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/Runtime/Audio/AudioTestFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"

namespace filter_test
{
// What the scripts saw, written on the mixer thread, read after the block.
struct Seen
{
    // Atomics, because the callback stores these on the mixer thread while the test body runs on
    // another. A raised count tells a test that the other fields were written.
    std::atomic<int> calls{0};
    std::atomic<int> length{0};
    std::atomic<int> channels{0};
    std::atomic<bool> onMainThread{true};
    std::atomic<bool> attached{false};
    std::atomic<void*> array{nullptr};
    // The one value that travels the other way: the test sets it and FillFilter writes it into
    // every sample.
    std::atomic<float> fill{0.25f};
};
Seen g_Seen;

// Replaces the whole block with one constant, so a test can tell from the output alone whether the
// script ran.
class FillFilter : public ZazavEngine::MonoBehaviour
{
public:
    void OnAudioFilterRead(script::ArrayOf<float> data, int32_t channels)
    {
        g_Seen.calls.fetch_add(1);
        g_Seen.length.store(data.Length());
        g_Seen.channels.store(channels);
        g_Seen.onMainThread.store(CurrentThreadIsMainThread());
        g_Seen.attached.store(ScriptingThreadCurrent() != nullptr);
        // Kept only to compare identities between blocks; the tests never read through it.
        g_Seen.array.store(data.Get());
        const float v = g_Seen.fill.load();
        for (int32_t i = 0; i < data.Length(); ++i)
            data[i] = v;
    }
};
// Spoils the block before it fails. If the 9s reached the output, the comparison with the input
// tone would show it.
class ThrowingFilter : public ZazavEngine::MonoBehaviour
{
public:
    void OnAudioFilterRead(script::ArrayOf<float> data, int32_t)
    {
        g_Seen.calls.fetch_add(1);
        for (int32_t i = 0; i < data.Length(); ++i)
            data[i] = 9.f;
        script::RaiseInvalidOperation("filter failed");
    }
};

void RegisterImage(script::ImageBuilder& b)
{
    // The engine assembly is opened first because the classes below name its MonoBehaviour as
    // their parent.
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    using MB = ZazavEngine::MonoBehaviour;
    // The namespace and class names must match those Behaviour passes to MonoScript::Init, or the
    // script finds no class.
    b.Class<FillFilter>("AudioFilterTest", "FillFilter").Parent<MB>().Method("OnAudioFilterRead", &FillFilter::OnAudioFilterRead);
    b.Class<ThrowingFilter>("AudioFilterTest", "ThrowingFilter")
        .Parent<MB>()
        .Method("OnAudioFilterRead", &ThrowingFilter::OnAudioFilterRead);
}
} // namespace filter_test

namespace
{
using filter_test::g_Seen;

// Stands in for the runtime's thread attach and reports failure, so the callback has no runtime
// thread to run the script on.
ScriptingThreadPtr RefuseAttach(ScriptingDomainPtr)
{
    return nullptr;
}

// Adds a scripting runtime, a MonoManager and an AudioModule to the clip fixture. Tests either
// build a filter by hand with FilterWithTone, or call PublishModule and let the components make
// it. Block then mixes and returns one buffer.
class ScriptFilterTest : public AudioClipFixture
{
protected:
    void SetUp() override
    {
        // g_Seen outlives each test. Only the count and the fill are put back, so the remaining
        // fields hold the last callback's values until a new call is counted.
        g_Seen.calls = 0;
        g_Seen.fill = 0.25f;
        AudioClipFixture::SetUp();
        static std::once_flag once;
        // Registrars are process-wide while SetUp runs for each test, and twice in one of them, so
        // they are added only once.
        std::call_once(once, [] {
            engine_api::AddEngineApiImageRegistrar();
            script::AddImageRegistrar("AudioFilterTest.dll", &filter_test::RegisterImage);
        });
        const char* argv[] = {""};
        LogCapture quiet;
        ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
        m_Mono = NewTestObject<MonoManager>();
        // The engine assembly comes before the test assembly, whose classes derive from it. The
        // registrars must be in place before AfterLoad looks for these names.
        m_Mono->m_AssemblyNames = {CoreString("ZazavEngine.dll"), CoreString("AudioFilterTest.dll")};
        m_Mono->AfterLoad(0);
        InitializeScriptMethodCache();
        GetCommonScriptingClasses();
    }
    void TearDown() override
    {
        // Cleared here as well as in the test, so an assertion that leaves a test early cannot
        // carry the refusal into the next one.
        AudioCustomFilter::SetThreadAttachForTests(nullptr);
        // Covers the filters the tests made by hand. They go while the audio system and their
        // behaviours still exist.
        for (AudioCustomFilter* f : m_Filters)
            m_Module.DestroyCustomFilter(f);
        m_Filters.clear();
        m_Manager->CleanupOnDestroy(); // the pool's array belongs to this runtime
        {
            LogCapture quiet;
            DestroyRootHierarchies();
            for (AudioClip* clip : m_Clips)
                DestroySingleObject(clip);
            // Emptied so that a later pass over the list does not meet destroyed clips.
            m_Clips.clear();
            DestroyAllTestObjects();
        }
        // Behaviours free their filters through the interface, so it stays
        // published until they are gone.
        if (m_PublishedModule)
            SetIAudio(m_PreviousAudio);
        // The method cache refers to the runtime's classes, so it goes before the runtime, the
        // reverse of SetUp.
        CleanupScriptMethodCache();
        CleanupScriptingRuntime();
        AudioClipFixture::TearDown();
    }
    // The buffer of 1024 frames equals what Block mixes, which is why one Block means exactly one
    // script call.
    void ConfigureManager(AudioManager& manager) override
    {
        manager.SetDSPBufferSize(1024);
        manager.SetDefaultSpeakerMode(m_SpeakerMode);
        // The kit takes its layout from the driver, so a mode other than stereo also needs a
        // driver that reports it.
        if (m_SpeakerMode != FMOD::SPEAKERMODE_STEREO)
            zzaudio::SetScriptedDrivers({zzaudio::ScriptedDriver{"Default", FMOD::GUID{}, FMOD::SPEAKERMODE(m_SpeakerMode)}});
    }
    void RegisterExtraClasses() override
    {
        Transform::RegisterClass();
        RegisterScriptingEngineClasses();
        RegisterScriptComponentClasses();
    }
    // Needed by tests in which a behaviour, listener or source reaches audio through GetIAudio.
    // Call it before Behaviour, because loading an enabled behaviour already makes its filter
    // unit. TearDown puts the earlier interface back.
    void PublishModule()
    {
        m_PreviousAudio = GetIAudio();
        m_PublishedModule = true;
        SetIAudio(&m_Module);
    }
    IAudio* m_PreviousAudio = nullptr;
    bool m_PublishedModule = false;
    // Makes a behaviour of a registered test class on a game object of the same name. The enabled
    // state, the object and the script are all set before AfterLoad, which creates the managed
    // instance from them.
    MonoBehaviour* Behaviour(const char* className, bool enabled = true)
    {
        MonoScript* script = NewTestObject<MonoScript>();
        script->Init(CoreString(), className, "AudioFilterTest", "AudioFilterTest.dll", false);
        script->AfterLoad(0);
        GameObject* go = MakeTestGameObject(className);
        MonoBehaviour* b = NewTestObject<MonoBehaviour>();
        b->SetEnabled(enabled);
        go->AddComponentNoNotify(b);
        // The script is linked by instance ID, so it must already be a registered object when
        // AfterLoad resolves it.
        b->SetScript(script->GetInstanceID());
        {
            LogCapture quiet;
            b->AfterLoad(0);
        }
        EXPECT_NE(b->GetInstance(), nullptr);
        return b;
    }
    // The behaviour's filter on a group of its own with a tone playing into it.
    AudioCustomFilter* FilterWithTone(MonoBehaviour* behaviour, int channels = 2)
    {
        AudioCustomFilter* filter = m_Module.CreateCustomFilter(behaviour);
        // Recorded so that TearDown destroys the filter.
        m_Filters.push_back(filter);
        FMOD::DSP* dsp = m_Module.GetOrCreateCustomFilterDSP(filter);
        EXPECT_NE(dsp, nullptr);
        // Copies the owner's state by hand, as nothing else does it for a filter made this way.
        m_Module.SetDSPBypass(dsp, !behaviour->GetEnabled());
        FMOD::ChannelGroup* group = nullptr;
        EXPECT_EQ(Kit()->createChannelGroup("filter", &group), FMOD::OK);
        EXPECT_EQ(group->addDSP(dsp, nullptr), FMOD::OK);
        FMOD::Sound* sound = nullptr;
        // The count in the file name gives each filter of a test its own tone file. The tone
        // loops, so it does not run out between blocks.
        EXPECT_EQ(Kit()->createSound(WriteTone("tone" + std::to_string(m_Filters.size()) + ".wav", 48000, channels).c_str(),
                                     FMOD::SOFTWARE | FMOD::CREATESAMPLE | FMOD::LOOP_NORMAL, nullptr, &sound),
                  FMOD::OK);
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(Kit()->playSound(FMOD::CHANNEL_FREE, sound, false, &channel), FMOD::OK);
        EXPECT_EQ(channel->setChannelGroup(group), FMOD::OK);
        // Drops anything captured so far, so the next Block returns only its own samples.
        zzaudio::TakeCapture(Kit());
        return filter;
    }
    // Returns interleaved samples: 1024 frames give 2048 floats in stereo and 8192 with eight
    // channels.
    std::vector<float> Block()
    {
        zzaudio::MixFrames(Kit(), 1024);
        return zzaudio::TakeCapture(Kit());
    }
    // The stereo tone FilterWithTone plays, from a frame, for one block.
    static std::vector<float> ToneAt(size_t frame)
    {
        std::vector<float> v(2048);
        for (size_t k = 0; k < v.size(); ++k)
        {
            // Samples are interleaved, so frame 1024 starts at sample 2048. There 2048 * 37 % 2000
            // is 1776, which gives 776 / 32768. This has to stay in step with the pattern
            // WriteTone writes.
            const size_t i = frame * 2 + k;
            v[k] = float(int16_t((int(i * 37) % 2000) - 1000)) / 32768.f;
        }
        return v;
    }
    static bool All(const std::vector<float>& v, float x)
    {
        for (float f : v)
            if (f != x)
                return false;
        // An empty capture does not match, so a check that expects a constant fails when nothing
        // was mixed.
        return !v.empty();
    }

    AudioModule m_Module;
    MonoManager* m_Mono = nullptr;
    std::vector<AudioCustomFilter*> m_Filters;
    // Read by ConfigureManager during SetUp; a change takes effect only when the fixture is set up
    // again.
    int m_SpeakerMode = 2;
};

TEST_F(ScriptFilterTest, AStereoBlockReachesTheScriptOnTheMixerThreadAndBecomesTheOutput)
{
    MonoBehaviour* behaviour = Behaviour("FillFilter");
    FilterWithTone(behaviour);
    std::vector<float> out = Block();
    ASSERT_EQ(g_Seen.calls.load(), 1);
    // The length counts samples, not frames: 1024 frames times two channels.
    EXPECT_EQ(g_Seen.length.load(), 2048);
    EXPECT_EQ(g_Seen.channels.load(), 2);
    EXPECT_FALSE(g_Seen.onMainThread.load());
    EXPECT_TRUE(g_Seen.attached.load());
    EXPECT_EQ(out.size(), 2048u);
    EXPECT_TRUE(All(out, 0.25f));
}

// The kit fills the output with the input before the callback: after an
// exception, with the owner disabled or without a runtime thread the block
// passes unchanged (never stale or unwritten memory).
TEST_F(ScriptFilterTest, AThrowingScriptLogsOncePerBlockAndPassesTheInput)
{
    FilterWithTone(Behaviour("ThrowingFilter"));
    LogCapture log;
    // The script had already written 9s into its array, so equality with the tone shows that a
    // failed call's data is dropped.
    EXPECT_EQ(Block(), ToneAt(0));
    EXPECT_EQ(log.Count("InvalidOperationException: filter failed"), 1u);
    // The second block starts at frame 1024 and the script is called again: an exception does not
    // switch the filter off.
    EXPECT_EQ(Block(), ToneAt(1024));
    EXPECT_EQ(log.Count("InvalidOperationException: filter failed"), 2u);
    EXPECT_EQ(g_Seen.calls.load(), 2);
}

TEST_F(ScriptFilterTest, ADisabledOwnerOrARefusedAttachSkipsTheScript)
{
    MonoBehaviour* fill = Behaviour("FillFilter", false);
    AudioCustomFilter* filter = FilterWithTone(fill);
    bool bypass = false;
    ASSERT_EQ(filter->GetDSP()->getBypass(&bypass), FMOD::OK);
    EXPECT_TRUE(bypass);
    // Clears the flag on the kit's unit without telling the module. The callback now runs and has
    // to skip the script by itself.
    filter->GetDSP()->setBypass(false); // the kit runs it anyway
    EXPECT_EQ(Block(), ToneAt(0));
    EXPECT_EQ(g_Seen.calls.load(), 0);

    // The behaviour stays disabled for the whole test, yet the script runs at the end. What the
    // callback goes by is the state set through the module, not the kit's own flag.
    m_Module.SetDSPBypass(filter->GetDSP(), false);
    AudioCustomFilter::SetThreadAttachForTests(&RefuseAttach);
    // The tone has moved on by one block, as the input is consumed whether or not the script runs.
    EXPECT_EQ(Block(), ToneAt(1024));
    EXPECT_EQ(g_Seen.calls.load(), 0);
    AudioCustomFilter::SetThreadAttachForTests(nullptr);
    // A refused attach is not remembered; the next block tries again and succeeds.
    EXPECT_TRUE(All(Block(), 0.25f));
    EXPECT_EQ(g_Seen.calls.load(), 1);
}

TEST_F(ScriptFilterTest, BypassFollowsTheOwnerAndTheKitCloseKeepsIt)
{
    MonoBehaviour* behaviour = Behaviour("FillFilter");
    AudioCustomFilter* filter = FilterWithTone(behaviour);
    FMOD::DSP* dsp = filter->GetDSP();
    EXPECT_EQ(AudioCustomFilter::FromDSP(dsp), filter);
    m_Module.SetDSPBypass(dsp, true);
    // Bypassed, the block carries the tone instead of the script's constant.
    EXPECT_FALSE(All(Block(), 0.25f));
    EXPECT_EQ(g_Seen.calls.load(), 0);
    m_Module.SetDSPBypass(dsp, false);
    EXPECT_TRUE(All(Block(), 0.25f));

    m_Module.SetDSPBypass(dsp, true);
    // Closing the system drops the kit's unit but keeps the filter object. Initializing again
    // makes a new unit for it with the bypass it had, without the test asking for one.
    m_Manager->CloseSystem();
    EXPECT_EQ(filter->GetDSP(), nullptr);
    ASSERT_TRUE(m_Manager->InitializeSystem());
    ASSERT_NE(filter->GetDSP(), nullptr);
    bool bypass = false;
    ASSERT_EQ(filter->GetDSP()->getBypass(&bypass), FMOD::OK);
    EXPECT_TRUE(bypass);

    // With audio disabled no unit is made.
    m_Manager->SetDisableAudio(true);
    // A second filter for the same behaviour; it is created normally and only its unit is refused.
    AudioCustomFilter* none = m_Module.CreateCustomFilter(behaviour);
    m_Filters.push_back(none);
    EXPECT_EQ(m_Module.GetOrCreateCustomFilterDSP(none), nullptr);
    m_Manager->SetDisableAudio(false);
}

// The behaviour side: a listener on the object of a script that reads audio
// runs the behaviour's filter on the whole mix; enabling and disabling the
// behaviour bypasses it.
TEST_F(ScriptFilterTest, ABehaviourOnAListenerMakesItsFilterAndBypassesItWhenDisabled)
{
    PublishModule();
    MonoBehaviour* behaviour = Behaviour("FillFilter");
    GameObject* go = behaviour->GetGameObjectPtr();
    // Enabling made the unit; nothing runs it until a listener or source takes it.
    ASSERT_NE(behaviour->GetScriptFilterDSP(), nullptr);
    FMOD::DSP* first = nullptr;
    ASSERT_EQ(m_Manager->GetChannelGroup_FX_IgnoreVolume()->getDSPHead(&first), FMOD::OK);
    // The group has no unit yet, so the one found at its head later can only have come from the
    // listener.
    EXPECT_EQ(first, nullptr);
    AudioListener* listener = NewTestObject<AudioListener>();
    // The filter is looked up from the listener's own game object, so both components must share
    // it.
    go->AddComponentInternal(listener);
    listener->UpdateEnabledState(true);
    ASSERT_NE(behaviour->GetScriptFilter(), nullptr);
    FMOD::DSP* dsp = behaviour->GetScriptFilterDSP();
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(behaviour->GetScriptFilter()->m_OwningListener, listener);
    FMOD::DSP* head = nullptr;
    ASSERT_EQ(m_Manager->GetChannelGroup_FX_IgnoreVolume()->getDSPHead(&head), FMOD::OK);
    // The filter sits at the head of this group, where the mix passes through it.
    EXPECT_EQ(head, dsp);
    zzaudio::TakeCapture(Kit());
    EXPECT_TRUE(All(Block(), 0.25f)); // the script's block is the mix

    behaviour->SetEnabled(false);
    bool bypass = false;
    ASSERT_EQ(dsp->getBypass(&bypass), FMOD::OK);
    EXPECT_TRUE(bypass);
    // Reset so that the zero checked after the next block belongs to the bypassed block alone.
    g_Seen.calls = 0;
    // No sound is playing, so without the script there is nothing that could produce 0.25.
    EXPECT_FALSE(All(Block(), 0.25f));
    EXPECT_EQ(g_Seen.calls.load(), 0);
    behaviour->SetEnabled(true);
    ASSERT_EQ(dsp->getBypass(&bypass), FMOD::OK);
    EXPECT_FALSE(bypass);
    EXPECT_TRUE(All(Block(), 0.25f));
}

TEST_F(ScriptFilterTest, ASourceWithoutAClipPlaysItsScriptFilterAsTheSound)
{
    PublishModule();
    MonoBehaviour* behaviour = Behaviour("FillFilter");
    GameObject* go = behaviour->GetGameObjectPtr();
    AudioSource* source = NewTestObject<AudioSource>();
    source->Reset();
    // Switched off so that the explicit Play below is what starts the source.
    source->SetPlayOnAwake(false);
    go->AddComponentInternal(source);
    source->UpdateEnabledState(true);
    source->SetVolume(0.5f);
    source->Play();
    Frame();
    FMOD::DSP* dsp = behaviour->GetScriptFilterDSP();
    ASSERT_NE(dsp, nullptr);
    // The source and the filter point at each other while playing; Stop has to clear both ends, as
    // checked further down.
    EXPECT_EQ(source->GetPlayingDSP(), dsp);
    EXPECT_EQ(behaviour->GetScriptFilter()->m_PlayingSource, source);
    EXPECT_TRUE(source->IsPlaying());
    zzaudio::TakeCapture(Kit());
    EXPECT_TRUE(All(Block(), 0.125f)); // the script's 0.25 at the source's volume

    source->Stop(true);
    EXPECT_EQ(source->GetPlayingDSP(), nullptr);
    EXPECT_EQ(behaviour->GetScriptFilter()->m_PlayingSource, nullptr);
    Frame();
    EXPECT_TRUE(All(Block(), 0.f));
}

TEST_F(ScriptFilterTest, AScriptFilterTakenByAListenerIsNotPlayedBySourceOfTheSameObject)
{
    PublishModule();
    MonoBehaviour* behaviour = Behaviour("FillFilter");
    GameObject* go = behaviour->GetGameObjectPtr();
    AudioListener* listener = NewTestObject<AudioListener>();
    go->AddComponentInternal(listener);
    // The listener is enabled first and so owns the filter by the time the source asks for it.
    listener->UpdateEnabledState(true);
    AudioSource* source = NewTestObject<AudioSource>();
    source->Reset();
    source->SetPlayOnAwake(false);
    go->AddComponentInternal(source);
    source->UpdateEnabledState(true);
    LogCapture log;
    source->Play();
    EXPECT_TRUE(log.Contains("GameObject has both an AudioSource and an AudioListener attached."));
    EXPECT_TRUE(source->GetMainChannel().IsNull());
    EXPECT_EQ(source->GetPlayingDSP(), nullptr);
    // The refused play leaves the listener's ownership as it was.
    EXPECT_EQ(behaviour->GetScriptFilter()->m_OwningListener, listener);
}

// The pool holds buffer length x the larger channel count; that length is
// served by the same object every time, any other by a fresh one.
TEST_F(ScriptFilterTest, PoolArraysByLength)
{
    // A kit of its own, so the buffer size and channel counts do not depend on the fixture's.
    FMOD::System* kit = nullptr;
    ASSERT_EQ(FMOD::System_Create(&kit), FMOD::OK);
    ASSERT_EQ(kit->setOutput(FMOD::OUTPUTTYPE_NOSOUND), FMOD::OK);
    ASSERT_EQ(kit->setDSPBufferSize(1024, 4), FMOD::OK);
    // Two output channels and six input channels: the larger one counts, giving 1024 * 6 = 6144
    // samples.
    ASSERT_EQ(kit->setSoftwareFormat(48000, 5, 2, 6, 1), FMOD::OK);
    ASSERT_EQ(kit->init(8, 0, nullptr), FMOD::OK);
    ScriptSampleBufferPool pool;
    pool.Allocate(kit);
    EXPECT_EQ(pool.GetFilterLength(), 6144);
    // The filter buffer is fetched under this lock, which the test holds until it ends.
    Mutex::AutoLock lock(pool.GetFilterLock());
    ScriptingArrayPtr a = pool.GetFilterBuffer(6144);
    EXPECT_EQ(ScriptingArrayLength(a), 6144);
    EXPECT_EQ(pool.GetFilterBuffer(6144), a);
    // A length other than the pool's is not cached, so two equal requests give two objects.
    ScriptingArrayPtr b = pool.GetFilterBuffer(2048), c = pool.GetFilterBuffer(2048);
    EXPECT_NE(b, c);
    EXPECT_NE(b, a);
    EXPECT_EQ(ScriptingArrayLength(b), 2048);
    // A second allocation frees the first array's pin: the heap does not grow.
    script::Collect();
    // Counted after a collection, so garbage from the lines above does not hide a leak. Five more
    // allocations must end at the same number.
    const size_t before = script::GCObjectCount();
    for (int i = 0; i < 5; ++i)
        pool.Allocate(kit);
    script::Collect();
    EXPECT_EQ(script::GCObjectCount(), before);
    EXPECT_NE(pool.GetFilterBuffer(6144), nullptr);
    EXPECT_EQ(kit->release(), FMOD::OK);
}

// With eight output channels a block is as long as the pool's array: steady
// blocks allocate no managed object.
TEST_F(ScriptFilterTest, ASteadyBlockSizeAllocatesNothing)
{
    // The speaker mode is read only during SetUp, so the fixture is taken down and built again
    // with eight channels.
    m_SpeakerMode = FMOD::SPEAKERMODE_7POINT1;
    TearDown();
    SetUp();
    MonoBehaviour* behaviour = Behaviour("FillFilter");
    FilterWithTone(behaviour);
    // The first block may allocate; its array then serves as the reference for the steady ones.
    Block();
    ASSERT_EQ(g_Seen.channels.load(), 8);
    // Both are 1024 * 8 = 8192, so the pool can hand out its own array instead of a fresh one.
    EXPECT_EQ(g_Seen.length.load(), m_Manager->GetScriptSampleBufferPool().GetFilterLength());
    void* pooled = g_Seen.array.load();
    const size_t before = script::GCObjectCount();
    for (int i = 0; i < 4; ++i)
        Block();
    EXPECT_EQ(script::GCObjectCount(), before);
    EXPECT_EQ(g_Seen.array.load(), pooled);
    // The first block and the four steady ones, so the script really ran while nothing was
    // allocated.
    EXPECT_EQ(g_Seen.calls.load(), 5);
}
} // namespace
