#pragma once

// UVModule: texture-sheet animation: the frame over the particle's life in
// a grid of tiles, whole sheet or one row. Render-shared.

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class UVModule : public ParticleSystemModule
{
public:
    UVModule();
    void Reset();
    void CheckConsistency();

    // Per particle the position in the sheet as a fraction of all frames,
    // in [0, 1); out has n rounded up to four entries.
    void Update(size_t n, const uint32_t* seeds, const float* agePercent, float* out);
    static const uint32_t kStartFrameOffset = 0x56B3DBB0u;
    static const uint32_t kFrameOverTimeOffset = 0x13740583u;
    static const uint32_t kRandomRowOffset = 0xAF502044u;

    static const char* GetTypeString() { return "UVModule"; }
    // "randomRow" is stored last.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferHeader(transfer);
        transfer.Transfer(frameOverTime, "frameOverTime");
        transfer.Transfer(startFrame, "startFrame");
        transfer.Transfer(tilesX, "tilesX");
        transfer.Transfer(tilesY, "tilesY");
        transfer.Transfer(animationType, "animationType");
        transfer.Transfer(rowIndex, "rowIndex");
        transfer.Transfer(cycles, "cycles");
        transfer.Transfer(uvChannelMask, "uvChannelMask");
        transfer.Transfer(flipU, "flipU");
        transfer.Transfer(flipV, "flipV");
        transfer.Transfer(randomRow, "randomRow");
        transfer.Align();
    }

    MinMaxCurve frameOverTime;
    MinMaxCurve startFrame;
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    int32_t animationType = 0;
    int32_t rowIndex = 0;
    float cycles = 1.0f;
    bool randomRow = true;
    int32_t uvChannelMask = -1;
    float flipU = 0.0f;
    float flipV = 0.0f;
};
