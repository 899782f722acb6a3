#pragma once

// LightProbes: a scene's baked light probes (persistent type id 258): the
// probe positions, their tetrahedralization extended past the hull by outer
// cells, order-2 SH per probe, baked occlusion of one light per probe, and
// the probe-set index of global illumination. Sampling walks the cells from a
// cached start cell to the one that contains a position and turns the
// position into four weights (LightProbeContext blends with them).
//
// Cell and probe indices come from a file: they are checked when the asset
// is read, and an asset whose indices do not hold is refused (it keeps no
// cells), so the walk never follows an index out of range.

#include <cstdint>

#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/CallbackArray.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/Hash128.h"

class SharedLightData;

// 3 rows by 4 columns, held column by column, serialized row by row.
struct Matrix3x4f
{
    float m[12] = {}; // column-major: m[c * 3 + r]

    float Get(int r, int c) const { return m[c * 3 + r]; }
    float& Get(int r, int c) { return m[c * 3 + r]; }

    static const char* GetTypeString() { return "Matrix3x4f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[12] = {"e00", "e01", "e02", "e03", "e10", "e11",
                                               "e12", "e13", "e20", "e21", "e22", "e23"};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                transfer.Transfer(Get(r, c), kNames[r * 4 + c]);
    }
};

struct Tetrahedron
{
    int32_t indices[4] = {0, 0, 0, 0};
    int32_t neighbors[4] = {-1, -1, -1, -1};
    Matrix3x4f matrix;

