// Applying a pass to the device: variant choice by keywords, GPU programs
// made on first use, failed variants avoided, render states, grab passes,
// the built-in time values.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/StaticObject.h"

namespace ShaderLab
{
namespace
{
// An empty buffer returns the starting value 2166136261 unchanged. The result depends on byte
// order and on the exact bit patterns, so floats hashed here compare by representation: 0.0 and
// -0.0 give different hashes.
uint32_t HashBytes(const void* data, size_t size)
{
    // FNV-1a; any fixed hash will do, nothing is stored.
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 16777619u;
    return h;
}

// Mixes each 64-bit word with shifts and a multiply, then folds the upper half into the lower. The
// fold matters because the variant cache takes its slot from the low bits of the 32-bit result.
uint32_t HashMask(const ShaderKeywordMask& mask)
{
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (uint64_t w : mask.words)
    {
        h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
    }
    return uint32_t(h ^ (h >> 32));
}

// This mask doubles as the marker of a free slot in the variant cache: LookupCache stops its probe
// on it and InsertCache writes over it.
ShaderKeywordMask AllOnesMask()
{
    ShaderKeywordMask m;
    for (uint64_t& w : m.words)
        w = ~uint64_t(0);
    return m;
}

bool Contains(const std::vector<ShaderKeywordMask>& list, const ShaderKeywordMask& mask)
{
    return std::find(list.begin(), list.end(), mask) != list.end();
}

// Having no device counts as kGfxRendererNone. CheckGpuProgram and AddSubProgram then accept
// variants that have no working GPU program, so shaders can be loaded without marking everything
// failed.
int CurrentRenderer()
{
    const GfxDevice* device = GetRealGfxDeviceUnchecked();
    return device != nullptr ? device->GetRenderer() : kGfxRendererNone;
}

// Handed to the device as a callback, so that it can delete a sub-program through a void pointer
// without knowing the type. The pointer must come from a SubProgram, since the cast is unchecked.
void DeleteSubProgramNow(void* subProgram)
{
    delete static_cast<SubProgram*>(subProgram);
}

ErrorShaderServices g_ErrorServices;

// A state value is either a literal, marked by name id -1, or the name of a property whose first
// component is looked up in the two sheets. The literal case touches neither sheet.
float Evaluate(const StateValue& v, const ShaderPropertySheet* material, const ShaderPropertySheet* global)
{
    if (v.nameId == -1)
        return v.val;
    ResolvedProperty out;
    return ResolveFloatProperty(material, global, v.nameId, out)[0];
}

// Truncates toward zero; what does not fit an int saturates, NaN is 0.
int TruncToInt(float f)
{
    // NaN is the one value that differs from itself. The tests come before the cast because
    // converting NaN or an out-of-range float to int is undefined in C++.
    if (!(f == f))
        return 0;
    // Floats just below 2^31 are 128 apart, so 2147483520 is the largest one under the limit. It
    // and everything above it return 2147483647.
    if (f >= 2147483520.0f)
        return 2147483647;
    if (f <= -2147483648.0f)
        return int(-2147483647 - 1);
    return int(f);
}

// Truncates first and bounds afterwards, so a NaN becomes 0 before the limits apply. With limits 0
// and 10, 10.9 gives 10, -3 gives 0 and 300 gives 10.
int Clamped(float f, int low, int high)
{
    return std::min(high, std::max(low, TruncToInt(f)));
}
} // namespace

// ---- sub-programs ----

SubProgram::SubProgram(const char* shaderName, int programType, const void* code, size_t codeSize,
                       PropertyIdList* propertiesUsed, const ShaderKeywordMask& keywords)
    : m_Keywords(keywords), m_ProgramType(programType),
      m_Code(static_cast<const uint8_t*>(code), static_cast<const uint8_t*>(code) + codeSize),
      m_ShaderName(shaderName != nullptr ? shaderName : ""), m_PropertiesUsed(propertiesUsed)
{
}

// Takes the pointer out atomically before giving the program up. While a device exists the program
// goes back through it, as the device made it; after the device is gone a plain delete is what
// remains.
SubProgram::~SubProgram()
{
    GpuProgram* program = m_GpuProgram.exchange(nullptr);
    if (program == nullptr)
        return;
    if (GfxDevice* device = GetGfxDeviceUnchecked())
        device->DestroyGpuProgram(program);
    else
        delete program;
}

// Does not delete directly while a device exists: the device receives the pointer and ends its
// life through the deleter installed just before, so the deleter has to be set first. Null is
// accepted and ignored.
void DestroySubProgram(SubProgram* subProgram)
{
    if (subProgram == nullptr)
        return;
    SetGfxSubProgramDeleter(&DeleteSubProgramNow);
    if (GfxDevice* device = GetGfxDeviceUnchecked())
        device->DestroySubProgram(subProgram);
    else
        delete subProgram;
}

// Compiles the stored code on first use; later calls return at once. A program that the device
// made but does not support is published too, so it is not compiled again, and callers have to
// test IsSupported as CheckGpuProgram does. Without a device, or when creation returns null,
// nothing changes and a later call tries again.
void SubProgram::CreateGpuProgram()
{
    if (GetGpuProgram() != nullptr)
        return;
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr)
        return;
    GpuProgramParamSet filled;
    CreateGpuProgramOutput output;
    output.params = &filled;
    output.shaderName = m_ShaderName.c_str();
    std::vector<uint8_t> code = m_Code;
    GpuProgram* program = device->CreateGpuProgram(m_ProgramType, code.data(), code.size(), output);
    if (program == nullptr)
        return;
    if (program->IsSupported())
    {
        device->SetGpuProgramName(program, m_ShaderName.c_str());
        program->SetVertexInputMap(m_Channels.targets);
    }
    // A program that names its inputs (GLSL attributes) reports the channels
    // it reads: draws bind those, not only the blob's (often empty) source
    // map. Set before the program is published; racing builders add the same bits.
    if (program->IsSupported() && output.channelMask != 0)
        std::atomic_ref<uint32_t>(m_Channels.sourceMap).fetch_or(output.channelMask, std::memory_order_relaxed);
    GpuProgram* expected = nullptr;
    // Several threads may compile the same variant. The first to swap its pointer in wins; the
    // others see a non-null expected value, destroy their own program and leave, so one program
    // per variant remains.
    if (!m_GpuProgram.compare_exchange_strong(expected, program, std::memory_order_acq_rel))
    {
        device->DestroyGpuProgram(program);
        return;
    }
    // A program whose only uniforms are built-in matrices (the error
    // shader: a literal colour and the MVP) is device-filled too; keeping
    // the stored set would never upload its matrices.
    bool builtinMatrices = false;
    // A location of zero or more means the program uses that matrix. One such matrix is enough to
    // make the set device-filled.
    for (int i = 0; i < kBuiltinObjectMatrixCount; ++i)
        builtinMatrices = builtinMatrices || filled.GetBuiltinMatrixParams()[i].location >= 0;
    const bool deviceFilled = !filled.GetValueParams().empty() || !filled.GetTextureParams().empty() ||
                              !filled.GetConstantBuffers().empty() || !filled.GetUAVParams().empty() ||
                              !filled.GetBufferParams().empty() || builtinMatrices;
    if (deviceFilled)
    {
        if (m_PropertiesUsed != nullptr)
        {
            // Rendering jobs may make the programs of one pass at once.
            static ReadWriteSpinLock s_PropertiesLock;
            // The lock is static, one for all sub-programs, because the property list is passed in
            // from outside and can be shared by several of them. A lock inside each sub-program
            // would not protect it.
            ReadWriteSpinLock::AutoWrite lock(s_PropertiesLock);
            // Keeps the list sorted and free of duplicates: lower_bound finds the place, and an id
            // already there is not added. With 3 and 9 listed, 5 goes between them and a second 9
            // is dropped. Id -1 (no name) and ids carrying tag bits are left out.
            auto insert = [this](int32_t id)
            {
                if (id == -1 || (uint32_t(id) & kFastPropertyNameTagMask) != 0)
                    return;
                auto at = std::lower_bound(m_PropertiesUsed->begin(), m_PropertiesUsed->end(), id);
                if (at == m_PropertiesUsed->end() || *at != id)
                    m_PropertiesUsed->insert(at, id);
            };
            for (const auto& v : filled.GetValueParams())
                insert(v.nameId);
            for (const auto& t : filled.GetTextureParams())
                insert(t.nameId);
        }
        m_Params = filled;
    }
    std::vector<uint8_t>().swap(m_Code);
    std::string().swap(m_ShaderName);
}

