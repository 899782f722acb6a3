// Reverb zones: the stored form and its limits, presets against the zone's
// own fields, and the kit reverb each enabled zone owns.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Audio/AudioTestFixture.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"

namespace
{
// Follows a reverb zone from its stored fields and their limits, through preset loading, to the
// kit reverb it owns and the tail a listener hears. `KitProperties` and `KitActive` ask the kit
// rather than the zone, so the tests compare what was really handed over. A zone's fields reach
// the kit when it is enabled, while its position follows the transform on each frame. Only enabled
// zones count in the manager's list, which decides who is moved and who gets a new reverb after a
// reset.
class AudioReverbZoneTest : public AudioClipFixture
{
protected:
    // The zones sit on game objects whose transform gives their position, so that class has to be
    // registered as well.
    void RegisterExtraClasses() override { Transform::RegisterClass(); }
    void TearDown() override
    {
        // A zone releases its kit reverb when it is destroyed, so the objects go before the
        // fixture's own teardown.
        DestroyRootHierarchies();
        AudioClipFixture::TearDown();
    }
    // The position is set before the enabled state, so an enabled zone already stands in its place
    // when it joins.
    AudioReverbZone* Zone(Vector3f position, bool enable = true)
    {
        AudioReverbZone* zone = NewTestObject<AudioReverbZone>();
        GameObject* go = MakeTestGameObject("Zone", nullptr, zone);
        go->GetTransform()->SetPosition(position);
        zone->UpdateEnabledState(enable);
        return zone;
    }
    // The zone must own a kit reverb, since the pointer is used without a check; callers assert
    // that first where it could be null.
    static FMOD::REVERB_PROPERTIES KitProperties(AudioReverbZone* zone)
    {
        FMOD::REVERB_PROPERTIES p{};
        EXPECT_EQ(zone->GetKitReverb()->getProperties(&p), FMOD::OK);
        return p;
    }
    static bool KitActive(AudioReverbZone* zone)
    {
        // Starts as false, so a failed query cannot pass for an active reverb.
        bool active = false;
        EXPECT_EQ(zone->GetKitReverb()->getActive(&active), FMOD::OK);
        return active;
    }
};

TEST_F(AudioReverbZoneTest, StoredFieldsFollowTheBehaviourInOrderAndRoundTrip)
{
    AudioReverbZone* zone = NewTestObject<AudioReverbZone>();
    // These defaults hold for a newly made zone before any load; the preset's row is applied only
    // in `AfterLoad`.
    EXPECT_EQ(zone->m_Room, -1000);
    EXPECT_FLOAT_EQ(zone->m_DecayTime, 1.49f);
    EXPECT_EQ(zone->m_Density, 100.f);
    EXPECT_EQ(zone->m_RoomHF, -100);
    EXPECT_EQ(zone->m_LFReference, 250.f);

    TypeTree tree;
    BuildTypeTree(*zone, tree, 0);
    EXPECT_EQ(tree.Root().Node().version, 1);
    std::vector<std::string> names;
    for (TypeTreeIterator n = tree.Root().FirstChild(); n; n = n.NextSibling())
        names.push_back(n.Name());
    const std::vector<std::string> expected{
        "m_GameObject", "m_Enabled", "m_MinDistance", "m_MaxDistance", "m_ReverbPreset", "m_Room", "m_RoomHF",
        "m_DecayTime", "m_DecayHFRatio", "m_Reflections", "m_ReflectionsDelay", "m_Reverb", "m_ReverbDelay",
        "m_HFReference", "m_RoomRolloffFactor", "m_Diffusion", "m_Density", "m_LFReference", "m_RoomLF"};
    EXPECT_EQ(names, expected);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*zone, bytes, 0);
    // The game object reference and the enabled flag take 16 bytes, and the 17 fields of the zone
    // take 4 each: 16 + 68 = 84.
    EXPECT_EQ(bytes.size(), size_t(16 + 17 * 4));

    // A number above the preset table, for which a load keeps the zone's own fields. A preset from
    // the table would replace the values set below.
    zone->m_ReverbPreset = 30;
    zone->m_Room = -500;
    zone->m_ReflectionsDelay = 0.125f;
    zone->m_RoomRolloffFactor = 2.5f;
    ExpectObjectRoundTrips<AudioReverbZone>(*zone, [](AudioReverbZone& copy, RoundTripReader) {
        EXPECT_EQ(copy.m_ReverbPreset, 30);
        EXPECT_EQ(copy.m_Room, -500);
        EXPECT_EQ(copy.m_ReflectionsDelay, 0.125f);
        EXPECT_EQ(copy.m_RoomRolloffFactor, 2.5f);
    });
}

