/*
 * Commands are kept as bytes and replayed with fresh shader values at each call. Call has
 * EvaluatePatches write the values as one packed block per patch kind. While the client
 * serializes, the blocks go into the stream behind the list's pointer, and ApplyPatchValues later
 * copies them into the bytes; otherwise PatchInPlace does both steps before the list is replayed.
 * The blocks carry no offsets or counts, so writer and readers must walk the same patch lists in
 * the same order with the same sizes.
 */
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedCommands.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/StreamBuffer.h"

using namespace gfxstream;

const uint32_t ThreadedDisplayList::kElementBytes[GpuPatchInfo::kKindCount] = {4, 16, 64, 12, 4};

namespace
{
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Takes the name as unsigned, so negative names count as built-in too, except -1 (0xFFFFFFFF),
// which lies just above the range. Callers use the low 30 bits as the index: 0x40000003 means
// entry 3.
bool IsBuiltinName(int32_t name)
{
    const uint32_t n = uint32_t(name);
    return n >= 0x40000000u && n <= 0xFFFFFFFEu;
}

// Sets what a patch keeps when its source is missing or shorter than its count: identity for
// matrices, zero bytes for the other kinds.
void FillDefault(int kind, uint8_t* out, uint32_t count)
{
    if (kind == GpuPatchInfo::kMatrices)
        for (uint32_t i = 0; i < count; ++i)
            std::memcpy(out + i * 64, kIdentity, 64);
    else
        std::memset(out, 0, size_t(count) * ThreadedDisplayList::kElementBytes[kind]);
}

// The 12-byte binding of a texture patch: unit, sampler, texture.
GfxTextureBinding MakeTextureBinding(TextureID texture, int unit, int sampler)
{
    GfxTextureBinding b;
    b.unit = unit;
    b.sampler = sampler;
    b.texture = texture;
    return b;
}

const int kKindType[3] = {kShaderPropFloat, kShaderPropVector, kShaderPropMatrix};

// The property's position in the sheet, or -1.
int FindInSheet(const ShaderPropertySheet* sheet, int type, int32_t index, int32_t name)
{
    if (sheet == nullptr)
        return -1;
    const int start = sheet->GetBound(type);
    const int end = sheet->GetBound(type + 1);
    // The index counts from the first property of its type. With bounds 5 and 8, index 2 gives
    // position 7, while index 3 gives -1 and is not retried by name.
    if (index >= 0)
        return start + index < end ? start + index : -1;
    return sheet->FindProperty(name, type);
}
} // namespace

ThreadedDisplayList::ThreadedDisplayList(GfxDeviceClient* client, const uint8_t* bytes, uint32_t size,
                                         const GpuPatchInfo& patches)
    : m_Client(client), m_Patches(patches)
{
    m_Bytes.assign(bytes, bytes + size);
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    for (GfxDisplayList* list : m_CalledLists)
        list->Release(kMemGfxDevice);
}

void ThreadedDisplayList::TakeCalledLists(std::vector<GfxDisplayList*>& lists)
{
    // The swap moves the references without changing their counts. m_CalledLists must still be
    // empty here, because the clear drops whatever it held without a Release.
    m_CalledLists.swap(lists);
    lists.clear();
}

void ThreadedDisplayList::SetSlotState(bool shadersBound, const uint8_t programActive[6], uint32_t stencilOrMask)
{
    m_ShadersBound = shadersBound;
    std::memcpy(m_ProgramActive, programActive, 6);
    m_StencilOrMask = stencilOrMask;
}

uint32_t ThreadedDisplayList::GetPatchValueBytes(int kind) const
{
    // A texture or buffer patch takes one element whatever its count. For the other kinds totals
    // must equal the sum of the patches' counts, since EvaluatePatches advances by count elements:
    // vector patches of 1 and 4 need 5 * 16 = 80 bytes.
    if (kind >= GpuPatchInfo::kTextures)
        return uint32_t(m_Patches.lists[kind].size()) * kElementBytes[kind];
    return uint32_t(m_Patches.totals[kind]) * kElementBytes[kind];
}