// Builds the variant's program and reports whether it can be used. On failure the requested mask
// is recorded as failed, and with failingMask given the variant's own mask as well. The two differ
// when the variant was a best match and not an exact one; recording the variant's own mask is what
// keeps the next search from choosing it again.
bool SubProgram::CheckGpuProgram(Program& program, SubProgram& sub, const ShaderKeywordMask& keywords,
                                 ShaderKeywordMask* failingMask, int& status)
{
    sub.CreateGpuProgram();
    GpuProgram* gpu = sub.GetGpuProgram();
    if ((gpu != nullptr && gpu->IsSupported()) || CurrentRenderer() == kGfxRendererNone)
        return true;
    program.AddFailedKeywordMask(keywords);
    if (failingMask != nullptr)
    {
        program.AddFailedKeywordMask(sub.GetKeywords());
        *failingMask = sub.GetKeywords();
    }
    status = Program::kStatusUnsupported;
    return false;
}

// Each requested keyword the variant has adds 1, and each keyword it has beyond the request costs
// 16. For a request of A and B, variant A+B scores 2, A scores 1, the plain variant 0 and A+C -15.
// A missing keyword costs nothing by itself, so a simpler variant beats one with an unwanted
// feature.
int ComputeKeywordMatchScore(const ShaderKeywordMask& requested, const ShaderKeywordMask& variant)
{
    int score = 0;
    for (int i = 0; i < 4; ++i)
    {
        score += __builtin_popcountll(variant.words[i] & requested.words[i]);
        score -= 16 * __builtin_popcountll(variant.words[i] & ~requested.words[i]);
    }
    return score;
}

// ---- programs ----

Program::Program(int stage, int gpuProgramId) : m_GpuProgramId(gpuProgramId), m_Stage(stage) {}

// The object is built by placement new in storage from ZZ_MALLOC. Its lifetime is counted:
// PassState takes a reference with AddRef and gives it up with ReleaseReference.
Program* CreateProgram(int stage, int gpuProgramId)
{
    void* p = ZZ_MALLOC(kMemShader, sizeof(Program));
    return new (p) Program(stage, gpuProgramId);
}

Program::~Program()
{
    for (SubProgram* sub : m_SubPrograms)
        DestroySubProgram(sub);
}

// Starts from false and scans the masks listed now, so the flag describes the variants present at
// the moment of the call. SetProgram calls it when a program joins a pass.
void Program::UpdateHasShadowVariants()
{
    m_HasShadowVariants = false;
    for (const ShaderKeywordMask& mask : m_KeywordMasks)
        if (mask.IsEnabled(5) || mask.IsEnabled(6) || mask.IsEnabled(7))
            m_HasShadowVariants = true;
}

