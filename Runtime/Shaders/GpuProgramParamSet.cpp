/*
 * Records the parameters of a GPU program and writes their current values as one byte stream. The
 * Add methods fill the lists, with a constant buffer added before the values that name it by
 * position; Finalize then sorts each value list into floats, vectors and matrices, and both
 * writers rely on the counts it stores. WriteValues resolves parameters through two property
 * sheets and their fallbacks, noting where values from outside the sheets landed, while
 * WriteSheetValues writes what a single sheet holds. Both streams run in the same order: loose
 * values, one section per constant buffer, textures, buffers.
 */
#include "Runtime/Shaders/GpuProgramParamSet.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Keeps the collector sorted and free of duplicates by inserting at the lower bound; built-in ids
// and -1 are left out, so just dynamic names reach it.
void Collect(GpuParamNameCollector* collector, int id)
{
    if (collector == nullptr || id == -1 || (static_cast<uint32_t>(id) & kFastPropertyNameTagMask) != 0)
        return;
    auto it = std::lower_bound(collector->begin(), collector->end(), id);
    if (it == collector->end() || *it != id)
        collector->insert(it, id);
}

int Intern(const char* name)
{
    FastPropertyName n;
    n.Init(name);
    return n.index;
}

void Put32(std::vector<uint8_t>& s, uint32_t v)
{
    const size_t at = s.size();
    s.resize(at + 4);
    std::memcpy(s.data() + at, &v, 4);
}

// Floats, vectors and matrices of a sorted list.
struct ListSplit
{
    int floats, vectors, matrices;
};

// Needs the order made by Finalize, as each run stops at the first entry that doesn't belong to it
// and the remainder counts as matrices. Entries with 1, 1 and 4 columns followed by one flagged as
// a matrix give 2 floats, 1 vector and 1 matrix.
ListSplit Split(const std::vector<GpuValueParam>& list)
{
    ListSplit s{0, 0, 0};
    size_t i = 0;
    while (i < list.size() && list[i].columns == 1 && (list[i].flags & kGpuParamFlagMatrix) == 0)
        ++i, ++s.floats;
    while (i < list.size() && (list[i].flags & kGpuParamFlagMatrix) == 0)
        ++i, ++s.vectors;
    s.matrices = static_cast<int>(list.size() - i);
    return s;
}

uint32_t ListSize(const std::vector<GpuValueParam>& list, const ListSplit& split)
{
    // Starts with the 4 bytes of the section end mark; each entry adds a 4-byte header to its
    // elements. A single float and an array of 3 vectors come to 4 + 8 + 52 = 64 bytes.
    uint32_t size = 4;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const int kind = int(i) < split.floats ? 0 : int(i) < split.floats + split.vectors ? 1 : 2;
        const uint32_t element = kind == 0 ? 4 : kind == 1 ? 16 : 64;
        size += list[i].arraySize == 0 ? element + 4 : uint32_t(list[i].arraySize) * element + 4;
    }
    return size;
}

int KindOf(size_t i, int floats, int vectors)
{
    return int(i) < floats ? 0 : int(i) < floats + vectors ? 1 : 2;
}

const int kKindType[3] = {kShaderPropFloat, kShaderPropVector, kShaderPropMatrix};
const uint32_t kKindBytes[3] = {4, 16, 64};

