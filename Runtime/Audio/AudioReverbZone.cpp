/*
 * Places one 3D reverb of the kit at a scene object and gives it the character of a built-in
 * preset or of the zone's own stored values. GetReverbProperties is the single source of that
 * character: ApplyPreset copies its result into the fields, and UpdateReverb sends it to the kit.
 * Init creates and activates the kit reverb when the zone joins, and Update then only moves it.
 * m_KitReverb is null until Init succeeds and again after ReleaseReverb, and the methods that use
 * the kit test it first or rely on a caller that did.
 */
#include "Runtime/Audio/AudioReverbZone.h"

#include <algorithm>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Instance 0, DecayLFRatio 1, HFReference 5000 and LFReference 250 in every row.
struct PresetRow
{
    int environment;
    float envDiffusion;
    int room, roomHF, roomLF;
    float decayTime, decayHFRatio;
    int reflections;
    float reflectionsDelay;
    int reverb;
    float reverbDelay, modulationTime, modulationDepth, diffusion, density;
    unsigned flags;
};

// The row index is the preset number, and the environment column runs one behind it: preset 1 is
// the row with environment 0, preset 26 the row with environment 25. Inserting or reordering rows
// changes what stored preset numbers select. Row 0 also serves as the base of the user record.
const PresetRow kPresets[AudioReverbZone::kPresetCount] = {
    {-1, 1.f, -10000, -10000, 0, 1.f, 1.f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.f, 0.f, 0.f, 0x33F},
    {0, 1.f, -1000, -100, 0, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.f, 100.f, 100.f, 0x3F},
    {1, 1.f, -1000, -6000, 0, 0.17f, 0.1f, -1204, 0.001f, 207, 0.002f, 0.25f, 0.f, 100.f, 100.f, 0x3F},
    {2, 1.f, -1000, -454, 0, 0.4f, 0.83f, -1646, 0.002f, 53, 0.003f, 0.25f, 0.f, 100.f, 100.f, 0x3F},
    {3, 1.f, -1000, -1200, 0, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 0.25f, 0.f, 100.f, 60.f, 0x3F},
    {4, 1.f, -1000, -6000, 0, 0.5f, 0.1f, -1376, 0.003f, -1104, 0.004f, 0.25f, 0.f, 100.f, 100.f, 0x3F},
    {5, 1.f, -1000, -300, 0, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 0.25f, 0.f, 100.f, 100.f, 0x3F},
    {6, 1.f, -1000, -476, 0, 4.32f, 0.59f, -789, 0.02f, -289, 0.03f, 0.25f, 0.f, 100.f, 100.f, 0x3F},
    {7, 1.f, -1000, -500, 0, 3.92f, 0.7f, -1230, 0.02f, -2, 0.029f, 0.25f, 0.f, 100.f, 100.f, 0x3F},
    {8, 1.f, -1000, 0, 0, 2.91f, 1.3f, -602, 0.015f, -302, 0.022f, 0.25f, 0.f, 100.f, 100.f, 0x1F},
    {9, 1.f, -1000, -698, 0, 7.24f, 0.33f, -1166, 0.02f, 16, 0.03f, 0.25f, 0.f, 100.f, 100.f, 0x3F},
    {10, 1.f, -1000, -1000, 0, 10.05f, 0.23f, -602, 0.02f, 198, 0.03f, 0.25f, 0.f, 100.f, 100.f, 0x3F},
    {11, 1.f, -1000, -4000, 0, 0.3f, 0.1f, -1831, 0.002f, -1630, 0.03f, 0.25f, 0.f, 100.f, 100.f, 0x3F},
    {12, 1.f, -1000, -300, 0, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 0.25f, 0.f, 100.f, 100.f, 0x3F},
    {13, 1.f, -1000, -237, 0, 2.7f, 0.79f, -1214, 0.013f, 395, 0.02f, 0.25f, 0.f, 100.f, 100.f, 0x3F},
    {14, 0.3f, -1000, -270, 0, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 0.25f, 0.f, 100.f, 100.f, 0x3F},
    {15, 0.3f, -1000, -3300, 0, 1.49f, 0.54f, -2560, 0.162f, -229, 0.088f, 0.25f, 0.f, 79.f, 100.f, 0x3F},
    {16, 0.5f, -1000, -800, 0, 1.49f, 0.67f, -2273, 0.007f, -1691, 0.011f, 0.25f, 0.f, 50.f, 100.f, 0x3F},
    {17, 0.27f, -1000, -2500, 0, 1.49f, 0.21f, -2780, 0.3f, -1434, 0.1f, 0.25f, 0.f, 27.f, 100.f, 0x1F},
    {18, 1.f, -1000, -1000, 0, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 0.25f, 0.f, 100.f, 100.f, 0x3F},
    {19, 0.21f, -1000, -2000, 0, 1.49f, 0.5f, -2466, 0.179f, -1926, 0.1f, 0.25f, 0.f, 21.f, 100.f, 0x3F},
    {20, 1.f, -1000, 0, 0, 1.65f, 1.5f, -1363, 0.008f, -1153, 0.012f, 0.25f, 0.f, 100.f, 100.f, 0x1F},
    {21, 0.8f, -1000, -1000, 0, 2.81f, 0.14f, 429, 0.014f, 1023, 0.021f, 0.25f, 0.f, 80.f, 60.f, 0x3F},
    {22, 1.f, -1000, -4000, 0, 1.49f, 0.1f, -449, 0.007f, 1700, 0.011f, 1.18f, 0.348f, 100.f, 100.f, 0x3F},
    {23, 0.5f, -1000, 0, 0, 8.39f, 1.39f, -115, 0.002f, 985, 0.03f, 0.25f, 0.f, 100.f, 100.f, 0x1F},
    {24, 0.6f, -1000, -400, 0, 17.23f, 0.56f, -1713, 0.02f, -613, 0.03f, 0.25f, 0.31f, 100.f, 100.f, 0x1F},
    {25, 0.5f, -1000, -151, 0, 7.56f, 0.91f, -626, 0.02f, 774, 0.03f, 0.25f, 0.f, 100.f, 100.f, 0x1F},
};