// Takes ownership of the sub-program. One whose GPU program is not made yet is accepted, since
// support is checked at first use. One already known to be unsupported is destroyed and leaves its
// mask in the failed list. m_SubPrograms and m_KeywordMasks are parallel: index i in one belongs
// to index i in the other, so both change together.
void Program::AddSubProgram(SubProgram* sub)
{
    m_HasSubPrograms = true;
    GpuProgram* gpu = sub->GetGpuProgram();
    if (gpu == nullptr || gpu->IsSupported() || CurrentRenderer() == kGfxRendererNone)
    {
        m_SubPrograms.push_back(sub);
        m_KeywordMasks.push_back(sub->GetKeywords());
        return;
    }
    {
        ReadWriteSpinLock::AutoWrite lock(m_FailedLock);
        if (!Contains(m_FailedMasks, sub->GetKeywords()))
            m_FailedMasks.push_back(sub->GetKeywords());
    }
    DestroySubProgram(sub);
}

void Program::AddFailedKeywordMask(const ShaderKeywordMask& mask)
{
    ReadWriteSpinLock::AutoWrite lock(m_FailedLock);
    if (!Contains(m_FailedMasks, mask))
        m_FailedMasks.push_back(mask);
}

// Returns a copy made under the lock. Callers can then walk it, or take a pass's own lock, without
// holding this one.
std::vector<ShaderKeywordMask> Program::GetFailedKeywordMasks() const
{
    ReadWriteSpinLock::AutoRead lock(m_FailedLock);
    return m_FailedMasks;
}

// Scans all variants and skips those whose mask has failed. The comparison is strict, so of two
// variants with equal scores the one listed first wins. Returns -1 when there are no variants or
// all have failed.
int Program::FindBestSubProgramIndex(const ShaderKeywordMask& keywords)
{
    ReadWriteSpinLock::AutoRead lock(m_FailedLock);
    int best = -1;
    int bestScore = INT32_MIN;
    for (size_t i = 0; i < m_KeywordMasks.size(); ++i)
    {
        const int score = ComputeKeywordMatchScore(keywords, m_KeywordMasks[i]);
        if (score > bestScore && !Contains(m_FailedMasks, m_KeywordMasks[i]))
        {
            best = int(i);
            bestScore = score;
        }
    }
    return best;
}

// Open addressing with linear probing. A miss returns the pointer value -1 and not null, because
// null is a valid cached answer meaning that no variant fits. The loop has no other end than a
// match or a free slot, so it depends on InsertCache leaving slots free.
SubProgram* Program::LookupCache(const ShaderKeywordMask& keywords, uint32_t hash)
{
    ReadWriteSpinLock::AutoRead lock(m_CacheLock);
    if (m_Cache.empty())
        return reinterpret_cast<SubProgram*>(-1);
    const size_t mask = m_Cache.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask)
    {
        const CacheEntry& e = m_Cache[i];
        if (e.mask == AllOnesMask())
            return reinterpret_cast<SubProgram*>(-1);
        if (e.hash == hash && e.mask == keywords)
            return e.subProgram;
    }
}

void Program::InsertCache(const ShaderKeywordMask& keywords, uint32_t hash, SubProgram* subProgram)
{
    ReadWriteSpinLock::AutoWrite lock(m_CacheLock);
    // Keeps the table at most half full: 16 slots hold 8 entries, and the ninth insertion doubles
    // them to 32. Sizes stay powers of two, which lets a bit mask replace the modulo. Old entries
    // are placed again because their slot depends on the table size.
    if ((m_CacheCount + 1) * 2 > m_Cache.size())
    {
        std::vector<CacheEntry> old;
        old.swap(m_Cache);
        m_Cache.assign(std::max<size_t>(16, old.size() * 2), CacheEntry{AllOnesMask(), 0, nullptr});
        m_CacheCount = 0;
        const size_t mask = m_Cache.size() - 1;
        for (const CacheEntry& e : old)
        {
            if (e.mask == AllOnesMask())
                continue;
            size_t i = e.hash & mask;
            while (!(m_Cache[i].mask == AllOnesMask()))
                i = (i + 1) & mask;
            m_Cache[i] = e;
            m_CacheCount++;
        }
    }
    const size_t mask = m_Cache.size() - 1;
    size_t i = hash & mask;
    while (!(m_Cache[i].mask == AllOnesMask()))
    {
        // Another job filled it meanwhile.
        if (m_Cache[i].hash == hash && m_Cache[i].mask == keywords)
            return;
        i = (i + 1) & mask;
    }
    m_Cache[i] = CacheEntry{keywords, hash, subProgram};
    m_CacheCount++;
}

// The cache holds plain pointers to sub-programs, so it has to be emptied before any of them is
// destroyed.
void Program::ClearVariantCache()
{
    ReadWriteSpinLock::AutoWrite lock(m_CacheLock);
    m_Cache.clear();
    m_CacheCount = 0;
}

// Answers from the cache when it can, otherwise searches for the best variant and builds its
// program. The outcome is in status as well as in the return value: for a failing variant the
// pointer is still returned, with kStatusUnsupported. That result is not cached, so the next call
// searches again with the failed masks left out. A null from a search without a usable variant is
// cached.
SubProgram* Program::FindSubProgram(const ShaderKeywordMask& keywords, ShaderKeywordMask* failingMask, int& status)
{
    status = kStatusOk;
    if (m_GpuProgramId == -1 && m_SubPrograms.empty())
        return nullptr;
    const uint32_t hash = HashMask(keywords);
    SubProgram* cached = LookupCache(keywords, hash);
    if (cached != reinterpret_cast<SubProgram*>(-1))
        return cached;
    const int index = FindBestSubProgramIndex(keywords);
    SubProgram* sub = index >= 0 ? m_SubPrograms[size_t(index)] : nullptr;
    if (sub != nullptr && !SubProgram::CheckGpuProgram(*this, *sub, keywords, failingMask, status))
        return sub;
    InsertCache(keywords, hash, sub);
    return sub;
}