void ThreadedDisplayList::EvaluatePatches(int kind, const ShaderPropertySheet* sheet,
                                          const BuiltinShaderValues& builtins, uint8_t* out) const
{
    // Each patch writes its full size even when its source is missing, so the next one starts
    // where the readers expect it.
    for (const GpuPatchRecord& p : m_Patches.lists[kind])
    {
        if (kind == GpuPatchInfo::kTextures)
        {
            // Here sourceIndex is a byte offset into the sheet's values, with no search by name. A
            // texture that is not found still gets a binding, with texture 0 and the patch's unit
            // and sampler.
            TextureID texture = 0;
            if (IsBuiltinName(p.nameId))
            {
                const uint32_t i = uint32_t(p.nameId) & 0x3FFFFFFFu;
                if (i < kBuiltinTextureCount)
                    texture = builtins.textures[i].values[0];
            }
            else if (sheet != nullptr && p.sourceIndex >= 0 &&
                     size_t(p.sourceIndex) + sizeof(ShaderTextureValue) <= sheet->GetValueBytes())
                texture = TextureID(sheet->GetTextureValue(p.sourceIndex)->textureId);
            const GfxTextureBinding b = MakeTextureBinding(texture, p.textureUnit, p.sampler);
            std::memcpy(out, &b, 12);
            out += 12;
            continue;
        }
        if (kind == GpuPatchInfo::kBuffers)
        {
            // A non-negative sourceIndex is a byte offset, and one too close to the end leaves 0.
            // Only a negative one leads to a search by name.
            uint32_t v = 0;
            if (sheet != nullptr && p.sourceIndex >= 0 && size_t(p.sourceIndex) + 4 <= sheet->GetValueBytes())
                std::memcpy(&v, sheet->GetValuePtr(p.sourceIndex), 4);
            else if (sheet != nullptr && p.sourceIndex < 0)
            {
                const int at = sheet->FindProperty(p.nameId, kShaderPropBuffer);
                if (at >= 0)
                    std::memcpy(&v, sheet->GetValuePtr(sheet->GetValueOffset(at)), 4);
            }
            std::memcpy(out, &v, 4);
            out += 4;
            continue;
        }
        const uint32_t count = p.count;
        const uint32_t bytes = kElementBytes[kind];
        if (IsBuiltinName(p.nameId))
        {
            const uint32_t i = uint32_t(p.nameId) & 0x3FFFFFFFu;
            FillDefault(kind, out, count);
            // A float patch takes just the x of the built-in vector; further elements stay zero.
            if (kind == GpuPatchInfo::kFloats)
            {
                if (i < kBuiltinVectorCount)
                    std::memcpy(out, &builtins.vectors[i].x, 4);
            }
            else if (kind == GpuPatchInfo::kVectors)
            {
                // An array may run over the end of the built-in table: with 2 vectors left and a
                // count of 4, two are copied and two stay zero.
                const uint32_t n = i < kBuiltinVectorCount ? std::min<uint32_t>(count, kBuiltinVectorCount - i) : 0;
                std::memcpy(out, &builtins.vectors[i], size_t(n) * 16);
            }
            else
            {
                const uint32_t n = i < kBuiltinMatrixCount ? std::min<uint32_t>(count, kBuiltinMatrixCount - i) : 0;
                std::memcpy(out, &builtins.matrices[i], size_t(n) * 64);
            }
            out += size_t(count) * bytes;
            continue;
        }
        // For these kinds sourceIndex is a position among the properties of the type, not a byte
        // offset.
        const int at = FindInSheet(sheet, kKindType[kind], p.sourceIndex, p.nameId);
        FillDefault(kind, out, count);
        if (at >= 0)
        {
            const uint32_t offset = uint32_t(sheet->GetValueOffset(at));
            // An array size below 1 is read as a single value. If the sheet holds 2 elements and
            // the patch wants 4, the last 2 keep the default.
            const uint32_t length = std::max(1, sheet->GetArraySize(at));
            uint32_t n = std::min(length, count);
            // Never read past the sheet's values.
            while (n > 0 && size_t(offset) + size_t(n) * bytes > sheet->GetValueBytes())
                --n;
            std::memcpy(out, sheet->GetValuePtr(int(offset)), size_t(n) * bytes);
        }
        out += size_t(count) * bytes;
    }
}

