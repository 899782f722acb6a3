/*
 * Resets the sub-emitter list and converts the older layout of six named references into list
 * entries.
 */
#include "Runtime/ParticleSystem/Modules/SubModule.h"

void SubModule::Reset()
{
    enabled = false;
    subEmitters.resize_initialized(1);
}

void SubModule::ReadFixedEmitters(ConvertingReadTransfer& transfer)
{
    // The row number is stored as the entry's type, so the rows must stay in SubEmitterType order.
    static const char* const kPairs[3][2] = {{"subEmitterBirth", "subEmitterBirth1"},
                                             {"subEmitterCollision", "subEmitterCollision1"},
                                             {"subEmitterDeath", "subEmitterDeath1"}};
    // Drops the entry the constructor's Reset made, which would otherwise precede the converted
    // ones.
    subEmitters.clear();
    for (int32_t type = 0; type < 3; ++type)
    {
        PPtr<ParticleSystem> pair[2];
        transfer.Transfer(pair[0], kPairs[type][0]);
        transfer.Transfer(pair[1], kPairs[type][1]);
        for (const PPtr<ParticleSystem>& emitter : pair)
            if (!emitter.IsNull())
            {
                SubEmitterData entry;
                entry.emitter = emitter;
                entry.type = type;
                subEmitters.push_back(entry);
            }
    }
    // Keeps the list at one entry or more, as Reset does.
    if (subEmitters.empty())
        subEmitters.push_back(SubEmitterData());
}