bool Program::HasFailedSubProgram(const std::vector<ShaderKeywordMask>& failed) const
{
    for (const ShaderKeywordMask& mask : m_KeywordMasks)
        if (Contains(failed, mask))
            return true;
    return false;
}

// Destroys the variants whose masks are in the list and returns whether any are left. No job may
// still hold one of them, which is why SelectSubPrograms does not prune under jobified rendering.
bool Program::RemoveFailedSubPrograms(const std::vector<ShaderKeywordMask>& failed)
{
    ClearVariantCache();
    for (size_t i = 0; i < m_SubPrograms.size();)
    {
        if (!Contains(failed, m_KeywordMasks[i]))
        {
            ++i;
            continue;
        }
        DestroySubProgram(m_SubPrograms[i]);
        // The last element fills the gap and i stays where it is, so the moved one is tested too.
        // With A, B, C and B failed, C moves to index 1 and is examined next. This changes the
        // order, and with it which of two equally scored variants wins.
        m_SubPrograms[i] = m_SubPrograms.back();
        m_KeywordMasks[i] = m_KeywordMasks.back();
        m_SubPrograms.pop_back();
        m_KeywordMasks.pop_back();
    }
    return !m_SubPrograms.empty();
}

// ---- pass state ----

PassState::PassState() = default;

// The pass owns one reference for each filled slot, taken in SetProgram, and returns them here.
PassState::~PassState()
{
    for (Program*& program : programs)
        if (program != nullptr)
        {
            program->ReleaseReference();
            program = nullptr;
        }
}

// Slot 0 is refused, as are null programs and types past the end. A program without variants marks
// the whole pass unsupported and is not stored. Masks that already failed in the program are
// merged into the pass, so that variants of its other stages with the same keywords count as
// failed as well.
void PassState::SetProgram(int shaderType, Program* program)
{
    if (program == nullptr || shaderType <= 0 || shaderType >= kShaderTypeCount)
        return;
    if (!program->HasSubPrograms() || program->GetSubProgramCount() == 0)
    {
        unsupported = true;
        return;
    }
    {
        const std::vector<ShaderKeywordMask> failed = program->GetFailedKeywordMasks();
        ReadWriteSpinLock::AutoWrite lock(m_FailedLock);
        for (const ShaderKeywordMask& mask : failed)
            if (!Contains(m_FailedMasks, mask))
                m_FailedMasks.push_back(mask);
    }
    if (programs[shaderType] != nullptr)
        programs[shaderType]->ReleaseReference();
    program->AddRef();
    programs[shaderType] = program;
    program->UpdateHasShadowVariants();
}

// Each program's list is copied first and merged afterwards, so the program's lock and the pass's
// lock are not held together. Duplicates are dropped, which keeps repeated merging from growing
// the list.
void PassState::MergeFailedKeywordMasks()
{
    for (Program* program : programs)
    {
        if (program == nullptr)
            continue;
        const std::vector<ShaderKeywordMask> failed = program->GetFailedKeywordMasks();
        ReadWriteSpinLock::AutoWrite lock(m_FailedLock);
        for (const ShaderKeywordMask& mask : failed)
            if (!Contains(m_FailedMasks, mask))
                m_FailedMasks.push_back(mask);
    }
}

std::vector<ShaderKeywordMask> PassState::GetFailedKeywordMasks() const
{
    ReadWriteSpinLock::AutoRead lock(m_FailedLock);
    return m_FailedMasks;
}

// Failed masks alone are not enough: the answer is true when some program still lists a variant
// with such a mask. After pruning it turns false although the masks stay, and that lets the loop
// in SelectSubPrograms end.
bool PassState::HasFailedVariants() const
{
    ReadWriteSpinLock::AutoRead lock(m_FailedLock);
    if (m_FailedMasks.empty())
        return false;
    for (const Program* program : programs)
        if (program != nullptr && program->HasFailedSubProgram(m_FailedMasks))
            return true;
    return false;
}

// Applies the failed masks of all stages to each program. A stage that loses its last variant
// makes the pass unsupported, since it has nothing left to draw with.
void PassState::PruneFailedVariants()
{
    if (!HasFailedVariants())
        return;
    const std::vector<ShaderKeywordMask> failed = GetFailedKeywordMasks();
    for (Program* program : programs)
        if (program != nullptr && !program->RemoveFailedSubPrograms(failed))
            unsupported = true;
}

