/*
 * Holds the argument records that event lines build, each a few fields with one two-way Serialize.
 * DataObjectOf gives every class the static Create that the registry rows point to: it
 * default-constructs the object, parses the argument text into an archive and runs Serialize over
 * it. The member initializers are therefore the values of a line that leaves a key out, and
 * changing one changes what such lines mean. ToText runs the same Serialize to write the fields
 * back, so each key is spelled once for both directions.
 */
#pragma once
// The data-object classes of the 38 kinds; rows that share a class differ
// only in name, id and category (SpawnData, GaugeData, BoxData).
#include <cstdint>

#include "game/data/actions/DataObjects.h"

namespace zz::game
{

// The text "Damage:20" gives Damage 20 and Knockback 0, because the missing key leaves the
// initializer alone; null text gives 10 and 0.
class HitData final : public DataObjectOf<HitData>
{
public:
    int32_t Damage{10};
    int32_t Knockback{0};
    void Serialize(KeyValueArchive& archive) override
    {
        // The key is the contract with the script text and is independent of the member name.
        // Renaming the key cuts off existing lines, which then fall back to the default.
        KeyValueArchive::SerializeField(archive, u"Damage", Damage);
        KeyValueArchive::SerializeField(archive, u"Knockback", Knockback);
    }
};

// Frames starts at 1, unlike most other Frames fields here, so a line giving only Speed still has
// one frame.
class MoveData final : public DataObjectOf<MoveData>
{
public:
    int32_t Speed{0};
    int32_t Frames{1};
    void Serialize(KeyValueArchive& archive) override
    {
        KeyValueArchive::SerializeField(archive, u"Speed", Speed);
        KeyValueArchive::SerializeField(archive, u"Frames", Frames);
    }
};

class SoundData final : public DataObjectOf<SoundData>
{
public:
    Text Clip;
    // The only float in these records, so it alone depends on how the archive parses and prints
    // fractions.
    float Volume{1.0f};
    void Serialize(KeyValueArchive& archive) override
    {
        KeyValueArchive::SerializeField(archive, u"Clip", Clip);
        KeyValueArchive::SerializeField(archive, u"Volume", Volume);
    }
};

class CameraData final : public DataObjectOf<CameraData>
{
public:
    int32_t Shake{0};
    void Serialize(KeyValueArchive& archive) override { KeyValueArchive::SerializeField(archive, u"Shake", Shake); }
};

// The two texts are read independently: a line with only Prefab leaves Bone empty, and users of
// the record have to expect that.
class EffectData final : public DataObjectOf<EffectData>
{
public:
    Text Prefab;
    Text Bone;
    void Serialize(KeyValueArchive& archive) override
    {
        KeyValueArchive::SerializeField(archive, u"Prefab", Prefab);
        KeyValueArchive::SerializeField(archive, u"Bone", Bone);
    }
};

class FlashData final : public DataObjectOf<FlashData>
{
public:
    // Also the value left when a line has no Color, so an explicit -1 and a missing key look the
    // same afterwards.
    int32_t Color{-1};
    int32_t Frames{2};
    void Serialize(KeyValueArchive& archive) override
    {
        KeyValueArchive::SerializeField(archive, u"Color", Color);
        KeyValueArchive::SerializeField(archive, u"Frames", Frames);
    }
};

// A line with just a Name has On true; false has to be written out.
class TrailData final : public DataObjectOf<TrailData>
{
public:
    Text Name;
    bool On{true};
    void Serialize(KeyValueArchive& archive) override
    {
        KeyValueArchive::SerializeField(archive, u"Name", Name);
        KeyValueArchive::SerializeField(archive, u"On", On);
    }
};

// Percent may be left out and is then 50, but Frames starts at 0, so the length has to be given.
class SlowData final : public DataObjectOf<SlowData>
{
public:
    int32_t Percent{50};
    int32_t Frames{0};
    void Serialize(KeyValueArchive& archive) override
    {
        KeyValueArchive::SerializeField(archive, u"Percent", Percent);
        KeyValueArchive::SerializeField(archive, u"Frames", Frames);
    }
};

// Same key as CounterData, but a missing Window means 6 here and 0 there.
class InputData final : public DataObjectOf<InputData>
{
public:
    int32_t Window{6};
    void Serialize(KeyValueArchive& archive) override { KeyValueArchive::SerializeField(archive, u"Window", Window); }
};

// Built by the row "Guard" only; "GuardOn" and "GuardOff" build BoxData instead.
class GuardData final : public DataObjectOf<GuardData>
{
public:
    int32_t Frames{0};
    void Serialize(KeyValueArchive& archive) override { KeyValueArchive::SerializeField(archive, u"Frames", Frames); }
};

// "Frames:12" gives 12 frames at Level 1.
class ArmorData final : public DataObjectOf<ArmorData>
{
public:
    int32_t Frames{0};
    int32_t Level{1};
    void Serialize(KeyValueArchive& archive) override
    {
        KeyValueArchive::SerializeField(archive, u"Frames", Frames);
        KeyValueArchive::SerializeField(archive, u"Level", Level);
    }
};

class JumpData final : public DataObjectOf<JumpData>
{
public:
    int32_t Height{0};
    void Serialize(KeyValueArchive& archive) override { KeyValueArchive::SerializeField(archive, u"Height", Height); }
};

class LandData final : public DataObjectOf<LandData>
{
public:
    int32_t Frames{0};
    void Serialize(KeyValueArchive& archive) override { KeyValueArchive::SerializeField(archive, u"Frames", Frames); }
};

class TurnData final : public DataObjectOf<TurnData>
{
public:
    bool Facing{false};
    void Serialize(KeyValueArchive& archive) override { KeyValueArchive::SerializeField(archive, u"Facing", Facing); }
};

class DashData final : public DataObjectOf<DashData>
{
public:
    int32_t Distance{0};
    int32_t Frames{0};
    void Serialize(KeyValueArchive& archive) override
    {
        KeyValueArchive::SerializeField(archive, u"Distance", Distance);
        KeyValueArchive::SerializeField(archive, u"Frames", Frames);
    }
};

// Shares the key Clip with SoundData but reads no Volume.
class ShoutData final : public DataObjectOf<ShoutData>
{
public:
    Text Clip;
    void Serialize(KeyValueArchive& archive) override { KeyValueArchive::SerializeField(archive, u"Clip", Clip); }
};

// Built by both "Spawn" and "SpawnAt". A line with only a Prefab has Count 1.
class SpawnData final : public DataObjectOf<SpawnData>
{
public:
    Text Prefab;
    int32_t Count{1};
    void Serialize(KeyValueArchive& archive) override
    {
        KeyValueArchive::SerializeField(archive, u"Prefab", Prefab);
        KeyValueArchive::SerializeField(archive, u"Count", Count);
    }
};

// Into is kept as plain text and not resolved here, so a name that matches nothing still loads.
class CancelData final : public DataObjectOf<CancelData>
{
public:
    Text Into;
    void Serialize(KeyValueArchive& archive) override { KeyValueArchive::SerializeField(archive, u"Into", Into); }
};

class HideData final : public DataObjectOf<HideData>
{
public:
    Text Part;
    void Serialize(KeyValueArchive& archive) override { KeyValueArchive::SerializeField(archive, u"Part", Part); }
};

// Serves both "Gain" and "Spend". The object does not record which row built it, so the direction
// has to come from the row's name or id, kept by the caller.
class GaugeData final : public DataObjectOf<GaugeData>
{
public:
    int32_t Amount{0};
    void Serialize(KeyValueArchive& archive) override { KeyValueArchive::SerializeField(archive, u"Amount", Amount); }
};

// Ticks starts at 60, while StatusData's Ticks starts at 0; the two defaults are not
// interchangeable.
class BuffData final : public DataObjectOf<BuffData>
{
public:
    int32_t Kind{0};
    int32_t Ticks{60};
    void Serialize(KeyValueArchive& archive) override
    {
        KeyValueArchive::SerializeField(archive, u"Kind", Kind);
        KeyValueArchive::SerializeField(archive, u"Ticks", Ticks);
    }
};

class RumbleData final : public DataObjectOf<RumbleData>
{
public:
    int32_t Strength{1};
    void Serialize(KeyValueArchive& archive) override
    {
        KeyValueArchive::SerializeField(archive, u"Strength", Strength);
    }
};

// Shared by four rows, "BoxOn", "BoxOff", "GuardOn" and "GuardOff", so a field or default changed
// here affects all of them. On and off are told apart by the row, not by this object.
class BoxData final : public DataObjectOf<BoxData>
{
public:
    int32_t Track{0};
    int32_t Layer{0};
    void Serialize(KeyValueArchive& archive) override
    {
        KeyValueArchive::SerializeField(archive, u"Track", Track);
        KeyValueArchive::SerializeField(archive, u"Layer", Layer);
    }
};

class ThrowData final : public DataObjectOf<ThrowData>
{
public:
    Text Target;
    void Serialize(KeyValueArchive& archive) override { KeyValueArchive::SerializeField(archive, u"Target", Target); }
};

class ReleaseData final : public DataObjectOf<ReleaseData>
{
public:
    int32_t Speed{0};
    void Serialize(KeyValueArchive& archive) override { KeyValueArchive::SerializeField(archive, u"Speed", Speed); }
};

class LockData final : public DataObjectOf<LockData>
{
public:
    int32_t Frames{0};
    void Serialize(KeyValueArchive& archive) override { KeyValueArchive::SerializeField(archive, u"Frames", Frames); }
};

// All has to be set explicitly; a line without arguments leaves it false.
class UnlockData final : public DataObjectOf<UnlockData>
{
public:
    bool All{false};
    void Serialize(KeyValueArchive& archive) override { KeyValueArchive::SerializeField(archive, u"All", All); }
};

// "Key:Ball,Speed:8" fills both fields; without Speed the record holds 0, not some default of the
// named projectile.
class ProjectileData final : public DataObjectOf<ProjectileData>
{
public:
    Text Key;
    int32_t Speed{0};
    void Serialize(KeyValueArchive& archive) override
    {
        KeyValueArchive::SerializeField(archive, u"Key", Key);
        KeyValueArchive::SerializeField(archive, u"Speed", Speed);
    }
};

class StatusData final : public DataObjectOf<StatusData>
{
public:
    Text Key;
    int32_t Ticks{0};
    void Serialize(KeyValueArchive& archive) override
    {
        KeyValueArchive::SerializeField(archive, u"Key", Key);
        KeyValueArchive::SerializeField(archive, u"Ticks", Ticks);
    }
};

// Key is stored as given and not looked up here.
class TextData final : public DataObjectOf<TextData>
{
public:
    Text Key;
    void Serialize(KeyValueArchive& archive) override { KeyValueArchive::SerializeField(archive, u"Key", Key); }
};

class CounterData final : public DataObjectOf<CounterData>
{
public:
    int32_t Window{0};
    void Serialize(KeyValueArchive& archive) override { KeyValueArchive::SerializeField(archive, u"Window", Window); }
};

class EndData final : public DataObjectOf<EndData>
{
public:
    int32_t Blend{0};
    void Serialize(KeyValueArchive& archive) override { KeyValueArchive::SerializeField(archive, u"Blend", Blend); }
};

} // namespace zz::game