// The result is filled by position, so the order here has to follow the kit structure's members.
// The literals 0, 1, 5000 and 250 are the values that are the same in each row and therefore have
// no column.
FMOD_REVERB_PROPERTIES RecordOf(const PresetRow& r)
{
    return {0,        r.environment, r.envDiffusion, r.room,           r.roomHF,          r.roomLF,       r.decayTime,
            r.decayHFRatio, 1.f,     r.reflections,  r.reflectionsDelay, r.reverb,        r.reverbDelay,  r.modulationTime,
            r.modulationDepth, 5000.f, 250.f,        r.diffusion,      r.density,         r.flags};
}

// Both limits must have the field's own type, since T is deduced from all three arguments: integer
// fields need integer limits. A NaN fails both comparisons and is left as it is.
template <class T>
void Limit(T& value, T lo, T hi)
{
    if (value < lo)
        value = lo;
    else if (value > hi)
        value = hi;
}

// Joins the two tests "no manager" and "audio disabled" into one null result. The manager may
// still lack a kit system, which Init checks separately.
AudioManager* LiveAudioManager()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr && !manager->IsAudioDisabled() ? manager : nullptr;
}
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(AudioReverbZone)

void AudioReverbZone::RegisterClass()
{
    RegisterObjectClass<AudioReverbZone, Behaviour>("AudioReverbZone", "", 167, false);
}

AudioReverbZone::AudioReverbZone(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // m_ReverbPreset already holds its initial 1 here, so the zeros of the other member
    // initialisers are replaced by row 1: room -1000, decay time 1.49, reverb 200.
    ApplyPreset();
}

AudioReverbZone::~AudioReverbZone()
{
    // CleanupOnDestroy may have run the same clean-up before. The kit reverb is not released
    // twice, because ReleaseReverb leaves the pointer null.
    Cleanup();
}

template <class TransferFunction>
void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    // The base class's data comes first. The quoted names and their order describe the stored
    // form, so renaming or moving a field affects data that was written earlier.
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_Reflections, "m_Reflections");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_Reverb, "m_Reverb");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
}

FMOD_REVERB_PROPERTIES AudioReverbZone::GetReverbProperties(int preset) const
{
    // Negative numbers have no row: like those above the table, they select
    // the zone's own fields.
    if (preset >= 0 && preset < kPresetCount)
        return RecordOf(kPresets[preset]);
    // The off row supplies what the zone has no field for: environment -1, environment diffusion
    // 1, modulation time 0.25 and the flags 0x33F. Its room level of -10000 does not survive, as
    // m_Room replaces it.
    FMOD_REVERB_PROPERTIES p = RecordOf(kPresets[0]);
    p.Room = m_Room;
    p.RoomHF = m_RoomHF;
    p.RoomLF = m_RoomLF;
    p.DecayTime = m_DecayTime;
    p.DecayHFRatio = m_DecayHFRatio;
    p.Reflections = m_Reflections;
    p.ReflectionsDelay = m_ReflectionsDelay;
    p.Reverb = m_Reverb;
    p.ReverbDelay = m_ReverbDelay;
    p.HFReference = m_HFReference;
    p.LFReference = m_LFReference;
    p.Diffusion = m_Diffusion;
    p.Density = m_Density;
    return p;
}