// Values can come from properties and hold anything, so enumerated ones are bounded before they
// are narrowed to a byte. A colour mask of 300 becomes 15, where the bare cast would give 44. On
// and off values test against zero, so 0.5 switches depth writing on.
DeviceStates PassState::CreateDeviceStates(GfxDevice& device, const ShaderPropertySheet* material,
                                           const ShaderPropertySheet* global) const
{
    auto eval = [&](const StateValue& v) { return Evaluate(v, material, global); };
    // The device's blend record describes render target 0.
    GfxBlendState blend;
    const RTBlendValues& b = rtBlend[0];
    blend.renderTargetWriteMask = uint8_t(Clamped(eval(b.colMask), 0, 15));
    blend.srcBlend = uint8_t(Clamped(eval(b.srcBlend), 0, 10));
    blend.dstBlend = uint8_t(Clamped(eval(b.destBlend), 0, 10));
    blend.srcBlendAlpha = uint8_t(Clamped(eval(b.srcBlendAlpha), 0, 10));
    blend.dstBlendAlpha = uint8_t(Clamped(eval(b.destBlendAlpha), 0, 10));
    blend.blendOp = uint8_t(Clamped(eval(b.blendOp), 0, 35));
    blend.blendOpAlpha = uint8_t(Clamped(eval(b.blendOpAlpha), 0, 35));
    blend.alphaToMask = eval(alphaToMask) != 0.0f ? 1 : 0;

    GfxDepthState depth;
    depth.depthWrite = eval(zWrite) != 0.0f ? 1 : 0;
    depth.depthFunc = int8_t(Clamped(eval(zTest), 0, 8));

    GfxRasterState raster;
    raster.cullMode = Clamped(eval(culling), 0, 2);
    raster.depthBias = TruncToInt(eval(offsetUnits));
    raster.slopeScaledDepthBias = eval(offsetFactor);

    GfxStencilState stencil;
    // The stencil masks are not clamped; the cast keeps their low eight bits. 255 stays 255 and -1
    // becomes 255, while 256 becomes 0.
    stencil.readMask = uint8_t(TruncToInt(eval(stencilReadMask)));
    stencil.writeMask = uint8_t(TruncToInt(eval(stencilWriteMask)));
    const StencilOpValues* front;
    const StencilOpValues* back;
    // Without a general stencil block the front and back blocks are used as they are. With one,
    // cull mode 0 gives it to both sides, mode 1 gives it to the back while the front keeps its
    // own block, and mode 2 does the reverse. A side left at its defaults writes nothing into the
    // record, and stencil is enabled when at least one side differs from them.
    if (stencilOp.IsDefault())
    {
        front = &stencilOpFront;
        back = &stencilOpBack;
    }
    else
    {
        front = raster.cullMode == 1 ? &stencilOpFront : &stencilOp;
        back = raster.cullMode == 0 || raster.cullMode == 1 ? &stencilOp : &stencilOpBack;
    }
    if (!front->IsDefault())
    {
        stencil.stencilEnable = 1;
        stencil.stencilFuncFront = uint8_t(Clamped(eval(front->comp), 0, 8));
        stencil.stencilPassOpFront = uint8_t(Clamped(eval(front->pass), 0, 7));
        stencil.stencilFailOpFront = uint8_t(Clamped(eval(front->fail), 0, 7));
        stencil.stencilZFailOpFront = uint8_t(Clamped(eval(front->zFail), 0, 7));
    }
    if (!back->IsDefault())
    {
        stencil.stencilEnable = 1;
        stencil.stencilFuncBack = uint8_t(Clamped(eval(back->comp), 0, 8));
        stencil.stencilPassOpBack = uint8_t(Clamped(eval(back->pass), 0, 7));
        stencil.stencilFailOpBack = uint8_t(Clamped(eval(back->fail), 0, 7));
        stencil.stencilZFailOpBack = uint8_t(Clamped(eval(back->zFail), 0, 7));
    }

    DeviceStates states;
    states.blend = device.CreateBlendState(blend);
    states.depth = device.CreateDepthState(depth);
    states.raster = device.CreateRasterState(raster);
    states.stencil = device.CreateStencilState(stencil);
    return states;
}

// Creates the device states for a key ahead of drawing, so that ApplyNormalPass can pick them by
// key. Returns true when an entry was added; an existing key or a missing device gives false.
bool PassState::AddStateKey(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global)
{
    for (const DeviceStates& entry : stateCache)
        if (entry.key == key)
            return false;
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr)
        return false;
    DeviceStates states = CreateDeviceStates(*device, material, global);
    states.key = key;
    stateCache.push_back(states);
    return true;
}

