// The audio bindings as the managed wrappers call them, over a running audio
// manager on the kit's memory output and the engine API's runtime.

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>

#include "Runtime/Audio/AudioScriptingClasses.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/Audio.h"
#include "engine-api/EngineApi.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/Runtime/Audio/AudioTestFixture.h"
#include "tests/support/LogCapture.h"

namespace
{
using Obj = ScriptingObjectPtr;

// Searches each registered binding table for the exact name and casts the stored address to F.
// Nothing checks F against the real function, so the caller must spell out the signature
// correctly. A missing name records a non-fatal failure and returns null, so the test goes on and
// would then call a null pointer.
template <class F> F Binding(const char* name)
{
    size_t count = 0;
    const BindingTable* const* tables = GetBindingTables(&count);
    for (size_t t = 0; t < count; ++t)
        for (size_t i = 0; i < tables[t]->count; ++i)
            if (std::string(name) == tables[t]->rows[i].name)
                return reinterpret_cast<F>(const_cast<void*>(tables[t]->rows[i].function));
    ADD_FAILURE() << "not registered: " << name;
    return nullptr;
}

template <class F> std::string Raised(F&& f)
{
    try
    {
        f();
    }
    catch (const script::ManagedException& e)
    {
        // The returned name is a heap buffer this function must free, so it is copied into the
        // string first. A null name becomes "?".
        char* klass = script::TypeGetName(script::ClassGetType(script::ObjectGetClass(e.object)));
        std::string s = klass != nullptr ? klass : "?";
        std::free(klass);
        return s;
    }
    return "<none>";
}

class AudioBindingsTest : public AudioClipFixture
{
protected:
    void SetUp() override
    {
        // The base goes first: it creates the object world and, through the virtual
        // RegisterExtraClasses, registers the scripting engine classes before the runtime starts.
        AudioClipFixture::SetUp();
        static std::once_flag once;
        // SetUp runs again for each test, but the registrar is added once per process.
        std::call_once(once, [] { engine_api::AddEngineApiImageRegistrar(); });
        const char* argv[] = {""};
        LogCapture quiet; // the engine API lacks classes of subsystems not built yet
        ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
        m_Mono = NewTestObject<MonoManager>();
        m_Mono->m_AssemblyNames = {CoreString("ZazavEngine.dll")};
        m_Mono->AfterLoad(0);
        GetCommonScriptingClasses();
    }
    void TearDown() override
    {
        {
            LogCapture quiet;
            // Clips and the other test objects go while the scripting runtime is still up.
            // Clearing m_Clips matters because the base TearDown walks the same list and would
            // otherwise destroy the clips a second time.
            for (AudioClip* clip : m_Clips)
                DestroySingleObject(clip);
            m_Clips.clear();
            DestroyAllTestObjects();
        }
        CleanupScriptingRuntime();
        AudioClipFixture::TearDown();
    }
    // Play on awake is turned off before the source is enabled, so enabling it does not start the
    // clip and each test decides when playback begins. A null clip is allowed.
    AudioSource* ActiveSource(AudioClip* clip)
    {
        AudioSource* source = NewTestObject<AudioSource>();
        source->Reset();
        source->SetPlayOnAwake(false);
        source->SetAudioClip(clip);
        source->UpdateEnabledState(true);
        return source;
    }
    AudioClip* LoadedClip()
    {
        // The clip count makes each file name in a test distinct: bind0.wav, then bind1.wav. The
        // 48000 frames at the default 48000 Hz last one second, which agrees with NewClip's
        // default length.
        AudioClip* clip = NewClip(WriteTone("bind" + std::to_string(m_Clips.size()) + ".wav", 48000));
        clip->AfterLoad(0);
        return clip;
    }
    void RegisterExtraClasses() override { RegisterScriptingEngineClasses(); }
    static Obj Wrap(Object* object) { return ScriptingWrapperFor(object); }

