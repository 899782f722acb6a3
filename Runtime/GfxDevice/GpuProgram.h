#pragma once

// The device-independent bases of GPU programs and vertex declarations: the
// program-type rules (which serialized program types run on the current
// device, and which device class builds them) and the cache that turns a
// vertex channel layout into one declaration for good.

#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/LabelAllocator.h"
#include "Runtime/Threads/Mutex.h"

class GpuProgram
{
public:
    GpuProgram();
    virtual ~GpuProgram() = default;
    virtual bool IsSupported() const { return m_NotSupported == 0; }

    int32_t GetStage() const { return m_Stage; }
    int32_t GetFamily() const { return m_Family; }
    const int32_t* GetVertexInputMap() const { return m_VertexInputMap; }
    void SetVertexInputMap(const int32_t map[kVertexChannelCount])
    {
        for (int i = 0; i < kVertexChannelCount; ++i)
            m_VertexInputMap[i] = map[i];
    }

protected:
    // -1 when constructed; a linked OpenGL ES program serves every stage (6).
    int32_t m_Stage = -1;
    uint8_t m_NotSupported = 0;
    uint8_t m_Flag = 0;
    // 1 OpenGL ES, 2 Metal.
    int32_t m_Family = 1;
    // The attribute slot of each vertex channel, -1 when the program does not
    // read it.
    int32_t m_VertexInputMap[kVertexChannelCount];
};

// What program creation fills besides the program.
struct CreateGpuProgramOutput
{
    GpuProgramParamSet* params = nullptr;
    void* extra = nullptr;
    const char* shaderName = "";
    // The vertex channels the program reads (OpenGL ES), in attribute order.
    uint32_t channelMask = 0;
};

// Program type codes this layer names.
enum GpuProgramType : int
{
    kGpuProgramUnknown = 0,
    kGpuProgramGLLegacy = 1,
    kGpuProgramGLES31AEP = 2,
    kGpuProgramGLES31 = 3,
    kGpuProgramGLES3 = 4,
    kGpuProgramGLES = 5,
    kGpuProgramGLCore32 = 6,
    kGpuProgramGLCore41 = 7,
    kGpuProgramGLCore43 = 8,
    kGpuProgramMetalVS = 23,
    kGpuProgramMetalFS = 24,
    kGpuProgramNotSupportedHere = 25,
};

// 0 when a program of the type may be created on the current device, 1 when
// the shader loader must skip it.
int IsGpuProgramTypeSupported(int programType);

// The builders of the device program classes, installed by the device
// modules; empty ones create nothing.
struct GpuProgramBuilders
{
    GpuProgram* (*createGLSL)(const void* code, size_t size, CreateGpuProgramOutput& output) = nullptr;
    GpuProgram* (*createMetal)(int programType, const void* code, size_t size,
                               CreateGpuProgramOutput& output) = nullptr;
};
void SetGpuProgramBuilders(const GpuProgramBuilders& builders);
const GpuProgramBuilders& GetGpuProgramBuilders();

// The factory behind GfxDevice::CreateGpuProgram.
GpuProgram* CreateGpuProgram(int programType, const void* code, size_t codeSize, CreateGpuProgramOutput& output);

struct VertexChannelLayoutLess
{
    bool operator()(const VertexChannelLayout& a, const VertexChannelLayout& b) const;
};

// One declaration per 32-byte key for the cache's life. Lookups that hit the
// main map take no lock; declarations made since the last merge are found in
// the pending map under the mutex. MergePending and Clear run where nobody
// looks declarations up.
class VertexDeclarationCache
{
public:
    VertexDeclarationCache();
    virtual ~VertexDeclarationCache();
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& key);

    void MergePending();
    // Destroys every declaration (derived destructors call it).
    void Clear();
    size_t GetMainCount() const { return m_Main.size(); }
    size_t GetPendingCount();

protected:
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& key) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

private:
    typedef std::map<VertexChannelLayout, VertexDeclaration*, VertexChannelLayoutLess,
                     LabelAllocator<std::pair<const VertexChannelLayout, VertexDeclaration*>, kMemVertexData>>
        Map;
    Map m_Main;
    Map m_Pending;
    Mutex m_Mutex;
};
