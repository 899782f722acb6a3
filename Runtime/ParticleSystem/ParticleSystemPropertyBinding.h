#pragma once

// Animatable module properties: the animation binding of ParticleSystem
// (custom binding kind 27) over one property table per module. Clip curves
// name a property ("EmissionModule.rateOverTime.scalar"), bind by the
// CRC-32 of the name and read and write it as a float.

#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Player/AnimationBindingInterface.h"

class ParticleSystem;
class IParticleSystemModulePropertyBindings;

enum : int32_t
{
    kParticleBoolValueType = 100001,
    kParticleFloatValueType = 100002,
    kParticleUnboundValueType = -1,
    kParticleSystemPersistentTypeID = 198,
    kParticleSystemBindingKind = 27,
};

struct PropertyBindingEntry
{
    uint32_t attributeHash;
    IParticleSystemModulePropertyBindings* table;
    int32_t valueType;
    int32_t index;
    const char* name;
};

class IParticleSystemModulePropertyBindings
{
public:
    virtual ~IParticleSystemModulePropertyBindings() = default;
    virtual void GenerateBindings(dynamic_array<PropertyBindingEntry>& entries) = 0;
    // 0 for an index the table does not have; never waits for the jobs.
    virtual float GetValue(ParticleSystem& system, uint32_t index) const = 0;
    // Completes the particle jobs first (but for the main settings); an
    // unknown index changes nothing and waits for nothing. No checks run.
    virtual void SetValue(ParticleSystem& system, uint32_t index, float value) const = 0;
};

// The animation interface's operations under its own names: GetFloatValue
// and SetFloatValue read and write (ReadFloat, WriteFloat), the object
// reference pair does nothing (WriteObjectReference, ReadObjectReference),
// GenerateBinding resolves a name (ResolveAttribute) and BindValue binds it
// (PrepareBinding).
class ParticleSystemPropertyBinding final : public IAnimationBinding
{
public:
    ParticleSystemPropertyBinding();
    ~ParticleSystemPropertyBinding() override;

    float GetFloatValue(const BoundCurve& bind) const override;
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override;
    int32_t BindValue(void* target, const GenericBinding& binding, uint32_t& outIndex) const override;

    // The entry of a hash (the first in sort order when hashes repeat);
    // null when absent.
    // Inline: every animated read and write asks it.
    const PropertyBindingEntry* FindEntry(uint32_t hash) const
    {
        for (uint32_t at = SlotOfHash(hash, m_SlotMask);; at = (at + 1) & m_SlotMask)
        {
            const uint32_t slot = m_Slots[at];
            if (slot == 0)
                return nullptr;
            const PropertyBindingEntry& entry = m_Entries[slot - 1];
            if (entry.attributeHash == hash)
                return &entry;
        }
    }
    const dynamic_array<PropertyBindingEntry>& GetEntries() const { return m_Entries; }

private:
    static uint32_t SlotOfHash(uint32_t hash, uint32_t mask) { return (hash * 2654435761u >> 7) & mask; }
    enum
    {
        kTableCount = 20
    };
    dynamic_array<PropertyBindingEntry> m_Entries;
    // Open-addressed index over m_Entries by hash (entry index + 1, 0 for
    // empty), built once: every animated write looks its entry up.
    dynamic_array<uint32_t> m_Slots;
    uint32_t m_SlotMask = 0;
    IParticleSystemModulePropertyBindings* m_Tables[kTableCount];
};

// Start-up and shutdown with the particle module: built and registered only
// while the animation module is present.
void CreateParticleSystemPropertyBinding();
void DestroyParticleSystemPropertyBinding();
ParticleSystemPropertyBinding* GetParticleSystemPropertyBinding();