// Finds one sub-program per stage for the context's keywords. All stages have to agree: when one
// variant fails, its masks are marked failed in every program of the pass and the selection starts
// again from the first stage. After failures the failed variants are pruned and the search
// repeats, with ten failures as the limit. If no usable set comes out, the programs of the error
// shader are filled in.
void PassState::SelectSubPrograms(Shader* shader, SubProgram* out[kShaderTypeCount], const ShaderPassContext& context)
{
    const ShaderKeywordMask keywords = context.keywords;
    ShaderKeywordMask failing;
    int failures = 0;
    bool failed = false, retried = false, giveUp = false;
    bool useError = false;

    for (;;)
    {
        bool restart = false;
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            out[stage] = nullptr;
            Program* program = programs[stage];
            if (program == nullptr)
                continue;
            int status = Program::kStatusOk;
            SubProgram* sub = program->FindSubProgram(keywords, &failing, status);
            if (status == Program::kStatusUnsupported)
            {
                for (Program* p : programs)
                    if (p != nullptr)
                    {
                        // Both masks go to every stage, so that the others also leave the variants
                        // with these keywords and do not pair with a stage that fell back to
                        // something else.
                        p->AddFailedKeywordMask(keywords);
                        p->AddFailedKeywordMask(failing);
                    }
                for (int i = 0; i < kShaderTypeCount; ++i)
                    out[i] = nullptr;
                retried = true;
                failures++;
                if (failures < 10)
                {
                    restart = true;
                    break;
                }
                failed = true;
                continue;
            }
            out[stage] = sub;
        }
        if (restart)
            continue;
        // A round without any failure in this call ends here, the normal case. Once something has
        // failed, retried stays set, and the exits below decide instead.
        if (!retried)
        {
            useError = failed;
            break;
        }
        MergeFailedKeywordMasks();
        // Nothing is left to prune: the failed variants are gone from all stages. The programs
        // found in this round are used unless the pass became unsupported or the failure limit was
        // reached.
        if (!HasFailedVariants())
        {
            giveUp = true;
            useError = unsupported || failed;
            break;
        }
        if (context.jobifiedRendering)
        {
            // Jobs may still hold the failed variants.
            WriteLogMessage("ShaderProgram is unsupported, but because jobified rendering is enabled the ShaderProgram "
                            "can not be removed.",
                            0, "", 0, kLogWarning | int(kLogModeNoStackTrace));
            giveUp = true;
            useError = unsupported || failed;
            break;
        }
        PruneFailedVariants();
        failed = failed || unsupported;
        if (failures < 10)
            continue;
        giveUp = true;
        useError = true;
        break;
    }

    // A missing vertex program is accepted by itself, but not together with a fragment program
    // whose GPU program reports stage 6; that pair falls back to the error shader.
    if (!useError && out[kShaderVertex] == nullptr)
    {
        SubProgram* fragment = out[kShaderFragment];
        GpuProgram* gpu = fragment != nullptr ? fragment->GetGpuProgram() : nullptr;
        if (gpu != nullptr && gpu->GetStage() == 6)
            useError = true;
    }
    if (!useError)
        return;

    for (int i = 0; i < kShaderTypeCount; ++i)
        out[i] = nullptr;
    RuntimeShader* error =
        g_ErrorServices.getErrorRuntimeShader != nullptr ? g_ErrorServices.getErrorRuntimeShader() : nullptr;
    Pass* errorPass = nullptr;
    if (error != nullptr && !error->subShaders.empty())
    {
        // The stored index is forced into the valid range: with two sub-shaders, -1 becomes 0 and
        // 5 becomes 1.
        SubShader* active = error->subShaders[size_t(
            std::max(0, std::min<int>(error->activeSubShader, int(error->subShaders.size()) - 1)))];
        if (!active->passes.empty())
            errorPass = active->passes[0];
    }
    if (errorPass == nullptr)
        LogMessageOnce("The error shader is not loaded: a pass that cannot draw binds no programs.", kLogError, 0);
    else
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            Program* program = errorPass->state.programs[stage];
            if (program == nullptr || program->GetSubProgramCount() == 0)
                continue;
            // Takes the first variant without matching keywords and reads the error pass directly.
            // Going through SelectSubPrograms here could call this fallback again from within
            // itself.
            SubProgram* sub = program->GetSubProgram(0);
            sub->CreateGpuProgram();
            out[stage] = sub;
        }
    if (shader != nullptr)
    {
        // After failed variants the shader is queued for a support recheck. With no failure behind
        // it, as when the vertex program is missing, it is queued for a reset to the error shader.
        // Either service may be absent.
        if (giveUp && g_ErrorServices.queueSupportRecheck != nullptr)
            g_ErrorServices.queueSupportRecheck(shader);
        else if (!giveUp && g_ErrorServices.queueResetToError != nullptr)
            g_ErrorServices.queueResetToError(shader);
    }
}

// The bytes hashed are the pass pointer, the keyword words and then the parameter values of each
// stage in stage order. As the pointer is part of it, equal hashes have meaning within one run of
// the program and must not be stored.
uint32_t PassState::ComputeParametersHash(const void* passIdentity, const ShaderKeywordMask& keywords,
                                          const ShaderPropertySheet* material, const ShaderPropertySheet* global)
{
    std::vector<uint8_t> buffer(sizeof(passIdentity) + sizeof(keywords.words));
    std::memcpy(buffer.data(), &passIdentity, sizeof(passIdentity));
    std::memcpy(buffer.data() + sizeof(passIdentity), keywords.words, sizeof(keywords.words));
    for (Program* program : programs)
    {
        if (program == nullptr)
            continue;
        int status = 0;
        SubProgram* sub = program->FindSubProgram(keywords, nullptr, status);
        if (sub != nullptr)
            sub->GetParams().WriteValues(material, global, buffer);
    }
    return HashBytes(buffer.data(), buffer.size());
}

// Hashes the first component of each listed property, in list order, so the same list has to be
// used when states are cached and when they are looked up. A pass state that depends on no
// property gets key 0.
uint32_t ComputeStateKey(const std::vector<int32_t>& properties, const ShaderPropertySheet* material,
                         const ShaderPropertySheet* global)
{
    if (properties.empty())
        return 0;
    std::vector<float> values;
    values.reserve(properties.size());
    for (int32_t id : properties)
    {
        ResolvedProperty out;
        values.push_back(ResolveFloatProperty(material, global, id, out)[0]);
    }
    return HashBytes(values.data(), values.size() * sizeof(float));
}

void SetErrorShaderServices(const ErrorShaderServices& services)
{
    g_ErrorServices = services;
}

// ---- passes ----

void Pass::ApplyRenderState(GfxDevice& device, const ShaderPassContext& context, const ShaderPropertySheet* material,
                            const DeviceStates& states, const StateValue& stencilReference) const
{
    device.SetBlendState(states.blend);
    device.SetDepthState(states.depth);
    device.SetRasterState(states.raster);
    // The reference is a property value like the others but belongs to no device state object, so
    // it is evaluated at each application. With stencil off in the context, the reference is still
    // set and the stencil state is left alone.
    const int reference = TruncToInt(Evaluate(stencilReference, material, &context.properties));
    if (context.stencilEnabled)
        device.SetStencilState(states.stencil, reference);
    else
        device.SetStencilRef(reference);
}