// For a number in the table the row overwrites the zone's fields. For another number, such as 27,
// GetReverbProperties hands back those same fields and the copy changes nothing. The rolloff
// factor has no column and becomes 0 in both cases.
void AudioReverbZone::ApplyPreset()
{
    const FMOD_REVERB_PROPERTIES p = GetReverbProperties(m_ReverbPreset);
    m_Room = p.Room;
    m_RoomHF = p.RoomHF;
    m_RoomLF = p.RoomLF;
    m_DecayTime = p.DecayTime;
    m_DecayHFRatio = p.DecayHFRatio;
    m_Reflections = p.Reflections;
    m_ReflectionsDelay = p.ReflectionsDelay;
    m_Reverb = p.Reverb;
    m_ReverbDelay = p.ReverbDelay;
    m_HFReference = p.HFReference;
    m_LFReference = p.LFReference;
    m_Diffusion = p.Diffusion;
    m_Density = p.Density;
    m_RoomRolloffFactor = 0.f;
}

void AudioReverbZone::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // The minimum is settled first because the maximum is measured against it: a stored pair of 20
    // and 15 becomes 20 and 20. The preset number needs no limit, since numbers outside the table
    // select the zone's own fields.
    m_MinDistance = std::max(m_MinDistance, 0.f);
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance);
    Limit(m_Room, -10000, 0);
    Limit(m_RoomHF, -10000, 0);
    Limit(m_DecayTime, 0.1f, 20.f);
    Limit(m_DecayHFRatio, 0.1f, 2.f);
    Limit(m_Reflections, -10000, 1000);
    Limit(m_ReflectionsDelay, 0.f, 0.3f);
    Limit(m_Reverb, -10000, 2000);
    Limit(m_ReverbDelay, 0.f, 0.1f);
    Limit(m_HFReference, 1000.f, 20000.f);
    Limit(m_RoomRolloffFactor, 0.f, 10.f);
    Limit(m_Diffusion, 0.f, 100.f);
    Limit(m_Density, 0.f, 100.f);
    Limit(m_LFReference, 20.f, 1000.f);
    Limit(m_RoomLF, -10000, 0);
}

// Changes the fields only. An existing kit reverb gets the new radii at the next Update, but the
// preset's character not before the next UpdateReverb.
void AudioReverbZone::Reset()
{
    Behaviour::Reset();
    m_MinDistance = 10.f;
    m_MaxDistance = 15.f;
    m_ReverbPreset = 1;
    ApplyPreset();
}

void AudioReverbZone::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    // Has to precede UpdateReverb and replaces the loaded levels with the preset's row. For a zone
    // that has not joined yet, UpdateReverb returns at once and Init sends the values later.
    ApplyPreset();
    UpdateReverb();
}

// Callers must have checked m_KitReverb. An object without a transform puts the reverb at the
// origin.
void AudioReverbZone::SetKit3DAttributes()
{
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    const FMOD::VECTOR position{p.x, p.y, p.z};
    m_KitReverb->set3DAttributes(&position, m_MinDistance, m_MaxDistance);
}

void AudioReverbZone::Init()
{
    AudioManager* manager = LiveAudioManager();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
        return;
    FMOD::System* system = manager->GetFMODSystem();
    // A reverb kept from an earlier stay is reused, so leaving and joining again does not create a
    // second one.
    if (m_KitReverb == nullptr)
    {
        const FMOD::RESULT r = system->createReverb(&m_KitReverb);
        if (r != FMOD::OK)
        {
            // Makes sure a failed creation leaves null, which the tests in the other methods
            // depend on; the next Init then tries again.
            m_KitReverb = nullptr;
            LogErrorF("%s", FMOD::ErrorString(r));
        }
    }
    if (m_KitReverb != nullptr)
        m_KitReverb->setActive(true);
    manager->RerouteSFXReverb();
    UpdateReverb();
    // Runs the kit's update at once, after the new reverb has its position and properties, instead
    // of leaving it to a later one.
    system->update();
}

void AudioReverbZone::UpdateReverb()
{
    if (m_KitReverb == nullptr)
        return;
    SetKit3DAttributes();
    const FMOD_REVERB_PROPERTIES p = GetReverbProperties(m_ReverbPreset);
    m_KitReverb->setProperties(&p);
}

// Only the position and the radii are sent again; changed levels and times wait for UpdateReverb.
void AudioReverbZone::Update()
{
    if (m_KitReverb != nullptr && LiveAudioManager() != nullptr)
        SetKit3DAttributes();
}

void AudioReverbZone::AddToManager()
{
    // The zone is handed to the manager even when Init made no kit reverb; Update and UpdateReverb
    // then do nothing.
    Init();
    if (AudioManager* manager = GetAudioManager())
        manager->AddReverbZone(this);
}

void AudioReverbZone::RemoveFromManager()
{
    // The reverb is silenced but kept, so that Init can switch it on again when the zone returns.
    // Cleanup is what frees it.
    if (m_KitReverb != nullptr)
        m_KitReverb->setActive(false);
    m_ZoneNode.Unlink();
}

void AudioReverbZone::ReleaseReverb()
{
    if (m_KitReverb != nullptr)
        m_KitReverb->release();
    m_KitReverb = nullptr;
}

void AudioReverbZone::Cleanup()
{
    ReleaseReverb();
    m_ZoneNode.Unlink();
}