TEST_F(AudioReverbZoneTest, CheckConsistencyLimitsEveryField)
{
    AudioReverbZone* zone = NewTestObject<AudioReverbZone>();
    // Both distances are negative, and both end at 0, which also keeps the outer radius from
    // falling below the inner one.
    zone->m_MinDistance = -3.f;
    zone->m_MaxDistance = -5.f;
    zone->m_DecayTime = 0.05f;
    zone->m_HFReference = 30000.f;
    zone->m_Reflections = 5000;
    zone->m_Room = 12;
    zone->m_RoomLF = -20000;
    zone->m_LFReference = 5.f;
    zone->m_RoomRolloffFactor = 11.f;
    zone->m_ReverbPreset = 99; // not limited: the user preset
    zone->CheckConsistency();
    EXPECT_EQ(zone->m_MinDistance, 0.f);
    EXPECT_EQ(zone->m_MaxDistance, 0.f);
    EXPECT_EQ(zone->m_DecayTime, 0.1f);
    EXPECT_EQ(zone->m_HFReference, 20000.f);
    EXPECT_EQ(zone->m_Reflections, 1000);
    EXPECT_EQ(zone->m_Room, 0);
    EXPECT_EQ(zone->m_RoomLF, -10000);
    EXPECT_EQ(zone->m_LFReference, 20.f);
    EXPECT_EQ(zone->m_RoomRolloffFactor, 10.f);
    EXPECT_EQ(zone->m_ReverbPreset, 99);

    // Both values are valid alone but in the wrong order: the outer radius is raised from 2 to 4,
    // and the inner one is the reference.
    zone->m_MinDistance = 4.f;
    zone->m_MaxDistance = 2.f;
    zone->CheckConsistency();
    EXPECT_EQ(zone->m_MaxDistance, 4.f);
}

TEST_F(AudioReverbZoneTest, LoadingAPresetOverwritesTheFieldsButTheUserPresetKeepsThem)
{
    AudioReverbZone* zone = NewTestObject<AudioReverbZone>();
    // A preset within the table: its row replaces the fields on load, so the decay of 7 becomes
    // 0.5 and the rolloff of 3 becomes 0.
    zone->m_ReverbPreset = 5;
    zone->m_DecayTime = 7.f;
    zone->m_RoomRolloffFactor = 3.f;
    zone->AfterLoad(0);
    EXPECT_EQ(zone->m_DecayTime, 0.5f);
    EXPECT_EQ(zone->m_RoomHF, -6000);
    EXPECT_EQ(zone->m_RoomRolloffFactor, 0.f);

    // Above the table and below it both mean the zone's own fields.
    for (int preset : {27, -1})
    {
        // Names the preset in any failure inside the loop, since both passes run the same checks.
        SCOPED_TRACE(preset);
        zone->m_ReverbPreset = preset;
        zone->m_Room = -500;
        zone->m_DecayTime = 3.f;
        zone->AfterLoad(0);
        EXPECT_EQ(zone->m_Room, -500);
        EXPECT_EQ(zone->m_DecayTime, 3.f);
        const FMOD_REVERB_PROPERTIES p = zone->GetReverbProperties(preset);
        // For the zone's own fields the environment is -1. The flags and the modulation time have
        // no stored field in the zone, so they come out as fixed values.
        EXPECT_EQ(p.Environment, -1);
        EXPECT_EQ(p.Room, -500);
        EXPECT_EQ(p.DecayTime, 3.f);
        EXPECT_EQ(p.Flags, 0x33Fu);
        EXPECT_EQ(p.ModulationTime, 0.25f);
    }

    // The argument picks the row, not the zone's stored preset, which is still -1 from the loop
    // above.
    const FMOD_REVERB_PROPERTIES row = zone->GetReverbProperties(22);
    EXPECT_EQ(row.Environment, 21);
    EXPECT_EQ(row.Reflections, 429);
    EXPECT_EQ(row.Density, 60.f);
    EXPECT_EQ(row.HFReference, 5000.f);
    EXPECT_EQ(row.DecayLFRatio, 1.f);
    EXPECT_EQ(zone->GetReverbProperties(23).ModulationDepth, 0.348f);
    // 26 still gives a row with flags of its own, while 27 above already meant the zone's own
    // fields, so the table ends here.
    EXPECT_EQ(zone->GetReverbProperties(26).Flags, 0x1Fu);
}