const ChannelAssigns* Pass::ApplyNormalPass(int32_t stateKey, const ShaderPropertySheet* material,
                                            ShaderPassContext& context, Shader* shader,
                                            SubProgram* out[kShaderTypeCount])
{
    SubProgram* selected[kShaderTypeCount];
    state.SelectSubPrograms(shader, selected, context);
    if (out != nullptr)
        for (int i = 0; i < kShaderTypeCount; ++i)
            out[i] = selected[i];

    GfxDevice& device = GetGfxDevice();
    GpuProgram* gpu[kShaderTypeCount];
    GpuProgramParamSet* params[kShaderTypeCount];
    for (int i = 0; i < kShaderTypeCount; ++i)
    {
        gpu[i] = selected[i] != nullptr ? selected[i]->GetGpuProgram() : nullptr;
        params[i] = selected[i] != nullptr ? &selected[i]->GetParams() : nullptr;
    }
    // A threadable device gets the parameter values as byte streams, already resolved from the
    // material and context sheets. Other devices get the material sheet and are called directly.
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&device))
    {
        // The devices read the streams before returning: one set per thread,
        // kept with its capacity, so applying a pass allocates nothing.
        thread_local std::vector<uint8_t> streams[kShaderTypeCount];
        const uint8_t* data[kShaderTypeCount] = {};
        for (int i = 0; i < kShaderTypeCount; ++i)
            if (params[i] != nullptr)
            {
                streams[i].clear();
                params[i]->WriteValues(material, &context.properties, streams[i]);
                // The pointer is taken after writing, because WriteValues may grow the vector and
                // move its storage.
                data[i] = streams[i].data();
            }
        threadable->SetShadersThreadable(gpu, params, data);
    }
    else
        device.SetShadersMainThread(gpu, params, material);

    DeviceStates states;
    // Cached states are keyed by material values alone, so a pass whose states read global
    // properties has to build them at each application. The same happens while nothing is cached.
    if (state.dependsOnGlobalProperties || state.stateCache.empty())
        states = state.CreateDeviceStates(device, material, &context.properties);
    else
    {
        // The first entry is the fallback: a key that was not added with AddStateKey draws with
        // that entry's states.
        states = state.stateCache[0];
        for (const DeviceStates& entry : state.stateCache)
            if (entry.key == stateKey)
            {
                states = entry;
                break;
            }
    }
    ApplyRenderState(device, context, material, states, state.stencilRef);
    return selected[kShaderVertex] != nullptr ? &selected[kShaderVertex]->GetChannels() : nullptr;
}

const ChannelAssigns* Pass::ApplyPass(int32_t stateKey, const ShaderPropertySheet* material, ShaderPassContext& context,
                                      Shader* shader, int passIndex, RecordedGrabMap* recordedGrabs,
                                      SubProgram* out[kShaderTypeCount])
{
    (void)passIndex;
    // Counted before the kind is examined, so grab passes count as well.
    GetGfxDevice().RecordSetPassCall();
    if (kind == kPassNormal)
        return ApplyNormalPass(stateKey, material, context, shader, out);
    if (kind == kPassGrab)
    {
        // With recorded grabs the textures were set aside earlier and are looked up by name;
        // without them the grab is made now from the current camera.
        if (recordedGrabs != nullptr)
            GrabPass::ApplyRecorded(grabTextureName, context, *recordedGrabs);
        else
            GrabPass::Grab(grabTextureName, context);
    }
    // Passes that bind no programs still clear the caller's array, so it holds no pointers from an
    // earlier pass.
    if (out != nullptr)
        for (int i = 0; i < kShaderTypeCount; ++i)
            out[i] = nullptr;
    return nullptr;
}

// ---- time values ----

void SetTimeGlobals(float t)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr)
        return;
    const TimeManager* time = GetTimeManagerPtr();
    // A negative time asks for the current time of the time manager, or 0 when there is none.
    if (t < 0.0f)
        t = time != nullptr ? time->GetCurTime() : 0.0f;
    // The bounds keep the reciprocals finite and within 5 to 200. A paused frame with delta 0 is
    // published as 0.005 and 200, and a long one of 1 second as 0.2 and 5.
    const float dt = std::min(0.2f, std::max(0.005f, time != nullptr ? time->GetDeltaTime() : 0.0f));
    const float sdt = std::min(0.2f, std::max(0.005f, time != nullptr ? time->GetSmoothDeltaTime() : 0.0f));
    BuiltinShaderValues& values = device->GetBuiltinValues();
    auto set = [&values](const char* name, float x, float y, float z, float w)
    {
        int index = -1;
        // A name the device has no slot for is skipped, and the index is checked before it is used
        // on the array.
        if (FindBuiltinVectorParam(name, index) && index >= 0 && index < kBuiltinVectorCount)
            values.vectors[index] = Vector4f(x, y, z, w);
    };
    // At t = 20 the _Time vector is 1, 20, 40, 60. The _PiTime values wrap at pi, so at t = 4 the
    // first component is about 0.858.
    const float pi = 3.14159265358979323846f;
    set("_Time", t / 20.0f, t, 2.0f * t, 3.0f * t);
    set("_SinTime", std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t));
    set("_CosTime", std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t));
    set("_PiTime", std::fmod(t, pi), std::fmod(2.0f * t, pi), std::fmod(3.0f * t, pi), std::fmod(4.0f * t, pi));
    set("zazav_DeltaTime", dt, 1.0f / dt, sdt, 1.0f / sdt);
}
} // namespace ShaderLab

// ---- grab passes ----