// Every entry gets a record of its full declared size, found or not, so the layout depends on the
// parameter list alone and not on the sheets.
void WriteFullSection(const std::vector<GpuValueParam>& list, int floats, int vectors, const ShaderPropertySheet* first,
                      const ShaderPropertySheet* second, std::vector<uint8_t>& s, uint64_t baseOffset,
                      GpuPatchInfo* patches, const GfxDevice* device)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        const GpuValueParam& p = list[i];
        const int kind = KindOf(i, floats, vectors);
        const uint32_t n = p.arraySize == 0 ? 1u : uint32_t(p.arraySize);
        ShaderLab::ResolvedProperty r;
        const void* value = kind == 0   ? ShaderLab::ResolveFloatProperty(first, second, p.nameId, r, device)
                            : kind == 1 ? ShaderLab::ResolveVectorProperty(first, second, p.nameId, r, device)
                                        : ShaderLab::ResolveMatrixProperty(first, second, p.nameId, r, device);
        // The header holds the element count in the high half and the position in the sorted list
        // in the low half: entry 2 with 4 elements gives 0x00040002.
        Put32(s, (n << 16) | (uint32_t(i) & 0xFFFFu));
        const size_t at = s.size();
        const uint32_t bytes = kKindBytes[kind];
        // Zero filling covers elements the property can't supply: a parameter of 8 with a property
        // of 3 gets 3 values and 5 zeroed elements.
        s.resize(at + size_t(n) * bytes, 0);
        uint32_t found = r.arraySize < 1 ? 1u : uint32_t(r.arraySize);
        // A single built-in float reads the first component of its vector.
        const uint32_t copy = std::min(n, found);
        if (kind == 0 && r.source == ShaderLab::kSourceBuiltin)
            std::memcpy(s.data() + at, value, 4);
        else
            std::memcpy(s.data() + at, value, size_t(copy) * bytes);
        // Values from the two sheets get no patch record. The rest do, including unresolved ones,
        // which carry source index -1.
        if (patches != nullptr && (r.source == ShaderLab::kSourceGlobal || r.source == ShaderLab::kSourceBuiltin ||
                                   r.source == ShaderLab::kSourceNone))
        {
            GpuPatchRecord rec;
            rec.sourceIndex = r.source == ShaderLab::kSourceNone ? -1 : r.sourceIndex;
            rec.nameId = p.nameId;
            rec.offset = uint64_t(at) + baseOffset;
            rec.textureUnit = 0;
            rec.count = static_cast<uint16_t>(n);
            rec.sampler = 0;
            patches->lists[kind].push_back(rec);
            patches->totals[kind] += n;
        }
    }
    Put32(s, kGpuStreamSectionEnd);
}

// Unlike the full section, this leaves out entries the sheet lacks and shortens arrays to what it
// holds, so a reader has to go by each header's position and count.
void WriteSheetSection(const std::vector<GpuValueParam>& list, int floats, int vectors,
                       const ShaderPropertySheet& sheet, std::vector<uint8_t>& s)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        const GpuValueParam& p = list[i];
        const int kind = KindOf(i, floats, vectors);
        const int index = sheet.FindProperty(p.nameId, kKindType[kind]);
        if (index < 0)
            continue;
        const uint32_t n = p.arraySize == 0 ? 1u : uint32_t(p.arraySize);
        const uint32_t have = sheet.GetArraySize(index) == 0 ? 1u : uint32_t(sheet.GetArraySize(index));
        const uint32_t count = std::min(n, have);
        Put32(s, (count << 16) | (uint32_t(i) & 0xFFFFu));
        const size_t at = s.size();
        s.resize(at + size_t(count) * kKindBytes[kind]);
        std::memcpy(s.data() + at, sheet.GetValuePtr(sheet.GetValueOffset(index)), size_t(count) * kKindBytes[kind]);
    }
    Put32(s, kGpuStreamSectionEnd);
}

void Patch32(std::vector<uint8_t>& s, size_t at, uint32_t v)
{
    std::memcpy(s.data() + at, &v, 4);
}
} // namespace

GpuProgramParamSet::GpuProgramParamSet() = default;

void GpuProgramParamSet::AddValueParam(const char* name, int index, int arraySize, int type, int rows, int columns,
                                       int constantBuffer, uint8_t flags, GpuParamNameCollector* collector)
{
    const int id = Intern(name);
    uint32_t key = 0;
    GpuConstantBuffer* cb = nullptr;
    // The number is a position returned by AddConstantBuffer; when it is negative or out of range
    // the value goes to the loose list.
    if (constantBuffer >= 0 && size_t(constantBuffer) < m_ConstantBuffers.size())
    {
        cb = &m_ConstantBuffers[constantBuffer];
        key = uint32_t(cb->nameId) | (uint32_t(cb->size) << 16);
    }
    // A name accepted here ends the call: it enters no value list, gets no stream record and isn't
    // collected.
    if (SetBuiltinMatrixParamByName(m_BuiltinMatrices, name, index, rows, columns, static_cast<int>(key),
                                    uint8_t((flags & kGpuParamFlagMatrixAsVectors) != 0)))
        return;
    GpuValueParam p;
    p.nameId = id;
    p.index = index;
    p.arraySize = arraySize;
    p.type = type;
    p.rows = static_cast<uint8_t>(rows);
    p.columns = static_cast<uint8_t>(columns);
    p.flags = flags;
    (cb != nullptr ? cb->values : m_Values).push_back(p);
    Collect(collector, id);
}

void GpuProgramParamSet::AddTextureParam(const char* name, int unit, int sampler, int dimension,
                                         GpuParamNameCollector* collector)
{
    const int id = Intern(name);
    m_Textures.push_back(GpuTextureParam{id, unit, sampler, dimension});
    Collect(collector, id);
}