    static const char* GetTypeString() { return "Tetrahedron"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kIndices[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
        static const char* const kNeighbors[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(indices[i], kIndices[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(neighbors[i], kNeighbors[i]);
        transfer.Transfer(matrix, "matrix");
    }
};

struct ProbeSetIndex
{
    Hash128 m_Hash;
    int32_t m_Offset = 0;
    int32_t m_Size = 0;

    static const char* GetTypeString() { return "ProbeSetIndex"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Hash, "m_Hash");
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Size, "m_Size");
    }
};

// A fixed-capacity array of one value, stored as a count and that many
// values; only the first is kept.
template <class T>
struct StaticVectorOfOne
{
    dynamic_array<T> values{kMemTempAlloc};
    size_t size() const { return values.size(); }
    T& operator[](size_t i) { return values[i]; }
    const T& operator[](size_t i) const { return values[i]; }
    const T* begin() const { return values.begin(); }
    const T* end() const { return values.end(); }
};

struct LightProbeOcclusion
{
    int32_t m_BakedLightIndex = -2;
    float m_Occlusion = 1.0f;

    static const char* GetTypeString() { return "LightProbeOcclusion"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The sorted (hash, probe-set index) pairs, stored as "map".
struct ProbeSetIndexMap
{
    dynamic_array<SerializePair<Hash128, int32_t>> entries{kMemGI};
    size_t size() const { return entries.size(); }
    const SerializePair<Hash128, int32_t>* begin() const { return entries.begin(); }
    const SerializePair<Hash128, int32_t>* end() const { return entries.end(); }
};

template <class T>
struct SerializeTraits<StaticVectorOfOne<T>>
{
    static constexpr SerializeKind kKind = kSerializeArray;
    typedef T value_type;
    static const char* GetTypeString() { return "staticvector"; }
    static void Resize(StaticVectorOfOne<T>& c, size_t n) { c.values.resize_initialized(n); }
};

template <>
struct SerializeTraits<ProbeSetIndexMap>
{
    static constexpr SerializeKind kKind = kSerializeMap;
    typedef SerializePair<Hash128, int32_t> value_type;
    static const char* GetTypeString() { return "map"; }
    static void Clear(ProbeSetIndexMap& c) { c.entries.clear(); }
    static void Insert(ProbeSetIndexMap& c, value_type& entry) { c.entries.push_back(entry); }
};

struct ProbeSetTetrahedralization
{
    dynamic_array<Tetrahedron> m_Tetrahedra{kMemDynamicArray};
    dynamic_array<Vector3f> m_HullRays{kMemDynamicArray};

    static const char* GetTypeString() { return "ProbeSetTetrahedralization"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Tetrahedra, "m_Tetrahedra");
        transfer.Transfer(m_HullRays, "m_HullRays");
    }
};

struct LightProbeData
{
    ProbeSetTetrahedralization m_Tetrahedralization;
    dynamic_array<ProbeSetIndex> m_ProbeSets{kMemGI};
    dynamic_array<Vector3f> m_Positions{kMemGI};
    ProbeSetIndexMap m_NonTetrahedralizedProbeSetIndexMap;

    uint32_t GetProbeCount() const { return uint32_t(m_Positions.size()); }
    int GetCellCount() const { return int(m_Tetrahedralization.m_Tetrahedra.size()); }

    static const char* GetTypeString() { return "LightProbeData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Tetrahedralization, "m_Tetrahedralization");
        transfer.Transfer(m_ProbeSets, "m_ProbeSets");
        transfer.Transfer(m_Positions, "m_Positions");
        transfer.Transfer(m_NonTetrahedralizedProbeSetIndexMap, "m_NonTetrahedralizedProbeSetIndexMap");
    }
};

class LightProbes : public NamedObject
{
    DECLARE_OBJECT_CLASS(LightProbes)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit LightProbes(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~LightProbes() override;

    static void RegisterClass();
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    LightProbeData& GetData() { return m_Data; }
    const LightProbeData& GetData() const { return m_Data; }
    dynamic_array<SphericalHarmonicsL2>& GetBakedCoefficients() { return m_BakedCoefficients; }
    const dynamic_array<SphericalHarmonicsL2>& GetBakedCoefficients() const { return m_BakedCoefficients; }
    dynamic_array<LightProbeOcclusion>& GetBakedLightOcclusion() { return m_BakedLightOcclusion; }
    const dynamic_array<LightProbeOcclusion>& GetBakedLightOcclusion() const { return m_BakedLightOcclusion; }
    const dynamic_array<SphericalHarmonicsL2>* GetRealtimeCoefficients() const { return m_RealtimeCoefficients; }

    void RebuildProbeSetLookup();
    int32_t FindProbeSetOffset(const Hash128& hash) const;
    // (offset, size), (-1, 0) when absent.
    void FindNonTetrahedralizedProbeSet(const Hash128& hash, int32_t& offset, int32_t& size) const;
    void SetRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL2>* coefficients);

    // Checks every index of the data; on failure logs the reason and drops
    // the cells (true when the data holds).
    bool ValidateData();

private:
    struct LookupRecord
    {
        Hash128 key;
        ProbeSetIndex value;
    };
    LightProbeData m_Data;
    dynamic_array<SphericalHarmonicsL2> m_BakedCoefficients{kMemDynamicArray};
    dynamic_array<LightProbeOcclusion> m_BakedLightOcclusion{kMemDynamicArray};
    dynamic_array<LookupRecord> m_ProbeSetLookup{kMemGI};
    const dynamic_array<SphericalHarmonicsL2>* m_RealtimeCoefficients = nullptr;
};

// The listeners of probe changes (every transfer, every accepted set of
// real-time coefficients): the proxy-volume manager and GI.
CallbackArray& GetLightProbesUpdatedCallbacks();

// The asset the lightmap settings reference, or null.
LightProbes* GetActiveLightProbes();

// The walk. `cell` is the start and receives the final cell; `hullOffset`
// is written for outer cells only.
void FindEnclosingTetrahedron(const LightProbeData& data, const Vector3f& position, int& cell, float weights[4],
                              float& hullOffset);
void CalculateOuterCellWeights(const Vector3f& a, const Vector3f& b, const Vector3f& c,
                               const dynamic_array<Vector3f>& hullRays, const Vector3f& position,
                               const Tetrahedron& cell, float weights[4], float& hullOffset);

// What per-object lighting and proxy volumes sample with: the active probes,
// the ambient SH and the real-time scale.
struct LightProbeContext
{
    SphericalHarmonicsL2 ambientSH;
    const LightProbes* probes = nullptr;
    float indirectOutputScale = 1.0f;

    LightProbeContext() { ambientSH.SetZero(); }
    // From the active probes, the lightmap settings and the render settings.
    void Init();
    void GetCoordinates(const Vector3f& position, int startCell, LightProbeSamplingCoordinates& out) const;
    void InterpolateSH(const LightProbeSamplingCoordinates& coordinates, SphericalHarmonicsL2& out) const;
    float InterpolateOcclusion(const LightProbeSamplingCoordinates& coordinates, const SharedLightData* light) const;
    void GetProbeSH(int probe, SphericalHarmonicsL2& out) const;
    float GetProbeOcclusion(int probe, const SharedLightData* light) const;
};

// Installs the renderers' probe sampling (the active probes, from a start
// cell).
void InstallLightProbeSampling();