TEST_F(AudioReverbZoneTest, AnEnabledZoneOwnsAnActiveKitReverbThatFollowsItsTransform)
{
    AudioReverbZone* zone = NewTestObject<AudioReverbZone>();
    // Beyond the table, so the room value set below is what the kit receives instead of a
    // preset's.
    zone->m_ReverbPreset = 27;
    zone->m_Room = -500;
    zone->m_MinDistance = 2.f;
    zone->m_MaxDistance = 6.f;
    GameObject* go = MakeTestGameObject("Zone", nullptr, zone);
    go->GetTransform()->SetPosition(Vector3f(1, 2, 3));
    Frame();
    ASSERT_NE(zone->GetKitReverb(), nullptr);
    EXPECT_TRUE(KitActive(zone));
    EXPECT_EQ(m_Manager->GetReverbZoneCount(), 1u);
    const FMOD::REVERB_PROPERTIES p = KitProperties(zone);
    EXPECT_EQ(p.Environment, -1);
    EXPECT_EQ(p.Room, -500);
    EXPECT_EQ(p.Flags, 0x33Fu);
    FMOD::VECTOR at{};
    float lo = 0, hi = 0;
    ASSERT_EQ(zone->GetKitReverb()->get3DAttributes(&at, &lo, &hi), FMOD::OK);
    EXPECT_EQ(at.y, 2.f);
    EXPECT_EQ(lo, 2.f);
    EXPECT_EQ(hi, 6.f);

    // The frame moves it; changed fields wait for the next load or join.
    go->GetTransform()->SetPosition(Vector3f(-4, 0, 0));
    // Changed while the zone is running: the kit keeps -500 after the next frame, because a frame
    // passes on only the position.
    zone->m_Room = -700;
    Frame();
    ASSERT_EQ(zone->GetKitReverb()->get3DAttributes(&at, nullptr, nullptr), FMOD::OK);
    EXPECT_EQ(at.x, -4.f);
    EXPECT_EQ(KitProperties(zone).Room, -500);

    // Disabled: the same reverb stays, inactive, and no longer moves.
    FMOD::Reverb* reverb = zone->GetKitReverb();
    zone->UpdateEnabledState(false);
    EXPECT_EQ(zone->GetKitReverb(), reverb);
    EXPECT_FALSE(KitActive(zone));
    EXPECT_EQ(m_Manager->GetReverbZoneCount(), 0u);
    go->GetTransform()->SetPosition(Vector3f(9, 0, 0));
    Frame();
    ASSERT_EQ(zone->GetKitReverb()->get3DAttributes(&at, nullptr, nullptr), FMOD::OK);
    // The zone has left the manager's list, so the move to 9 is not passed on and the kit still
    // has -4.
    EXPECT_EQ(at.x, -4.f);
    zone->UpdateEnabledState(true);
    EXPECT_EQ(zone->GetKitReverb(), reverb);
    EXPECT_TRUE(KitActive(zone));
    // The -700 set earlier reaches the kit only now, because enabling hands over the fields again.
    EXPECT_EQ(KitProperties(zone).Room, -700);

    // Destroying the zone releases its reverb.
    DestroyTestHierarchy(*go);
    bool active = false;
    // The saved pointer is used only to ask the kit about it, which answers that the handle no
    // longer exists.
    EXPECT_EQ(reverb->getActive(&active), FMOD::ERR_INVALID_HANDLE);
}

TEST_F(AudioReverbZoneTest, AKitResetGivesListedZonesANewReverb)
{
    AudioReverbZone* zone = Zone({0, 0, 0});
    // A disabled zone is not in the manager's list, so the reset passes it by and it ends without
    // a reverb.
    AudioReverbZone* idle = Zone({0, 0, 0}, false);
    FMOD::Reverb* before = zone->GetKitReverb();
    ASSERT_NE(before, nullptr);
    m_Manager->ResetSystem();
    bool active = false;
    EXPECT_EQ(before->getActive(&active), FMOD::ERR_INVALID_HANDLE);
    ASSERT_NE(zone->GetKitReverb(), nullptr);
    EXPECT_NE(zone->GetKitReverb(), before);
    EXPECT_TRUE(KitActive(zone));
    // The new reverb gets the zone's fields again; -1000 is the default room of an unchanged zone.
    EXPECT_EQ(KitProperties(zone).Room, -1000);
    EXPECT_EQ(idle->GetKitReverb(), nullptr);
}