void GpuProgramParamSet::AddUAVParam(const char* name, int index, int originalIndex, GpuParamNameCollector* collector)
{
    const int id = Intern(name);
    m_UAVs.push_back(GpuUAVParam{id, index, originalIndex});
    Collect(collector, id);
}

// The writers identify a buffer by its position in this list, not by `index`, so the order of
// calls is part of the stream's meaning.
void GpuProgramParamSet::AddBufferParam(const char* name, int index, int extra0, int extra1,
                                        GpuParamNameCollector* collector)
{
    const int id = Intern(name);
    m_Buffers.push_back(GpuBufferParam{id, index, extra0, extra1});
    Collect(collector, id);
}

int GpuProgramParamSet::AddConstantBuffer(const char* name, int size, int bindIndex)
{
    GpuConstantBuffer cb;
    cb.nameId = Intern(name);
    // Rounds up to a multiple of 16, so 20 becomes 32 and 32 stays.
    cb.size = (size + 15) & ~15;
    cb.bindIndex = bindIndex;
    // The first name must match whole, the second as a 15-character prefix. Buffers marked here
    // get an empty section from WriteValues but a real one from WriteSheetValues.
    if (std::strcmp(name, "ZazavDrawCallInfo") == 0 || std::strncmp(name, "ZazavInstancing", 15) == 0)
        cb.kind = kConstantBufferPerInstance;
    m_ConstantBuffers.push_back(cb);
    return static_cast<int>(m_ConstantBuffers.size() - 1);
}

// Call it after the last Add and before either writer: record headers hold sorted positions, and
// the stored counts decide each entry's element size.
void GpuProgramParamSet::Finalize()
{
    auto order = [](const GpuValueParam& a, const GpuValueParam& b)
    {
        const int ma = a.flags & kGpuParamFlagMatrix, mb = b.flags & kGpuParamFlagMatrix;
        if (a.rows != b.rows)
            return a.rows < b.rows;
        if (a.columns != b.columns)
            return a.columns < b.columns;
        return ma < mb;
    };
    std::stable_sort(m_Values.begin(), m_Values.end(), order);
    ListSplit split = Split(m_Values);
    m_FloatCount = split.floats;
    m_VectorCount = split.vectors;
    m_MatrixCount = split.matrices;
    uint32_t total = ListSize(m_Values, split);
    for (GpuConstantBuffer& cb : m_ConstantBuffers)
    {
        std::stable_sort(cb.values.begin(), cb.values.end(), order);
        const ListSplit s = Split(cb.values);
        cb.floatCount = s.floats;
        cb.vectorCount = s.vectors;
        cb.matrixCount = s.matrices;
        total += ListSize(cb.values, s);
    }
    m_TotalSize = total + 12u * uint32_t(m_Textures.size()) + 20u * uint32_t(m_Buffers.size()) + 8u;
}

