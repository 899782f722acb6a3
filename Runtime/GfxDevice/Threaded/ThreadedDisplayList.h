#pragma once

// A recorded stretch of device commands, replayed any number of times. The
// list keeps its own copy of the bytes and the patches: where draw-time
// shader values lie in the bytes and how to find them again. Every call
// evaluates the patches against the call's property sheet and the device's
// built-in values; the bytes are rewritten on the thread that replays them
// (the worker in threaded mode, the caller otherwise), just before the
// replay reads them.

#include <cstdint>
#include <vector>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/ThreadSharedObject.h"
#include "Runtime/Shaders/GpuProgramParamSet.h"

class GfxDeviceClient;
class ShaderPropertySheet;
class StreamBuffer;
struct BuiltinShaderValues;

class GfxDisplayList : public ThreadSharedObject
{
public:
    virtual void Call(const ShaderPropertySheet* properties) = 0;
};

class ThreadedDisplayList : public GfxDisplayList
{
public:
    // Element sizes of the five patch kinds (floats, vectors, matrices,
    // textures, integers).
    static const uint32_t kElementBytes[GpuPatchInfo::kKindCount];

    ThreadedDisplayList(GfxDeviceClient* client, const uint8_t* bytes, uint32_t size, const GpuPatchInfo& patches);
    ~ThreadedDisplayList() override;

    void Call(const ShaderPropertySheet* properties) override;

    void SetSlotState(bool shadersBound, const uint8_t programActive[6], uint32_t stencilOrMask);
    // References of the lists this one calls, dropped with it.
    void TakeCalledLists(std::vector<GfxDisplayList*>& lists);
    const uint8_t* GetData() const { return m_Bytes.data(); }
    uint32_t GetSize() const { return uint32_t(m_Bytes.size()); }
    const GpuPatchInfo& GetPatches() const { return m_Patches; }
    // Bytes the patch values of one call take in the stream, per kind.
    uint32_t GetPatchValueBytes(int kind) const;

    // Writes the values of every patch of `kind`, one after the other.
    void EvaluatePatches(int kind, const ShaderPropertySheet* sheet, const BuiltinShaderValues& builtins,
                         uint8_t* out) const;
    // Worker side of a call: copies the values read from the stream into
    // the bytes at each patch's offset.
    void ApplyPatchValues(StreamBuffer& stream);

private:
    void PatchInPlace(const ShaderPropertySheet* sheet, const BuiltinShaderValues& builtins);

    GfxDeviceClient* m_Client;
    dynamic_array<uint8_t> m_Bytes{kMemDynamicArray};
    GpuPatchInfo m_Patches;
    bool m_ShadersBound = false;
    uint8_t m_ProgramActive[6] = {};
    uint32_t m_StencilOrMask = 0;
    std::vector<GfxDisplayList*> m_CalledLists;
};