    MonoManager* m_Mono = nullptr;
};

TEST_F(AudioBindingsTest, ANonFinitePitchFromScriptIsRefusedWithItsOwnWarning)
{
    AudioSource* source = ActiveSource(nullptr);
    auto setPitch = Binding<void (*)(Obj, float)>("ZazavEngine.AudioSource::set_pitch");
    auto getPitch = Binding<float (*)(Obj)>("ZazavEngine.AudioSource::get_pitch");
    Obj managed = Wrap(source);
    ASSERT_NE(managed, nullptr);
    LogCapture log;
    // Both values are refused in the binding. Had either gone on to the source, its own check
    // would have logged a further entry and the total of two below would fail.
    setPitch(managed, std::numeric_limits<float>::quiet_NaN());
    setPitch(managed, std::numeric_limits<float>::infinity());
    EXPECT_EQ(log.Count("Attempt to set pitch to NaN value from script ignored!"), 1u);
    EXPECT_EQ(log.Count("Attempt to set pitch to infinite value from script ignored!"), 1u);
    EXPECT_EQ(log.Entries().size(), 2u) << "the engine's own check never runs";
    EXPECT_EQ(getPitch(managed), 1.f);
    setPitch(managed, 2.f);
    EXPECT_EQ(source->GetPitch(), 2.f);
}

TEST_F(AudioBindingsTest, PlayDelayIsSamplesAt44100AndOnlyANonZeroDelayWarns)
{
    AudioSource* source = ActiveSource(LoadedClip());
    auto play = Binding<void (*)(Obj, uint64_t)>("ZazavEngine.AudioSource::Play");
    auto isPlaying = Binding<ScriptingBool (*)(Obj)>("ZazavEngine.AudioSource::get_isPlaying");
    Obj managed = Wrap(source);
    LogCapture log;
    // Zero is the plain Play path: no warning, no start time, and the source counts as playing at
    // once, before any audio update.
    play(managed, 0);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(source->m_StartTime, 0.0);
    EXPECT_EQ(isPlaying(managed), 1);

    play(managed, 44100);
    EXPECT_EQ(log.Count("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!"), 1u);
    // The delay is divided by 44100 whatever the output rate, so 44100 gives 1 second. It is
    // stored negated, as a wait still relative to the next update; Frame then turns it into an
    // absolute clock value.
    EXPECT_EQ(source->m_StartTime, -1.0) << "one second after the next audio update";
    // Read before Frame, because the expected start is counted from this value. The exact
    // comparison below relies on the clock not moving between this read and the update that
    // schedules the channel.
    const uint64_t before = m_Manager->GetDSPClock();
    Frame();
    int rate = 0;
    Kit()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    uint32_t hi = 0, lo = 0;
    source->GetMainChannel()->getDelay(FMOD::DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    // The start clock comes back as two 32-bit halves. The high one is widened before the shift,
    // since shifting a 32-bit value by 32 is undefined. One second of delay is `rate` output
    // samples.
    EXPECT_EQ((uint64_t(hi) << 32) | lo, before + uint64_t(rate));
}

TEST_F(AudioBindingsTest, AOneShotWithoutAClipNeverLooksAtTheSource)
{
    auto playOneShot = Binding<void (*)(Obj, Obj, float)>("ZazavEngine.AudioSource::PlayOneShot");
    AudioSource* source = ActiveSource(nullptr);
    Obj managed = Wrap(source);
    // Only the native source is destroyed; its managed wrapper stays and now has nothing behind
    // it. With a null clip the call returns before it looks at the source, so neither this wrapper
    // nor a null one raises. The last check passes a real clip with the same dead wrapper and does
    // raise.
    DestroySingleObject(source);
    EXPECT_EQ(Raised([&] { playOneShot(managed, nullptr, 1.f); }), "<none>");
    EXPECT_EQ(Raised([&] { playOneShot(nullptr, nullptr, 1.f); }), "<none>");
    Obj clip = Wrap(LoadedClip());
    EXPECT_EQ(Raised([&] { playOneShot(managed, clip, 1.f); }), "System.NullReferenceException");
}

TEST_F(AudioBindingsTest, SettingNoClipStopsAPlayingSourceAndTheClipReadsBackAsItsWrapper)
{
    AudioClip* clip = LoadedClip();
    // Differs on purpose from the file's one second, so the length read through the binding must
    // come from this field and not from the sound data.
    clip->m_Length = 1.5f;
    AudioSource* source = ActiveSource(nullptr);
    auto setClip = Binding<void (*)(Obj, Obj)>("ZazavEngine.AudioSource::set_clip");
    auto getClip = Binding<Obj (*)(Obj)>("ZazavEngine.AudioSource::get_clip");
    auto length = Binding<float (*)(Obj)>("ZazavEngine.AudioClip::get_length");
    Obj managed = Wrap(source);
    Obj managedClip = Wrap(clip);
    setClip(managed, managedClip);
    // Compares object identity: reading the clip back must give the very wrapper that was set, not
    // a new one for the same native clip.
    EXPECT_EQ(getClip(managed), managedClip);
    EXPECT_EQ(length(getClip(managed)), 1.5f);

    source->Play();
    Frame();
    ASSERT_TRUE(source->IsPlaying());
    // A null clip has to end playback as well as clear the reference, so both are checked.
    setClip(managed, nullptr);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(getClip(managed), nullptr);
}
// The handlers are passed as plain function addresses and cannot capture, so they report through
// this global. The test clears it before use.
std::string g_Calls;

TEST_F(AudioBindingsTest, TheConfigurationEventReachesTheScriptHandlersInOrder)
{
    // The handler type is nested in AudioSettings, hence the slash in the class name.
    script::Class* klass = script::ClassFromName(script::ClassGetImage(script::ClassOf<ZazavEngine::AudioSettings>()), "ZazavEngine",
                                                 "AudioSettings/AudioConfigurationHandler");
    ASSERT_NE(klass, nullptr);
    auto first = +[](bool changed) { g_Calls += changed ? "A1" : "A0"; };
    auto second = +[](bool changed) { g_Calls += changed ? "B1" : "B0"; };
    g_Calls.clear();
    ZazavEngine::AudioSettings::AddConfigurationHandler(
        script::DelegateFromFunctionPointer(klass, reinterpret_cast<const void*>(first)));
    ZazavEngine::AudioSettings::AddConfigurationHandler(
        script::DelegateFromFunctionPointer(klass, reinterpret_cast<const void*>(second)));
    // Resetting the system raises the event with `changed` false, so each handler appends its
    // letter and a 0, in the order they were added: "A0B0".
    m_Manager->ResetSystem();
    // The handler list is static and outlives this test, so it is emptied before teardown and
    // later tests.
    ZazavEngine::AudioSettings::configurationHandlers = nullptr;
    EXPECT_EQ(g_Calls, "A0B0");
}

std::string g_PcmCalls;

TEST_F(AudioBindingsTest, TheClipsPCMEntryPointsAreFoundByNameAndCallTheirHandlersInOrder)
{
    const AudioScriptingClasses& classes = GetAudioScriptingClasses();
    ASSERT_NE(classes.invokePCMReaderCallback, nullptr);
    ASSERT_NE(classes.invokePCMSetPositionCallback, nullptr);
    ASSERT_NE(classes.invokeOnAudioConfigurationChanged, nullptr);
    Obj managed = Wrap(LoadedClip());
    // Views the managed object as its engine API class, so the test can set the handler fields
    // that script code would set.
    auto* clip = static_cast<ZazavEngine::AudioClip*>(static_cast<script::Object*>(managed));
    script::ArrayOf<float> data = script::ArrayOf<float>::New(4);
    for (int32_t i = 0; i < data.Length(); ++i)
        data[i] = 1.f;
    // Calls a managed method on the first clip's wrapper: `add` pushes the arguments, and an
    // exception out of the method fails the test.
    auto invoke = [&](ScriptingMethodPtr method, auto add) {
        ScriptingInvocation invocation(managed, method);
        add(invocation);
        ScriptingObjectPtr exception = nullptr;
        invocation.Invoke(&exception);
        EXPECT_EQ(exception, nullptr);
    };
    auto read = [&](ScriptingInvocation& i) { i.AddArray(data.Get()); };
    auto seek = [](ScriptingInvocation& i) { i.AddInt(12); };
    g_PcmCalls.clear();
    // With no handlers set, both entry points must return without raising.
    invoke(classes.invokePCMReaderCallback, read);
    invoke(classes.invokePCMSetPositionCallback, seek);
    EXPECT_EQ(data[0], 1.f) << "no handler: the buffer is left alone";

    // A native reader gets the first sample's address, not the array.
    auto reader = +[](float* samples) {
        g_PcmCalls += "R";
        samples[0] = 0.5f;
        samples[3] = 0.25f;
    };
    auto first = +[](int32_t position) { g_PcmCalls.append("A").append(std::to_string(position)); };
    auto second = +[](int32_t position) { g_PcmCalls.append("B").append(std::to_string(position)); };
    using C = ZazavEngine::AudioClip;
    clip->pcmReadHandler = script::DelegateFromFunctionPointer(C::s_PcmReadHandlerClass, reinterpret_cast<const void*>(reader));
    // Combining makes one delegate that calls both in order. With the reader's "R" first and
    // position 12 passed to each, the log reads "RA12B12".
    clip->pcmPositionHandler =
        script::DelegateCombine(script::DelegateFromFunctionPointer(C::s_PcmPositionHandlerClass, reinterpret_cast<const void*>(first)),
                                script::DelegateFromFunctionPointer(C::s_PcmPositionHandlerClass, reinterpret_cast<const void*>(second)));
    invoke(classes.invokePCMReaderCallback, read);
    invoke(classes.invokePCMSetPositionCallback, seek);
    EXPECT_EQ(g_PcmCalls, "RA12B12");
    EXPECT_EQ(data[0], 0.5f);
    EXPECT_EQ(data[3], 0.25f);

    // Chained native readers each get the address, in order; a null array
    // reaches them as null.
    static float* s_Seen[2];
    // s_Seen is static, so these lambdas can use it without a capture and still convert to plain
    // function pointers.
    auto firstReader = +[](float* samples) { s_Seen[0] = samples; };
    auto secondReader = +[](float* samples) { s_Seen[1] = samples; };
    clip->pcmReadHandler =
        script::DelegateCombine(script::DelegateFromFunctionPointer(C::s_PcmReadHandlerClass, reinterpret_cast<const void*>(firstReader)),
                                script::DelegateFromFunctionPointer(C::s_PcmReadHandlerClass, reinterpret_cast<const void*>(secondReader)));
    invoke(classes.invokePCMReaderCallback, read);
    EXPECT_EQ(s_Seen[0], &data[0]);
    EXPECT_EQ(s_Seen[1], &data[0]);
    // Preset to a non-null address, so the nulls checked below show that both readers ran and were
    // handed null.
    s_Seen[0] = s_Seen[1] = &data[1];
    invoke(classes.invokePCMReaderCallback, [](ScriptingInvocation& i) { i.AddArray(nullptr); });
    EXPECT_EQ(s_Seen[0], nullptr);
    EXPECT_EQ(s_Seen[1], nullptr);

    // A script handler gets the array itself: here one bound to another
    // clip's entry point, whose native reader then gets the address.
    Obj otherManaged = Wrap(LoadedClip());
    auto* other = static_cast<ZazavEngine::AudioClip*>(static_cast<script::Object*>(otherManaged));
    other->pcmReadHandler = script::DelegateFromFunctionPointer(C::s_PcmReadHandlerClass, reinterpret_cast<const void*>(firstReader));
    // The call path is now this clip's entry point, then the delegate, then the other clip's entry
    // point, then firstReader. The array has to survive the managed step unchanged for &data[0] to
    // come out at the end.
    clip->pcmReadHandler = script::DelegateNew(C::s_PcmReadHandlerClass, other, classes.invokePCMReaderCallback);
    s_Seen[0] = nullptr;
    invoke(classes.invokePCMReaderCallback, read);
    EXPECT_EQ(s_Seen[0], &data[0]);
    // Drops the delegates, including the one that ties the first clip to the other, before
    // TearDown destroys both.
    other->pcmReadHandler = nullptr;
    clip->pcmReadHandler = clip->pcmPositionHandler = nullptr;
}
} // namespace
