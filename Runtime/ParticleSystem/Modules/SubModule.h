#pragma once

// SubModule: the systems that emit at the birth, collision or death of this
// system's particles. Block version 2 (version 1 held six fixed references).

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class ParticleSystem;

enum SubEmitterType : int32_t
{
    kSubEmitterBirth = 0,
    kSubEmitterCollision = 1,
    kSubEmitterDeath = 2,
};

// What emitted particles inherit from their parent particle.
enum SubEmitterInherit : int32_t
{
    kSubEmitterInheritColor = 1,
    kSubEmitterInheritSize = 2,
    kSubEmitterInheritRotation = 4,
};

struct SubEmitterData
{
    PPtr<ParticleSystem> emitter;
    int32_t type = kSubEmitterBirth;
    int32_t properties = 0;

    static const char* GetTypeString() { return "SubEmitterData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(emitter, "emitter");
        transfer.Transfer(type, "type");
        transfer.Transfer(properties, "properties");
    }
};

class SubModule : public ParticleSystemModule
{
public:
    SubModule() { Reset(); }
    // Exactly one entry; a new one names no emitter.
    void Reset();

    static const char* GetTypeString() { return "SubModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TransferHeader(transfer);
        if constexpr (kIsConvertingRead<TransferFunction>)
            if (transfer.IsStoredVersionAtMost(1))
            {
                ReadFixedEmitters(transfer);
                return;
            }
        transfer.Transfer(subEmitters, "subEmitters");
    }

    // The entries, except that one entry naming nothing counts as 0.
    int32_t GetSubEmitterCount() const;
    // The usable systems (resolved, active in the hierarchy), grouped birth,
    // collision, death and each group by instance id, repeats dropped.
    int32_t GetSubEmitters(ParticleSystem** systems, uint32_t* properties, int32_t& births, int32_t& collisions,
                           int32_t& deaths) const;

    dynamic_array<SubEmitterData> subEmitters;

private:
    void ReadFixedEmitters(ConvertingReadTransfer& transfer);
};