void ThreadedDisplayList::PatchInPlace(const ShaderPropertySheet* sheet, const BuiltinShaderValues& builtins)
{
    dynamic_array<uint8_t> values(kMemTempAlloc);
    for (int kind = 0; kind < GpuPatchInfo::kKindCount; ++kind)
    {
        if (m_Patches.lists[kind].empty())
            continue;
        values.resize_uninitialized(GetPatchValueBytes(kind));
        EvaluatePatches(kind, sheet, builtins, values.data());
        const uint8_t* v = values.data();
        for (const GpuPatchRecord& p : m_Patches.lists[kind])
        {
            const uint32_t n = kind >= GpuPatchInfo::kTextures ? kElementBytes[kind] : p.count * kElementBytes[kind];
            // A patch that would end beyond the bytes is left out, but v still moves on so that
            // later patches get their own values.
            if (p.offset + n <= m_Bytes.size())
                std::memcpy(m_Bytes.data() + p.offset, v, n);
            v += n;
        }
    }
}

void ThreadedDisplayList::ApplyPatchValues(StreamBuffer& stream)
{
    for (int kind = 0; kind < GpuPatchInfo::kKindCount; ++kind)
    {
        if (m_Patches.lists[kind].empty())
            continue;
        // The size and the alignment of 4 must match the GetWritePointer call in Call, and empty
        // kinds are skipped on both sides.
        const uint32_t total = GetPatchValueBytes(kind);
        const uint8_t* v = static_cast<const uint8_t*>(stream.GetReadPointer(total, 4));
        if (v == nullptr)
            return;
        for (const GpuPatchRecord& p : m_Patches.lists[kind])
        {
            const uint32_t n = kind >= GpuPatchInfo::kTextures ? kElementBytes[kind] : p.count * kElementBytes[kind];
            if (p.offset + n <= m_Bytes.size())
                std::memcpy(m_Bytes.data() + p.offset, v, n);
            v += n;
        }
    }
}

void ThreadedDisplayList::Call(const ShaderPropertySheet* properties)
{
    GfxDeviceClient& client = *m_Client;
    if (client.IsSerializing())
    {
        // On the main ring the call carries a reference for its replay; in a
        // recording the new list keeps one for as long as it lives, and each
        // replay level read from a list takes its own (the worker).
        AddRef();
        if (client.GetRecordingDepth() > 0)
            client.GetCurrentSlot().calledLists.push_back(this);
        StreamBuffer& s = client.GetCurrentStream();
        Put<int32_t>(s, kGfxCmd_DisplayList);
        PutPtr(s, this);
        for (int kind = 0; kind < GpuPatchInfo::kKindCount; ++kind)
        {
            if (m_Patches.lists[kind].empty())
                continue;
            const uint32_t total = GetPatchValueBytes(kind);
            EvaluatePatches(kind, properties, client.GetBuiltinValues(),
                            static_cast<uint8_t*>(s.GetWritePointer(total, 4)));
        }
    }
    else if (GfxDeviceWorker* worker = client.GetDeviceWorker())
    {
        PatchInPlace(properties, client.GetBuiltinValues());
        worker->CallDisplayList(this);
    }
    // Carries the state given to SetSlotState over to the client. If no shaders were bound the
    // slot keeps its flags, while the stencil value is set on each call.
    if (m_ShadersBound)
        std::memcpy(client.GetCurrentSlot().programActive, m_ProgramActive, 6);
    client.SetStencilRefOrMask(m_StencilOrMask);
}
