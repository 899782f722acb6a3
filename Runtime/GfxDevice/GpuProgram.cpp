/*
 * Decides which serialized program types the current device can run, builds programs through
 * function pointers the device modules install, and caches vertex declarations by channel layout.
 * The support check and the factory repeat the same type ranges, so a change to one needs the same
 * change in the other. A new declaration first goes into a pending map under a mutex; a later
 * merge moves it to the main map, which lookups read without a lock.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
GpuProgramBuilders g_Builders;

int CurrentRenderer()
{
    GfxDevice* device = GetRealGfxDeviceUnchecked();
    return device != nullptr ? device->GetRenderer() : kGfxRendererNone;
}

bool IsGLESRenderer(int renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLCore;
}

bool IsNeverSupported(int type)
{
    return type == kGpuProgramGLLegacy || (type >= 9 && type <= 22);
}
} // namespace

GpuProgram::GpuProgram()
{
    for (int32_t& slot : m_VertexInputMap)
        slot = -1;
}

int IsGpuProgramTypeSupported(int type)
{
    const int renderer = CurrentRenderer();
    // This test comes first, so without a device even a never supported type gets 0.
    if (renderer == kGfxRendererNone)
        return 0;
    if (IsNeverSupported(type))
        return 1;
    if (type >= kGpuProgramGLES31AEP && type <= kGpuProgramGLCore43)
        return IsGLESRenderer(renderer) && GetGraphicsCaps().IsAcceptedGLSLProgramType(type) ? 0 : 1;
    if (type == kGpuProgramMetalVS || type == kGpuProgramMetalFS)
        return renderer == kGfxRendererMetal ? 0 : 1;
    if (type == kGpuProgramNotSupportedHere)
        return 1;
    // Codes without a rule, such as 0 or 26, also end up here; CreateGpuProgram then logs a
    // warning for them and returns null.
    return 0;
}

void SetGpuProgramBuilders(const GpuProgramBuilders& builders)
{
    g_Builders = builders;
}

const GpuProgramBuilders& GetGpuProgramBuilders()
{
    return g_Builders;
}

GpuProgram* CreateGpuProgram(int type, const void* code, size_t codeSize, CreateGpuProgramOutput& output)
{
    const int renderer = CurrentRenderer();
    if (IsNeverSupported(type) || type == kGpuProgramNotSupportedHere)
        return nullptr;
    if (type >= kGpuProgramGLES31AEP && type <= kGpuProgramGLCore43)
    {
        if (!IsGLESRenderer(renderer) || !GetGraphicsCaps().IsAcceptedGLSLProgramType(type) ||
            g_Builders.createGLSL == nullptr)
            return nullptr;
        return g_Builders.createGLSL(code, codeSize, output);
    }
    if (type == kGpuProgramMetalVS || type == kGpuProgramMetalFS)
    {
        if (renderer != kGfxRendererMetal || g_Builders.createMetal == nullptr)
            return nullptr;
        return g_Builders.createMetal(type, code, codeSize, output);
    }
    // clang-format off
    WriteLogMessage("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader asset from an old Zazav version.", 0, "", 0, kLogWarning);
    // clang-format on
    return nullptr;
}

// ---- vertex declarations ----

bool VertexChannelLayoutLess::operator()(const VertexChannelLayout& a, const VertexChannelLayout& b) const
{
    // Every field is a uint8_t, so there is no padding and equal layouts have equal bytes.
    return std::memcmp(&a, &b, sizeof(VertexChannelLayout)) < 0;
}

VertexDeclarationCache::VertexDeclarationCache() = default;

VertexDeclarationCache::~VertexDeclarationCache()
{
    // Derived caches clear themselves: the destroy operation is theirs.
}

VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelLayout& key)
{
    Map::const_iterator hit = m_Main.find(key);
    if (hit != m_Main.end())
        return hit->second;
    Mutex::AutoLock lock(m_Mutex);
    Map::iterator pending = m_Pending.lower_bound(key);
    // lower_bound gives the first key not less than the wanted one, so it matches if the wanted
    // key is not less either. Otherwise the same iterator serves as the insertion hint.
    if (pending != m_Pending.end() && !VertexChannelLayoutLess()(key, pending->first))
        return pending->second;
    // Creation stays under the lock, so two threads missing on the same key share one declaration.
    VertexDeclaration* declaration = CreateVertexDeclaration(key);
    m_Pending.emplace_hint(pending, key, declaration);
    return declaration;
}

void VertexDeclarationCache::MergePending()
{
    Mutex::AutoLock lock(m_Mutex);
    // A key already in the main map keeps its declaration.
    m_Main.merge(m_Pending);
    // merge leaves behind just the entries whose key the main map already holds.
    for (Map::value_type& dropped : m_Pending)
        DestroyVertexDeclaration(dropped.second);
    m_Pending.clear();
}

void VertexDeclarationCache::Clear()
{
    // Merging first puts all surviving declarations into one map, so a single loop destroys them.
    MergePending();
    for (Map::value_type& entry : m_Main)
        DestroyVertexDeclaration(entry.second);
    m_Main.clear();
}

size_t VertexDeclarationCache::GetPendingCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Pending.size();
}
