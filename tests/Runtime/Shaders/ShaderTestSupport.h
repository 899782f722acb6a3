/*
 * Carries plain structures to bytes and back through the stream transfers, or into a differently
 * laid out type by way of a type tree. The device counts and copies the calls made to it, and each
 * program it creates takes its verdict from the supports callback. A test sets up that callback
 * and stageOfPrograms before programs are created, installs the device with ScopedTestDevice, runs
 * the code under test and then reads the public fields.
 */
#pragma once

// What the shader-format and pass suites share: stream and type-tree round
// trips of plain structures, and a device that records what passes ask of
// it and whose GPU programs a test can refuse.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "tests/support/gfx/RecordingGfxDevice.h"

// T has to offer a static GetTypeString and be acceptable to TransferRoot. The writer is bound to
// the sink before the transfer, and CompleteWriting runs before the bytes are handed back.
template <class T> dynamic_array<uint8_t> WriteStructToBytes(T& data)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(data, T::GetTypeString());
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Fills data in place. The result is what End() of the cached reader gives, not a success flag.
template <class T> uint64_t ReadStructFromBytes(T& data, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    StreamReadTransfer reader(0);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    reader.TransferRoot(data, T::GetTypeString());
    return reader.GetCachedReader().End();
}

// Reads `bytes`, stored with the type tree of `Stored`, into `data`.
template <class Stored, class T> void ReadConvertedFrom(Stored& stored, T& data)
{
    dynamic_array<uint8_t> bytes = WriteStructToBytes(stored);
    TypeTree tree;
    // The tree is built from the same object that was just written, so it describes exactly these
    // bytes. The transfer then walks that tree while filling a T whose fields may differ from
    // those of Stored.
    BuildTypeTreeOf(stored, Stored::GetTypeString(), tree, 0);
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    transfer.TransferRoot(data, T::GetTypeString());
}

class FakeGpuProgram : public GpuProgram
{
public:
    FakeGpuProgram(bool supported, int stage, int type)
    {
        // The flag is a negative one: a supported program stores 0, a refused one 1.
        m_NotSupported = supported ? 0 : 1;
        m_Stage = stage;
        programType = type;
    }
    int programType;
};

// A null device that keeps what the pass application did.
class ShaderRecordingDevice : public RecordingGfxDevice
{
public:
    explicit ShaderRecordingDevice(int renderer = kGfxRendererOpenGLES3x) { SetRenderer(renderer); }

    // Refuses GPU programs whose code starts with this byte.
    std::function<bool(const std::vector<uint8_t>& code)> supports = [](const std::vector<uint8_t>&) { return true; };
    // Copied into each program at creation, so a change affects later programs only.
    int stageOfPrograms = 1;
    int createdPrograms = 0;
    int destroyedPrograms = 0;
    int setShadersCalls = 0;
    // Borrowed pointers from the latest SetShadersMainThread call. DestroyGpuProgram leaves them
    // as they are, so after it they may be compared but not dereferenced.
    GpuProgram* lastPrograms[kShaderTypeCount] = {};
    std::vector<std::string> stateCalls;
    GfxBlendState lastBlend;
    GfxDepthState lastDepth;
    GfxRasterState lastRaster;
    GfxStencilState lastStencil;
    // Starts at -1 so that a test can tell an untouched reference from one set to 0.
    int lastStencilRef = -1;
    int stencilStateCalls = 0;
    std::vector<std::pair<int, int>> constantBuffers;
    std::vector<std::string> programNames;

    GpuProgram* CreateGpuProgram(int programType, const void* code, size_t size, CreateGpuProgramOutput&) override
    {
        createdPrograms++;
        std::vector<uint8_t> bytes(static_cast<const uint8_t*>(code), static_cast<const uint8_t*>(code) + size);
        // A refused program is still counted and returned as an object, never as null; only its
        // flag differs. The caller owns it until it comes back through DestroyGpuProgram.
        return new FakeGpuProgram(supports(bytes), stageOfPrograms, programType);
    }
    void DestroyGpuProgram(GpuProgram* program) override
    {
        destroyedPrograms++;
        delete program;
    }
    void SetGpuProgramName(GpuProgram*, const char* name) override { programNames.push_back(name); }
    void SetShadersMainThread(GpuProgram* const programs[kShaderTypeCount], GpuProgramParamSet* const*,
                              const ShaderPropertySheet*) override
    {
        setShadersCalls++;
        for (int i = 0; i < kShaderTypeCount; ++i)
            lastPrograms[i] = programs[i];
    }
    // Keeps the id and size of each update in call order; the contents are dropped.
    void UpdateConstantBuffer(int id, int size, const void*) override { constantBuffers.emplace_back(id, size); }
    void SetBlendState(const DeviceBlendState* state) override
    {
        stateCalls.push_back("blend");
        // Copied by value, so the record does not depend on how long the caller's device state
        // lives.
        lastBlend = state->sourceState;
    }
    void SetDepthState(const DeviceDepthState* state) override
    {
        stateCalls.push_back("depth");
        lastDepth = state->sourceState;
    }
    void SetRasterState(const DeviceRasterState* state) override
    {
        stateCalls.push_back("raster");
        lastRaster = state->sourceState;
    }
    void SetStencilState(const DeviceStencilState* state, int reference) override
    {
        stateCalls.push_back("stencil");
        stencilStateCalls++;
        lastStencil = state->sourceState;
        lastStencilRef = reference;
    }
};

// Installs a device as the current and real one while it lives.
class ScopedTestDevice
{
public:
    // The device is not owned and must outlive this object. The destructor sets both pointers to
    // null instead of restoring earlier ones, so scopes must not be nested.
    explicit ScopedTestDevice(GfxDevice* device)
    {
        SetGfxDevice(device);
        SetRealGfxDevice(device);
    }
    ~ScopedTestDevice()
    {
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
};