namespace
{
GrabPassServices g_Grab;
GrabTexture g_DefaultGrab = nullptr;
// Pairs of name id and texture. A name stays listed until ReleaseTextures or Reset, and while it
// is there the texture is shared by the passes that ask for it.
std::vector<std::pair<int32_t, GrabTexture>> g_NamedGrabs;

// Sizes below 1 are raised to 1 so that the texel sizes, 1/width and 1/height, stay finite.
// Without a way to get a texture id nothing is published.
void PublishTexture(GrabTexture texture, int32_t id, ShaderPassContext& context)
{
    if (g_Grab.getTextureID == nullptr)
        return;
    int width = 1, height = 1;
    if (g_Grab.getTextureSize != nullptr)
        g_Grab.getTextureSize(texture, width, height);
    width = std::max(width, 1);
    height = std::max(height, 1);
    context.properties.SetTextureFromTextureID(id, int(g_Grab.getTextureID(texture)), width, height,
                                               1.0f / float(width), 1.0f / float(height));
    const float scale[2] = {1.0f, 1.0f}, offset[2] = {0.0f, 0.0f};
    context.properties.SetTextureScaleOffset(id, scale, offset);
}
} // namespace

void SetGrabPassServices(const GrabPassServices& services)
{
    g_Grab = services;
}

namespace GrabPass
{
int32_t GetDefaultTextureName()
{
    static const int32_t id = PropertyNameToID("_GrabTexture");
    return id;
}

// Finds or makes the texture for a grab. The rectangle comes from the active target when it
// reports one, otherwise from the camera, and is written to rectOut even when the texture already
// exists. With copyNow false the contents are not filled here, and the caller has to copy the
// target later.
GrabTexture AcquireTexture(GrabCamera camera, int32_t id, bool isDefault, bool copyNow, bool& alreadyGrabbed,
                           RectInt* rectOut)
{
    alreadyGrabbed = false;
    RectInt rect;
    if (g_Grab.getActiveTargetRect == nullptr || !g_Grab.getActiveTargetRect(rect))
        rect = g_Grab.getCameraPixelRect != nullptr ? g_Grab.getCameraPixelRect(camera) : RectInt();
    if (rectOut != nullptr)
        *rectOut = rect;
    if (isDefault)
    {
        // The unnamed grab is taken anew each time, so the previous buffer is returned before
        // another is requested. Named grabs are kept and reported through alreadyGrabbed, with no
        // second copy.
        if (g_DefaultGrab != nullptr && g_Grab.releaseTempBuffer != nullptr)
            g_Grab.releaseTempBuffer(g_DefaultGrab);
        g_DefaultGrab = nullptr;
    }
    else
    {
        for (const auto& named : g_NamedGrabs)
            if (named.first == id)
            {
                alreadyGrabbed = true;
                return named.second;
            }
    }
    if (g_Grab.getTempBuffer == nullptr)
        return nullptr;
    const bool hdr = g_Grab.isCameraHDR != nullptr && g_Grab.isCameraHDR(camera);
    GrabTexture texture = g_Grab.getTempBuffer(rect.width, rect.height, 0, hdr ? 9 : 7, "GrabPass Temp");
    if (texture == nullptr)
        return nullptr;
    // Remembered before the copy, so that ReleaseTextures can return the buffer and a later
    // request for the same name finds it.
    if (isDefault)
        g_DefaultGrab = texture;
    else
        g_NamedGrabs.emplace_back(id, texture);
    if (g_Grab.prepareTexture != nullptr)
        g_Grab.prepareTexture(texture);
    if (copyNow && g_Grab.copyTarget != nullptr)
        g_Grab.copyTarget(texture, rect);
    if (g_Grab.setFilterMode != nullptr)
        g_Grab.setFilterMode(texture, 1);
    return texture;
}

// Id -1 stands for the unnamed grab and is published under _GrabTexture. An existing named texture
// is published again without copying, since the context may not hold it yet. Without a camera
// nothing happens.
void Grab(int32_t id, ShaderPassContext& context)
{
    GrabCamera camera = g_Grab.getCurrentCamera != nullptr ? g_Grab.getCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    const bool isDefault = id == -1;
    const int32_t name = isDefault ? GetDefaultTextureName() : id;
    bool already = false;
    GrabTexture texture = AcquireTexture(camera, name, isDefault, true, already);
    if (texture != nullptr)
        PublishTexture(texture, name, context);
}

void ApplyRecorded(int32_t id, ShaderPassContext& context, RecordedGrabMap& recorded)
{
    const int32_t name = id == -1 ? GetDefaultTextureName() : id;
    auto found = recorded.find(name);
    if (found == recorded.end() || found->second.texture == nullptr)
        return;
    // The first pass to use the entry copies the target and sets the flag; later ones show the
    // same image. Publishing happens in both cases because each context has its own property
    // sheet.
    if (!found->second.grabbed)
    {
        if (g_Grab.copyTarget != nullptr)
            g_Grab.copyTarget(found->second.texture, found->second.rect);
        found->second.grabbed = true;
    }
    PublishTexture(found->second.texture, name, context);
}

// Returns the buffers and then forgets them. The lists are cleared even when no release service is
// installed.
void ReleaseTextures()
{
    if (g_Grab.releaseTempBuffer != nullptr)
    {
        if (g_DefaultGrab != nullptr)
            g_Grab.releaseTempBuffer(g_DefaultGrab);
        for (const auto& named : g_NamedGrabs)
            g_Grab.releaseTempBuffer(named.second);
    }
    g_DefaultGrab = nullptr;
    g_NamedGrabs.clear();
}

// Forgets the textures without returning them, unlike ReleaseTextures. Use it when the buffers are
// already gone, since after this call no pointer to them is kept here.
void Reset()
{
    g_DefaultGrab = nullptr;
    g_NamedGrabs.clear();
}
} // namespace GrabPass