TEST_F(AudioReverbZoneTest, ACreationFailureIsLoggedAndTheZoneGoesOnWithoutReverb)
{
    // Has to come before the zone is made, because enabling it is what calls `createReverb`.
    zzaudio::InjectResult("System::createReverb", FMOD::ERR_MEMORY);
    LogCapture log;
    AudioReverbZone* zone = Zone({0, 0, 0});
    EXPECT_EQ(log.Count(FMOD::ErrorString(FMOD::ERR_MEMORY)), 1u);
    EXPECT_EQ(zone->GetKitReverb(), nullptr);
    // The zone is listed even without a reverb, so code that walks the list must expect a null
    // one.
    EXPECT_EQ(m_Manager->GetReverbZoneCount(), 1u);
    // Nothing is checked after this: updating and then disabling a zone without a reverb just has
    // to run through.
    Frame();
    zone->UpdateEnabledState(false);
}

TEST_F(AudioReverbZoneTest, DisabledAudioCreatesNoReverb)
{
    // Switched off before the zone exists, so enabling it finds no audio to create a reverb with,
    // and the frame below must cope with that.
    m_Manager->SetDisableAudio(true);
    AudioReverbZone* zone = Zone({0, 0, 0});
    EXPECT_EQ(zone->GetKitReverb(), nullptr);
    Frame();
}
} // namespace

namespace
{
// A zone around the listener is heard: a source's clicks come back with a
// tail, unless the source bypasses zones, the zone is off or the listener
// stands beyond its outer radius.
TEST_F(AudioReverbZoneTest, AZoneAroundTheListenerAddsATailToWhatSourcesSend)
{
    std::vector<int16_t> click(4800, 0);
    click[0] = 32767;
    AudioClip* clip = NewClip(WriteWav("click.wav", click, 1, 48000));
    clip->AfterLoad(0);
    const float v = 32767.f / 32768.f;
    // The 9600-frame window holds two loops of the 4800-frame clip. Each click adds v * v on two
    // sides, which gives about 3.9998 in total.
    const double dry = 4.0 * v * v; // two clicks a window, both sides
    struct Case
    {
        const char* what;
        bool zoneOn, bypass;
        Vector3f listener;
        bool tail;
    } cases[] = {
        {"inside", true, false, {0, 0, 0}, true},
        {"bypassing zones", true, true, {0, 0, 0}, false},
        {"zone disabled", false, false, {0, 0, 0}, false},
        {"beyond the outer radius", true, false, {40, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* zone = NewTestObject<AudioReverbZone>();
        zone->m_MinDistance = 5.f;
        zone->m_MaxDistance = 10.f;
        MakeTestGameObject("Zone", nullptr, zone);
        zone->UpdateEnabledState(c.zoneOn);
        EXPECT_EQ(m_Manager->GetReverbZoneCount(), c.zoneOn ? 1u : 0u);
        auto* ear = NewTestObject<AudioListener>();
        MakeTestGameObject("Ear", nullptr, ear)->GetTransform()->SetPosition(c.listener);
        ear->UpdateEnabledState(true);
        auto* source = NewTestObject<AudioSource>();
        source->Reset();
        source->SetPlayOnAwake(false);
        // The source stands where the listener does, so distance does not weaken the dry clicks,
        // even in the case at 40 units.
        MakeTestGameObject("Source", nullptr, source)->GetTransform()->SetPosition(c.listener);
        source->UpdateEnabledState(true);
        source->SetAudioClip(clip);
        // The window is exactly two clip lengths, so with looping it holds two clicks wherever in
        // the clip it begins.
        source->m_Loop = true;
        source->m_BypassReverbZones = c.bypass;
        source->Play();
        Frame();
        Frame();
        // Throws away what was mixed while the source started, so the window below begins empty.
        zzaudio::TakeCapture(Kit());
        zzaudio::MixFrames(Kit(), 9600);
        const std::vector<float> out = zzaudio::TakeCapture(Kit());
        double energy = 0;
        for (size_t i = 0; i < 9600 * 2; ++i)
            energy += double(out[i]) * out[i];
        // A tail can only be told from the dry sound by added energy: above the margin of 0.01
        // with reverb, within 0.00001 of the dry value without.
        if (c.tail)
            EXPECT_GT(energy, dry + 0.01);
        else
            EXPECT_NEAR(energy, dry, 1e-5);
        source->Stop(true);
        // Each case builds its own zone, listener and source, so these must go before the next
        // case counts zones.
        DestroyRootHierarchies();
        Frame();
    }
}
} // namespace