void GpuProgramParamSet::WriteValues(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                     std::vector<uint8_t>& s, uint64_t baseOffset, GpuPatchInfo* patches,
                                     bool* missingTexture, const GfxDevice* device) const
{
    if (missingTexture != nullptr)
        *missingTexture = false;
    s.reserve(s.size() + m_TotalSize);
    WriteFullSection(m_Values, m_FloatCount, m_VectorCount, first, second, s, baseOffset, patches, device);
    for (const GpuConstantBuffer& cb : m_ConstantBuffers)
    {
        // A lone end mark keeps one section per constant buffer, so a reader can match sections to
        // buffers by counting.
        if (cb.kind != kConstantBufferOrdinary)
            Put32(s, kGpuStreamSectionEnd);
        else
            WriteFullSection(cb.values, cb.floatCount, cb.vectorCount, first, second, s, baseOffset, patches, device);
    }

    const size_t countAt = s.size();
    Put32(s, 0);
    for (const GpuTextureParam& t : m_Textures)
    {
        const ShaderLab::ResolvedTexture r =
            ShaderLab::ResolveTextureProperty(first, second, t.nameId, t.dimension, device);
        const size_t at = s.size();
        Put32(s, uint32_t(t.unit));
        Put32(s, uint32_t(t.sampler));
        Put32(s, uint32_t(r.textureId));
        if (patches == nullptr)
            continue;
        if (r.source == ShaderLab::kSourceGlobal || r.source == ShaderLab::kSourceBuiltin)
        {
            GpuPatchRecord rec;
            rec.sourceIndex = r.sourceIndex;
            // A built-in texture is recorded under its tagged id, rebuilt from the slot: slot 3
            // becomes 0xC0000003.
            rec.nameId = r.source == ShaderLab::kSourceBuiltin
                             ? static_cast<int32_t>(uint32_t(r.sourceIndex) | kBuiltinTextureNameTag)
                             : t.nameId;
            // Points at the unit word that opens the triple, whereas value and buffer records
            // point at the data itself.
            rec.offset = uint64_t(at) + baseOffset;
            rec.textureUnit = t.unit;
            rec.count = 1;
            rec.sampler = static_cast<int16_t>(t.sampler);
            patches->lists[GpuPatchInfo::kTextures].push_back(rec);
            patches->totals[GpuPatchInfo::kTextures] += 1;
        }
        else if (r.source == ShaderLab::kSourceNone && missingTexture != nullptr)
            *missingTexture = true;
    }
    Patch32(s, countAt, uint32_t(m_Textures.size()));

    for (size_t i = 0; i < m_Buffers.size(); ++i)
    {
        ShaderLab::ResolvedProperty r;
        const uint32_t* handle = ShaderLab::ResolveBufferProperty(first, second, m_Buffers[i].nameId, r, device);
        // Buffers have no count; each is a position and a handle, with 0 when none resolved, and
        // the end mark closes the run.
        Put32(s, uint32_t(i));
        const size_t at = s.size();
        Put32(s, handle != nullptr ? *handle : 0u);
        if (patches != nullptr && (r.source == ShaderLab::kSourceGlobal || r.source == ShaderLab::kSourceBuiltin ||
                                   r.source == ShaderLab::kSourceNone))
        {
            GpuPatchRecord rec{r.source == ShaderLab::kSourceNone ? -1 : r.sourceIndex,
                               m_Buffers[i].nameId,
                               uint64_t(at) + baseOffset,
                               0,
                               1,
                               0};
            patches->lists[GpuPatchInfo::kBuffers].push_back(rec);
            patches->totals[GpuPatchInfo::kBuffers] += 1;
        }
    }
    Put32(s, kGpuStreamEnd);
}

void GpuProgramParamSet::WriteSheetValues(const ShaderPropertySheet& sheet, std::vector<uint8_t>& s) const
{
    WriteSheetSection(m_Values, m_FloatCount, m_VectorCount, sheet, s);
    for (const GpuConstantBuffer& cb : m_ConstantBuffers)
    {
        if (cb.kind == kConstantBufferSuppliedElsewhere)
            Put32(s, kGpuStreamSectionEnd);
        else
            WriteSheetSection(cb.values, cb.floatCount, cb.vectorCount, sheet, s);
    }
    // The count can't be known yet, since textures the sheet lacks are skipped; a zero holds its
    // place until the loop ends.
    const size_t countAt = s.size();
    Put32(s, 0);
    uint32_t written = 0;
    for (const GpuTextureParam& t : m_Textures)
    {
        const int index = sheet.FindProperty(t.nameId, kShaderPropTexture);
        if (index < 0)
            continue;
        const ShaderTextureValue* v = sheet.GetTextureValue(sheet.GetValueOffset(index));
        // An id of 0 or a dimension that differs from the declared one drops the texture, so with
        // 3 declared and one dropped the count is 2.
        if (v->textureId == 0 || (t.dimension != kTexDimAny && v->dimension != t.dimension))
            continue;
        Put32(s, uint32_t(t.unit));
        Put32(s, uint32_t(t.sampler));
        Put32(s, uint32_t(v->textureId));
        ++written;
    }
    Patch32(s, countAt, written);
    for (size_t i = 0; i < m_Buffers.size(); ++i)
    {
        const int offset = sheet.FindBuffer(m_Buffers[i].nameId);
        if (offset < 0)
            continue;
        uint32_t handle;
        std::memcpy(&handle, sheet.GetValuePtr(offset), 4);
        Put32(s, uint32_t(i));
        Put32(s, handle);
    }
    Put32(s, kGpuStreamEnd);
}

// Expects `position` at the count word that follows the value sections and returns the address
// just past the last triple, where the buffer records begin. GfxTextureBinding has to match the
// three words the writers emit, as the bytes are copied straight into it.
const uint8_t* ApplyTextureSection(const uint8_t* position, GfxDevice& device, int stage)
{
    uint32_t count;
    std::memcpy(&count, position, 4);
    position += 4;
    if (count > 0)
    {
        std::vector<GfxTextureBinding> bindings(count);
        std::memcpy(bindings.data(), position, size_t(count) * sizeof(GfxTextureBinding));
        device.SetTextures(stage, static_cast<int>(count), bindings.data());
    }
    return position + size_t(count) * sizeof(GfxTextureBinding);
}
