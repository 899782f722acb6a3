/*
 * Turns the names of built-in shader parameters into small integer indices and back, for four
 * kinds: object matrices, vectors, other matrices and textures. A kind has a list of canonical
 * names whose positions are the indices, and some kinds add aliases and array names that lead to
 * the same indices. InitBuiltinShaderParamNames merges these into one sorted table per kind; until
 * it has run, and again after cleanup, lookups by name fail. Index-to-name lookups read the
 * canonical lists directly and work at any time. The tables are shared globals: lookups may update
 * a small cache through atomics, while building and clearing are unsynchronised and must not
 * overlap with lookups.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// A name's position is its index, and the alias table below and the entries array of
// SetBuiltinMatrixParamByName depend on it: zazav_ObjectToWorld is 2 and zazav_WorldToObject is 3.
// Reordering this list means updating both aliases.
const char* const kObjectMatrixNames[kBuiltinObjectMatrixCount] = {
    "glstate_matrix_mvp",  "glstate_matrix_modelview0",           "zazav_ObjectToWorld",
    "zazav_WorldToObject", "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0"};

// Position is the index here too. Numbered families must stay contiguous because kVectorArrays
// describes them by first index and length: the light colours fill 0 to 7, positions 8 to 15, spot
// directions 16 to 23 and attenuations 24 to 31. A name inserted in the middle shifts everything
// after it, so the literal indices in kVectorAliases and kVectorArrays would have to move as well.
const char* const kVectorNames[kBuiltinVectorCount] = {"zazav_LightColor0",
                                                       "zazav_LightColor1",
                                                       "zazav_LightColor2",
                                                       "zazav_LightColor3",
                                                       "zazav_LightColor4",
                                                       "zazav_LightColor5",
                                                       "zazav_LightColor6",
                                                       "zazav_LightColor7",
                                                       "zazav_LightPosition0",
                                                       "zazav_LightPosition1",
                                                       "zazav_LightPosition2",
                                                       "zazav_LightPosition3",
                                                       "zazav_LightPosition4",
                                                       "zazav_LightPosition5",
                                                       "zazav_LightPosition6",
                                                       "zazav_LightPosition7",
                                                       "zazav_SpotDirection0",
                                                       "zazav_SpotDirection1",
                                                       "zazav_SpotDirection2",
                                                       "zazav_SpotDirection3",
                                                       "zazav_SpotDirection4",
                                                       "zazav_SpotDirection5",
                                                       "zazav_SpotDirection6",
                                                       "zazav_SpotDirection7",
                                                       "zazav_LightAtten0",
                                                       "zazav_LightAtten1",
                                                       "zazav_LightAtten2",
                                                       "zazav_LightAtten3",
                                                       "zazav_LightAtten4",
                                                       "zazav_LightAtten5",
                                                       "zazav_LightAtten6",
                                                       "zazav_LightAtten7",
                                                       "zazav_VertexLightParams",
                                                       "glstate_lightmodel_ambient",
                                                       "_WorldSpaceLightPos0",
                                                       "_LightColor0",
                                                       "_WorldSpaceCameraPos",
                                                       "zazav_WorldTransformParams",
                                                       "_ProjectionParams",
                                                       "_ScreenParams",
                                                       "_ZBufferParams",
                                                       "zazav_OrthoParams",
                                                       "_LightPositionRange",
                                                       "zazav_Ambient",
                                                       "zazav_LightmapFade",
                                                       "_ShadowOffsets0",
                                                       "_ShadowOffsets1",
                                                       "_ShadowOffsets2",
                                                       "_ShadowOffsets3",
                                                       "_LightShadowData",
                                                       "zazav_LightShadowBias",
                                                       "_LightSplitsNear",
                                                       "_LightSplitsFar",
                                                       "zazav_ShadowSplitSpheres0",
                                                       "zazav_ShadowSplitSpheres1",
                                                       "zazav_ShadowSplitSpheres2",
                                                       "zazav_ShadowSplitSpheres3",
                                                       "zazav_ShadowSplitSqRadii",
                                                       "zazav_ShadowCascadeScales",
                                                       "zazav_ShadowFadeCenterAndType",
                                                       "zazav_LODFade",
                                                       "zazav_LightmapST",
                                                       "zazav_DynamicLightmapST",
                                                       "zazav_SHAr",
                                                       "zazav_SHAg",
                                                       "zazav_SHAb",
                                                       "zazav_SHBr",
                                                       "zazav_SHBg",
                                                       "zazav_SHBb",
                                                       "zazav_SHC",
                                                       "_Time",
                                                       "_SinTime",
                                                       "_CosTime",
                                                       "_PiTime",
                                                       "zazav_DeltaTime",
                                                       "zazav_4LightPosX0",
                                                       "zazav_4LightPosY0",
                                                       "zazav_4LightPosZ0",
                                                       "zazav_4LightAtten0",
                                                       "zazav_FogStart",
                                                       "zazav_FogEnd",
                                                       "zazav_FogDensity",
                                                       "zazav_FogColor",
                                                       "zazav_FogParams",
                                                       "zazav_NPOTScale",
                                                       "zazav_CameraWorldClipPlanes0",
                                                       "zazav_CameraWorldClipPlanes1",
                                                       "zazav_CameraWorldClipPlanes2",
                                                       "zazav_CameraWorldClipPlanes3",
                                                       "zazav_CameraWorldClipPlanes4",
                                                       "zazav_CameraWorldClipPlanes5",
                                                       "zazav_AmbientSky",
                                                       "zazav_AmbientEquator",
                                                       "zazav_AmbientGround",
                                                       "zazav_IndirectSpecColor",
                                                       "zazav_SpecCube0_HDR",
                                                       "zazav_SpecCube0_BoxMax",
                                                       "zazav_SpecCube0_BoxMin",
                                                       "zazav_SpecCube0_ProbePosition",
                                                       "zazav_SpecCube1_HDR",
                                                       "zazav_SpecCube1_BoxMax",
                                                       "zazav_SpecCube1_BoxMin",
                                                       "zazav_SpecCube1_ProbePosition",
                                                       "zazav_BillboardNormal",
                                                       "zazav_BillboardTangent",
                                                       "zazav_BillboardCameraParams",
                                                       "zazav_ProbeVolumeMin",
                                                       "zazav_ProbeVolumeSizeInv",
                                                       "zazav_ProbeVolumeParams",
                                                       "zazav_StereoEyeIndex"};

// The four zazav_WorldToShadow entries sit at 6 to 9 and must stay adjacent, since kMatrixArrays
// treats them as one array of four. kMatrixAliases also refers to positions in this list by
// number.
const char* const kMatrixNames[kBuiltinMatrixCount] = {"glstate_matrix_projection",
                                                       "zazav_MatrixV",
                                                       "zazav_MatrixInvV",
                                                       "zazav_MatrixVP",
                                                       "zazav_WorldToCamera",
                                                       "zazav_CameraToWorld",
                                                       "zazav_WorldToShadow0",
                                                       "zazav_WorldToShadow1",
                                                       "zazav_WorldToShadow2",
                                                       "zazav_WorldToShadow3",
                                                       "zazav_LightmapMatrix",
                                                       "zazav_Projector",
                                                       "zazav_ProjectorDistance",
                                                       "zazav_ProjectorClip",
                                                       "zazav_GUIClipTextureMatrix",
                                                       "zazav_WorldToLight",
                                                       "zazav_CameraProjection",
                                                       "zazav_CameraInvProjection",
                                                       "zazav_ProbeVolumeWorldToObject"};

// No alias or array refers to these by number. Spelling variants such as gray and grey are entries
// of their own, so they resolve to different indices, 3 and 4.
const char* const kTextureNames[kBuiltinTextureCount] = {"white",
                                                         "black",
                                                         "red",
                                                         "gray",
                                                         "grey",
                                                         "grayscaleRamp",
                                                         "greyscaleRamp",
                                                         "bump",
                                                         "blackCube",
                                                         "lightmap",
                                                         "zazav_Lightmap",
                                                         "zazav_LightmapInd",
                                                         "zazav_DynamicLightmap",
                                                         "zazav_DynamicDirectionality",
                                                         "zazav_DynamicNormal",
                                                         "_DitherMaskLOD",
                                                         "_DitherMaskLOD2D",
                                                         "zazav_RandomRotation16",
                                                         "zazav_NHxRoughness",
                                                         "zazav_SpecCube0",
                                                         "zazav_SpecCube1",
                                                         "zazav_ProbeVolumeSH"};

// Used for alias rows and also as the entry type of the sorted lookup table. The name is a
// borrowed pointer, so its text must outlive the table; the rows here point to string literals.
struct NamedIndex
{
    const char* name;
    int index;
};

// Second spellings that resolve to the canonical slot, so a shader using _Object2World and one
// using zazav_ObjectToWorld both get index 2. Translating back from 2 gives only the canonical
// name.
const NamedIndex kObjectMatrixAliases[] = {{"_Object2World", 2}, {"_World2Object", 3}};

// The glstate_light names cover lights 0 to 3 and land on the first four slots of the matching
// eight-slot family. For example, glstate_light2_position gives 10, the index of
// zazav_LightPosition2 (8 + 2).
const NamedIndex kVectorAliases[] = {
    {"glstate_light0_diffuse", 0},        {"glstate_light1_diffuse", 1},        {"glstate_light2_diffuse", 2},
    {"glstate_light3_diffuse", 3},        {"glstate_light0_position", 8},       {"glstate_light1_position", 9},
    {"glstate_light2_position", 10},      {"glstate_light3_position", 11},      {"glstate_light0_attenuation", 24},
    {"glstate_light1_attenuation", 25},   {"glstate_light2_attenuation", 26},   {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17}, {"glstate_light2_spotDirection", 18},
    {"glstate_light3_spotDirection", 19}};

// Describes a family that can also be looked up by its bare name, without a trailing digit. The
// index is that of the family's first element and the size counts the consecutive slots that
// belong to it.
struct NamedArray
{
    const char* name;
    int index;
    int size;
};

// Each row must match a contiguous run in kVectorNames. For instance, _ShadowOffsets starts at 45
// with size 4, covering _ShadowOffsets0 to _ShadowOffsets3 at 45 to 48; the clip planes take 85 to
// 90.
const NamedArray kVectorArrays[] = {{"zazav_LightColor", 0, 8},
                                    {"zazav_LightPosition", 8, 8},
                                    {"zazav_SpotDirection", 16, 8},
                                    {"zazav_LightAtten", 24, 8},
                                    {"_ShadowOffsets", 45, 4},
                                    {"zazav_ShadowSplitSpheres", 53, 4},
                                    {"zazav_CameraWorldClipPlanes", 85, 6}};

// Several older spellings share one slot: _World2Shadow, _World2Shadow0, zazav_World2Shadow and
// zazav_World2Shadow0 all give 6. The forms without a digit thus reach the first shadow matrix,
// whose array size is 4 through kMatrixArrays.
const NamedIndex kMatrixAliases[] = {
    {"_World2Shadow", 6},          {"_World2Shadow0", 6},      {"_World2Shadow1", 7},      {"_World2Shadow2", 8},
    {"_World2Shadow3", 9},         {"zazav_World2Shadow", 6},  {"zazav_World2Shadow0", 6}, {"zazav_World2Shadow1", 7},
    {"zazav_World2Shadow2", 8},    {"zazav_World2Shadow3", 9}, {"_WorldToCamera", 4},      {"_CameraToWorld", 5},
    {"_GUIClipTextureMatrix", 14}, {"_LightMatrix0", 15},      {"_Projector", 11},         {"_ProjectorDistance", 12},
    {"_ProjectorClip", 13}};

const NamedArray kMatrixArrays[] = {{"zazav_WorldToShadow", 6, 4}};

// Fixed storage: every table's size is known here, and static tables need
// no allocator at exit.
constexpr size_t kMaxTableEntries = 160;

// A sorted array of name and index pairs, searched by binary search with a small cache in front.
// The canonical list is kept by pointer and stays in index order for reverse lookups, while
// m_Entries is reordered by text. The index stored in an entry is therefore the parameter index,
// not the entry's position.
class NameTable
{
public:
    // Only records the list; Find fails until Build has filled the entries. The list must hold
    // count non-null names and outlive the table.
    explicit NameTable(const char* const* names, int count) : m_Names(names), m_Count(count) {}

    // Nothing checks the capacity, so names, aliases and arrays together must not exceed
    // kMaxTableEntries. The vector table is the largest, with 110 listed names, 16 aliases and 7
    // arrays, 133 in all. Names must be unique across the three sources, because the sort leaves
    // the order of equal names open and a duplicate could resolve to either index.
    void Build(const NamedIndex* aliases, size_t aliasCount, const NamedArray* arrays, size_t arrayCount)
    {
        // Starting from zero lets the table be built again after Clear without old entries
        // remaining.
        m_EntryCount = 0;
        for (int i = 0; i < m_Count; ++i)
            m_Entries[m_EntryCount++] = NamedIndex{m_Names[i], i};
        for (size_t i = 0; i < aliasCount; ++i)
            m_Entries[m_EntryCount++] = aliases[i];
        // Resets sizes to 1, the value for a parameter that is not an array, before the array rows
        // raise some of them.
        for (size_t i = 0; i < kMaxTableEntries; ++i)
            m_ArraySizes[i] = 1;
        for (size_t i = 0; i < arrayCount; ++i)
        {
            // The bare array name becomes one more entry for the first element's index. The size
            // is attached to that index, not to the name, so looking up zazav_LightColor or
            // zazav_LightColor0 leads to index 0 and size 8, while index 1 keeps size 1.
            m_Entries[m_EntryCount++] = NamedIndex{arrays[i].name, arrays[i].index};
            m_ArraySizes[size_t(arrays[i].index)] = uint16_t(arrays[i].size);
        }
        // Byte-wise strcmp order must match the comparison used by the binary search in Find;
        // changing one without the other would make lookups miss names that are present.
        std::sort(m_Entries, m_Entries + m_EntryCount,
                  [](const NamedIndex& a, const NamedIndex& b) { return std::strcmp(a.name, b.name) < 0; });
    }

    // Dropping the count is enough to make every Find fail. The cache, the array sizes and the
    // canonical names are kept; leftover cache slots do no harm because Find checks them against
    // the count and the text.
    void Clear() { m_EntryCount = 0; }

    // Matches the whole name, case-sensitively, and accepts canonical names, aliases and bare
    // array names alike. On failure outIndex is left untouched, so a caller must test the result
    // or preset the value. Although const, it writes to the mutable cache; concurrent calls are
    // allowed as long as nothing rebuilds or clears the table meanwhile.
    bool Find(const char* name, int& outIndex) const
    {
        if (name == nullptr || m_EntryCount == 0)
            return false;
        // The loops pass the same constant texts every frame: the entry a text
        // found last is tried first, keyed by the text's address and checked
        // against the text, so a reused address costs only the search.
        std::atomic<uint16_t>& recent = m_Recent[RecentSlot(name)];
        // Relaxed order suffices because the slot holds only a position, not a signal that other
        // data is ready. The value is read once into a local so that the range check and the
        // access use the same number even if another thread stores a new one in between.
        const size_t kept = recent.load(std::memory_order_relaxed);
        // Zero marks an unused slot, so positions are stored plus one. The upper bound rejects
        // positions left from before a Clear or from a larger build.
        if (kept != 0 && kept <= m_EntryCount)
        {
            const NamedIndex& e = m_Entries[kept - 1];
            // Equal pointers settle the match without reading the text; otherwise the comparison
            // confirms that the slot, which many addresses can share, really holds this name.
            if (e.name == name || std::strcmp(e.name, name) == 0)
            {
                outIndex = e.index;
                return true;
            }
        }
        // Finds the first entry not less than the name. That may be the end, or the next larger
        // name when the text is absent, so both cases are tested before the result is used.
        const NamedIndex* end = m_Entries + m_EntryCount;
        const NamedIndex* it = std::lower_bound(
            m_Entries, end, name, [](const NamedIndex& e, const char* n) { return std::strcmp(e.name, n) < 0; });
        if (it == end || std::strcmp(it->name, name) != 0)
            return false;
        // Only hits are remembered, so an unknown name is searched for on every call. In the
        // object matrix table, zazav_ObjectToWorld sorts to position 6, behind two names starting
        // with an underscore and four starting with glstate, so 7 is stored while outIndex becomes
        // 2. Two names sharing a slot simply replace each other.
        recent.store(uint16_t(it - m_Entries + 1), std::memory_order_relaxed);
        outIndex = it->index;
        return true;
    }

    // Number of consecutive slots starting at this index: 4 for matrix index 6, but 1 for 7 to 9,
    // since only the first element carries the size. Out-of-range indices also give 1. The sizes
    // are filled by Build, so before the first build a valid index yields 0.
    int ArraySize(int index) const { return index >= 0 && index < m_Count ? m_ArraySizes[index] : 1; }

    // Reads the canonical list, so it needs no Build and never returns an alias. An index outside
    // the list gives a placeholder text instead of null, which lets callers print the result
    // without a check.
    const char* Name(int index) const { return index >= 0 && index < m_Count ? m_Names[index] : "<noninit>"; }

private:
    const char* const* m_Names;
    int m_Count;
    // Sorted by name once Build has finished; only the first m_EntryCount elements are meaningful.
    NamedIndex m_Entries[kMaxTableEntries] = {};
    size_t m_EntryCount = 0;
    // Indexed by parameter index, unlike m_Entries, which is indexed by sorted position.
    uint16_t m_ArraySizes[kMaxTableEntries] = {};
    // Must stay a power of two, because RecentSlot uses the count minus one as a bit mask.
    static constexpr size_t kRecentSlots = 256;
    static size_t RecentSlot(const char* name)
    {
        // Folds the three lowest bytes of the address into one, so texts that differ only in a
        // higher byte can still land in different slots. An address ending in 0x345678 gives 0x78
        // ^ 0x56 ^ 0x34 = 0x1A, slot 26.
        const uintptr_t a = reinterpret_cast<uintptr_t>(name);
        return (a ^ a >> 8 ^ a >> 16) & (kRecentSlots - 1);
    }
    // Entry index + 1 of the last text hashed here; 0 none.
    mutable std::atomic<uint16_t> m_Recent[kRecentSlots] = {};
};

NameTable g_ObjectMatrices(kObjectMatrixNames, kBuiltinObjectMatrixCount);
NameTable g_Vectors(kVectorNames, kBuiltinVectorCount);
NameTable g_Matrices(kMatrixNames, kBuiltinMatrixCount);
NameTable g_Textures(kTextureNames, kBuiltinTextureCount);
bool g_NamesInitialized = false;

// Takes the length from the array type, so adding an alias or array row needs no separate count to
// update. Passing a pointer instead of an array does not compile.
template <class T, size_t N> constexpr size_t CountOf(const T (&)[N])
{
    return N;
}
} // namespace

// Must run before any lookup by name or array size. Repeated calls return at once, but the flag is
// a plain bool, so the first call must not race with another one or with a lookup.
void InitBuiltinShaderParamNames()
{
    if (g_NamesInitialized)
        return;
    g_ObjectMatrices.Build(kObjectMatrixAliases, CountOf(kObjectMatrixAliases), nullptr, 0);
    g_Vectors.Build(kVectorAliases, CountOf(kVectorAliases), kVectorArrays, CountOf(kVectorArrays));
    g_Matrices.Build(kMatrixAliases, CountOf(kMatrixAliases), kMatrixArrays, CountOf(kMatrixArrays));
    // With both counts zero the loops over aliases and arrays do not run, so the null pointers are
    // never read.
    g_Textures.Build(nullptr, 0, nullptr, 0);
    g_NamesInitialized = true;
}

// Makes lookups by name fail again and resets the flag, so a later Init rebuilds the tables.
// Without that reset Init would return early and leave them empty.
void CleanupBuiltinShaderParamNames()
{
    g_ObjectMatrices.Clear();
    g_Vectors.Clear();
    g_Matrices.Clear();
    g_Textures.Clear();
    g_NamesInitialized = false;
}

// The four Find functions search separate tables, and an index has meaning only within its own
// kind: 2 is zazav_ObjectToWorld here but zazav_MatrixInvV among the other matrices. All return
// false and leave outIndex alone for null or unknown names.
bool FindBuiltinObjectMatrixParam(const char* name, int& outIndex)
{
    return g_ObjectMatrices.Find(name, outIndex);
}
bool FindBuiltinVectorParam(const char* name, int& outIndex)
{
    return g_Vectors.Find(name, outIndex);
}
bool FindBuiltinMatrixParam(const char* name, int& outIndex)
{
    return g_Matrices.Find(name, outIndex);
}
bool FindBuiltinTextureParam(const char* name, int& outIndex)
{
    return g_Textures.Find(name, outIndex);
}

// Pass the index obtained from FindBuiltinVectorParam. After _ShadowOffsets resolves to 45 this
// gives 4, telling the caller that the parameter spans 45 to 48.
int GetBuiltinVectorArraySize(int index)
{
    return g_Vectors.ArraySize(index);
}
int GetBuiltinMatrixArraySize(int index)
{
    return g_Matrices.ArraySize(index);
}

// The reverse lookups return the canonical spelling even if the index came from an alias:
// _World2Object resolves to 3, and 3 gives back zazav_WorldToObject. The returned text is a
// literal and must not be freed.
const char* GetBuiltinObjectMatrixParamName(int index)
{
    return g_ObjectMatrices.Name(index);
}
const char* GetBuiltinVectorParamName(int index)
{
    return g_Vectors.Name(index);
}
const char* GetBuiltinMatrixParamName(int index)
{
    return g_Matrices.Name(index);
}
const char* GetBuiltinTextureParamName(int index)
{
    return g_Textures.Name(index);
}

// Records where a shader expects one of the per-object matrices. The entries array needs room for
// kBuiltinObjectMatrixCount elements, since the looked-up index is used on it directly. Returns
// false without writing anything if entries is null or the name is not an object matrix;
// zazav_MatrixVP, for example, is refused because it belongs to the other matrix table.
bool SetBuiltinMatrixParamByName(BuiltinMatrixParam* entries, const char* name, int location, int rows, int columns,
                                 int constantBuffer, uint8_t flag)
{
    int index = -1;
    if (entries == nullptr || !FindBuiltinObjectMatrixParam(name, index))
        return false;
    // An alias and its canonical name select the same element, so setting both overwrites the
    // first binding with the second.
    BuiltinMatrixParam& e = entries[index];
    e.location = location;
    // Rows and columns are narrowed to 16 bits, so values outside 0 to 65535 would not survive the
    // cast.
    e.rows = uint16_t(rows);
    e.columns = uint16_t(columns);
    e.constantBuffer = constantBuffer;
    e.flag = flag;
    return true;
}
