/*
 * Locates a position among the tetrahedral cells of a scene's light probes and blends probe SH and
 * baked occlusion with the resulting weights. Reading an asset sorts its probe-set map and
 * validates its indices, which lets the walk index positions and hull rays without checks of its
 * own. Sampling runs from a start cell through FindEnclosingTetrahedron to a cell index and
 * weights, which InterpolateSH and InterpolateOcclusion then consume. Renderers reach the same
 * walk through the function that InstallLightProbeSampling registers. Transfers and accepted
 * real-time coefficients notify one callback list shared by all assets.
 */
#include "Runtime/Lighting/LightProbes.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/CallbackArray.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/GraphicsBridges.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
// One list for every LightProbes object: a listener is not told which asset changed, nor whether
// that asset is the active one.
CallbackArray g_LightProbesUpdated;
} // namespace

CallbackArray& GetLightProbesUpdatedCallbacks()
{
    return g_LightProbesUpdated;
}

template <class TransferFunction>
void LightProbeOcclusion::Transfer(TransferFunction& transfer)
{
    // Both values travel as arrays of at most one element, so writing pushes the single value
    // first and reading unpacks it afterwards.
    StaticVectorOfOne<int32_t> index;
    StaticVectorOfOne<float> occlusion;
    if constexpr (!TransferFunction::IsReading())
    {
        index.values.push_back(m_BakedLightIndex);
        occlusion.values.push_back(m_Occlusion);
    }
    transfer.Transfer(index, "m_BakedLightIndex");
    transfer.Transfer(occlusion, "m_Occlusion");
    // An empty stored array falls back to the member defaults, -2 and 1.0; a stored [3, 5] yields
    // 3.
    if constexpr (TransferFunction::IsReading())
    {
        // Capacity one: a longer stored array keeps its first value.
        m_BakedLightIndex = index.size() > 0 ? index[0] : -2;
        m_Occlusion = occlusion.size() > 0 ? occlusion[0] : 1.0f;
    }
}

LightProbes::LightProbes(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

LightProbes::~LightProbes() = default;

template <class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    // The probe data holds no object references, so a pass that only remaps references skips it.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BakedCoefficients, "m_BakedCoefficients");
        transfer.Transfer(m_BakedLightOcclusion, "m_BakedLightOcclusion");
    }
    if constexpr (TransferFunction::IsReading())
    {
        // FindNonTetrahedralizedProbeSet does a binary search, so the entries must be ordered by
        // hash whatever order they were stored in. The stable sort keeps equal hashes in stored
        // order, and the search then finds the first of them.
        std::stable_sort(m_Data.m_NonTetrahedralizedProbeSetIndexMap.entries.begin(),
                         m_Data.m_NonTetrahedralizedProbeSetIndexMap.entries.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        ValidateData();
    }
    // Comes after sorting and validation, so listeners never see unchecked indices.
    g_LightProbesUpdated.Invoke();
}

IMPLEMENT_OBJECT_SERIALIZE(LightProbes)

bool LightProbes::ValidateData()
{
    // The first failure sets reason, which ends the remaining checks. An asset that fails keeps
    // its positions and coefficients but has no cells, and samplers take a cell count of zero as
    // nothing to sample.
    dynamic_array<Tetrahedron>& cells = m_Data.m_Tetrahedralization.m_Tetrahedra;
    const int64_t probes = int64_t(m_Data.m_Positions.size());
    const int64_t rays = int64_t(m_Data.m_Tetrahedralization.m_HullRays.size());
    const int64_t n = int64_t(cells.size());
    const char* reason = nullptr;
    for (int64_t i = 0; i < n && reason == nullptr; ++i)
    {
        const Tetrahedron& t = cells[size_t(i)];
        // A negative fourth index marks an outer cell: it has a hull triangle of three probes, and
        // each of these also needs a hull ray because the rays are indexed by probe number.
        bool outer = t.indices[3] < 0;
        for (int k = 0; k < 4 && reason == nullptr; ++k)
        {
            if (k == 3 && outer)
                continue;
            if (t.indices[k] < 0 || t.indices[k] >= probes)
                reason = "a cell names a probe that does not exist";
            else if (outer && t.indices[k] >= rays)
                reason = "a hull probe has no hull ray";
        }
        // -1 is a legal neighbour and means that nothing lies behind that face.
        for (int k = 0; k < 4 && reason == nullptr; ++k)
            if (t.neighbors[k] < -1 || t.neighbors[k] >= n)
                reason = "a cell names a neighbour that does not exist";
    }
    // The sum is taken in 64 bits, so an offset of 2147483647 with a size of 1 is rejected instead
    // of wrapping to a negative end.
    if (reason == nullptr)
        for (const ProbeSetIndex& set : m_Data.m_ProbeSets)
            if (set.m_Offset < 0 || set.m_Size < 0 || int64_t(set.m_Offset) + set.m_Size > probes)
            {
                reason = "a probe set lies outside the probes";
                break;
            }
    if (reason == nullptr)
        for (const auto& entry : m_Data.m_NonTetrahedralizedProbeSetIndexMap)
            if (entry.second < 0 || size_t(entry.second) >= m_Data.m_ProbeSets.size())
            {
                reason = "a probe-set index lies outside the probe sets";
                break;
            }
    if (reason == nullptr)
        return true;
    LogErrorObjectF(GetInstanceID(), "LightProbes '%s' are corrupt (%s); the probes are not used.", GetName(), reason);
    cells.clear();
    m_Data.m_ProbeSets.clear();
    m_Data.m_NonTetrahedralizedProbeSetIndexMap.entries.clear();
    return false;
}

// Copies the probe sets into a table sorted by hash for FindProbeSetOffset. Later changes to
// m_ProbeSets are not seen until this runs again. The sort is not stable, so which of two sets
// with equal hashes is found is unspecified.
void LightProbes::RebuildProbeSetLookup()
{
    m_ProbeSetLookup.clear();
    for (const ProbeSetIndex& set : m_Data.m_ProbeSets)
        m_ProbeSetLookup.push_back(LookupRecord{set.m_Hash, set});
    std::sort(m_ProbeSetLookup.begin(), m_ProbeSetLookup.end(),
              [](const LookupRecord& a, const LookupRecord& b) { return a.key < b.key; });
}

int32_t LightProbes::FindProbeSetOffset(const Hash128& hash) const
{
    const LookupRecord* first = m_ProbeSetLookup.begin();
    const LookupRecord* last = m_ProbeSetLookup.end();
    // lower_bound gives the first key not less than the hash, which may be a different, larger
    // key; hence the equality test before its offset is used.
    const LookupRecord* it =
        std::lower_bound(first, last, hash, [](const LookupRecord& r, const Hash128& h) { return r.key < h; });
    return it != last && it->key == hash ? it->value.m_Offset : -1;
}

void LightProbes::FindNonTetrahedralizedProbeSet(const Hash128& hash, int32_t& offset, int32_t& size) const
{
    const auto& entries = m_Data.m_NonTetrahedralizedProbeSetIndexMap.entries;
    auto it = std::lower_bound(entries.begin(), entries.end(), hash,
                               [](const SerializePair<Hash128, int32_t>& e, const Hash128& h) { return e.first < h; });
    offset = -1;
    size = 0;
    if (it == entries.end() || it->first != hash)
        return;
    // GetData() hands out mutable data, so the index is checked again here rather than relying on
    // the check made at read time.
    if (it->second < 0 || size_t(it->second) >= m_Data.m_ProbeSets.size())
        return;
    const ProbeSetIndex& set = m_Data.m_ProbeSets[size_t(it->second)];
    offset = set.m_Offset;
    size = set.m_Size;
}

// Keeps only the pointer: the caller owns the array and must keep it alive until another one is
// set. A count that differs from the probe count is ignored without a message, and null is
// accepted only when there are no probes.
void LightProbes::SetRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL2>* coefficients)
{
    uint32_t probes = m_Data.GetProbeCount();
    bool accepted = coefficients != nullptr ? coefficients->size() == probes : probes == 0;
    if (!accepted)
        return;
    // The sync must precede the pointer change, so that device jobs do not have the coefficients
    // swapped while they run.
    if (IsGfxDevicePresent())
        SyncCurrentGfxDeviceJobs();
    m_RealtimeCoefficients = coefficients;
    g_LightProbesUpdated.Invoke();
}

void LightProbes::RegisterClass()
{
    RegisterObjectClass<LightProbes, NamedObject>("LightProbes", "", 258, false, false);
}

LightProbes* GetActiveLightProbes()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    Object* o = settings->GetLightProbes();
    // The settings return a plain Object, so its type is checked before the downcast; a reference
    // to another type counts as no probes.
    return o != nullptr && o->Is<LightProbes>() ? static_cast<LightProbes*>(o) : nullptr;
}

// ---- the walk ----

void CalculateOuterCellWeights(const Vector3f& A, const Vector3f& B, const Vector3f& C,
                               const dynamic_array<Vector3f>& rays, const Vector3f& P, const Tetrahedron& t,
                               float weights[4], float& hullOffset)
{
    // The sign of s tells on which side of the hull triangle P lies. A negative value means the
    // inner side: weight 3 becomes the only negative one, so the walk leaves through face 3.
    float s = Dot(P - A, Cross(C - A, B - A));
    hullOffset = s;
    if (s < 0.0f)
    {
        weights[0] = weights[1] = weights[2] = 0.0f;
        weights[3] = -1.0f;
        return;
    }
    const Matrix3x4f& m = t.matrix;
    // The matrix turns P into the coefficients of a polynomial in tv, the distance factor by which
    // the triangle is pushed out along its hull rays until its plane contains P.
    float a = m.Get(0, 0) * P.x + m.Get(0, 1) * P.y + m.Get(0, 2) * P.z + m.Get(0, 3);
    float b = m.Get(1, 0) * P.x + m.Get(1, 1) * P.y + m.Get(1, 2) * P.z + m.Get(1, 3);
    float c = m.Get(2, 0) * P.x + m.Get(2, 1) * P.y + m.Get(2, 2) * P.z + m.Get(2, 3);
    float tv;
    // A fourth index of -1 selects the cubic tv³ + a·tv² + b·tv + c = 0; other negative values
    // select the quadratic a·tv² + b·tv + c = 0.
    if (t.indices[3] == -1)
    {
        double da = a, db = b, dc = c;
        // Substituting x = tv + A3 removes the square term and leaves x³ + 3·B3·x + 2·D = 0. The
        // sign of Q then separates one real root (positive) from three, counting repeats.
        double A3 = da / 3.0;
        double B3 = db / 3.0 - A3 * A3;
        double D = A3 * A3 * A3 - A3 * db / 2.0 + dc / 2.0;
        double Q = B3 * B3 * B3 + D * D;
        double root;
        if (Q > 0.0)
        {
            double u = std::sqrt(Q) - D;
            double E = u > 0.0 ? std::pow(u, 1.0 / 3.0) : -std::pow(-u, 1.0 / 3.0);
            root = E - A3 - B3 / E;
        }
        else
        {
            // Q ≤ 0 implies B3 ≤ 0, so the square root is real. For a = -6, b = 11, c = -6: A3 =
            // -2, B3 = -1/3, D = 0, phi is a quarter turn and mm about 1.155, which gives t0 = 3,
            // t1 = 1, t2 = 2.
            double r = std::sqrt(-B3 * B3 * B3);
            if (r == 0.0)
                root = -A3; // a triple root; the angle form would divide by zero
            else
            {
                // Rounding can push the ratio just past ±1, where acos would return NaN.
                double phi = std::acos(std::clamp(-D / r, -1.0, 1.0));
                double q = std::cbrt(r);
                double mm = q - B3 / q;
                double t0 = mm * std::cos(phi / 3.0) - A3;
                double t1 = mm * std::cos((phi + 6.2831854820251465) / 3.0) - A3;
                double t2 = mm * std::cos((phi + 12.566370964050293) / 3.0) - A3;
                double roots[3] = {t0, t1, t2};
                // Takes the smallest root that is not negative, the first position at which the
                // moving triangle meets P; for roots 1, 2, 3 that is 1. If all are negative, the
                // largest is used.
                std::sort(roots, roots + 3);
                root = roots[2];
                for (double v : roots)
                    if (v >= 0.0)
                    {
                        root = v;
                        break;
                    }
            }
        }
        tv = float(root);
    }
    else
    {
        // With a near zero the equation is linear and dividing by a would blow up. If b is near
        // zero as well, the triangle stays where it is.
        if (std::fabs(a) < 1e-5f)
            tv = std::fabs(b) > 1e-5f ? -c / b : 0.0f;
        else
        {
            // Takes the root with the added square root: a = 1, b = -3, c = 2 gives disc = 1 and
            // tv = 2. No real root leaves the triangle unmoved.
            float disc = b * b - 4.0f * a * c;
            tv = disc < 0.0f ? 0.0f : (0.5f / a) * (std::sqrt(disc) - b);
        }
    }
    hullOffset = tv;
    Vector3f pa = A + rays[size_t(t.indices[0])] * tv;
    Vector3f pb = B + rays[size_t(t.indices[1])] * tv;
    Vector3f pc = C + rays[size_t(t.indices[2])] * tv;
    Vector3f bary = TriangleBarycentric(pa, pb, pc, P);
    weights[0] = bary.x;
    weights[1] = bary.y;
    weights[2] = bary.z;
    // Zero passes the walk's test, so only the three triangle weights decide whether P is in this
    // cell.
    weights[3] = 0.0f;
}

// Steps from cell to cell through the face with the most negative weight until no weight is
// negative. An early stop can leave negative weights, so callers may not assume a range of 0 to 1.
// With no cells nothing is written, and a start cell out of range becomes 0.
void FindEnclosingTetrahedron(const LightProbeData& data, const Vector3f& P, int& cell, float w[4], float& hullOffset)
{
    const dynamic_array<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
    const int n = int(cells.size());
    if (n == 0)
        return;
    if (cell < 0 || cell >= n)
        cell = 0;
    int previous = -1, beforePrevious = -1;
    // The cell count bounds the walk, so a longer cycle of neighbours cannot run forever.
    for (int step = 0; step < n; ++step)
    {
        const Tetrahedron& t = cells[size_t(cell)];
        const Vector3f& v0 = data.m_Positions[size_t(t.indices[0])];
        const Vector3f& v1 = data.m_Positions[size_t(t.indices[1])];
        const Vector3f& v2 = data.m_Positions[size_t(t.indices[2])];
        if (t.indices[3] >= 0)
        {
            // Weights are barycentric, relative to the fourth probe. With that probe at the origin
            // and an identity matrix, P = (0.2, 0.3, 0.1) gives 0.2, 0.3, 0.1 and 0.4, so P is
            // inside; (0.5, 0.5, 0.5) gives a fourth weight of -0.5 and the walk crosses face 3.
            Vector3f d = P - data.m_Positions[size_t(t.indices[3])];
            const Matrix3x4f& m = t.matrix;
            w[0] = m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
            w[1] = m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
            w[2] = m.Get(2, 0) * d.x + m.Get(2, 1) * d.y + m.Get(2, 2) * d.z;
            w[3] = 1.0f - w[0] - w[1] - w[2];
        }
        else
            CalculateOuterCellWeights(v0, v1, v2, data.m_Tetrahedralization.m_HullRays, P, t, w, hullOffset);
        // A NaN compares false and counts as outside.
        if (w[0] >= 0.0f && w[1] >= 0.0f && w[2] >= 0.0f && w[3] >= 0.0f)
            return;
        // Returning to the cell of two steps ago means that two neighbours each send P to the
        // other, as rounding on a shared face can do; the current cell is accepted.
        if (cell == beforePrevious)
            return;
        int face;
        // Neighbour i lies across the face opposite vertex i, so the smallest weight picks the way
        // out. Ties go to the later face.
        if (w[0] < w[1] && w[0] < w[2] && w[0] < w[3])
            face = 0;
        else if (w[1] < w[2] && w[1] < w[3])
            face = 1;
        else if (w[2] < w[3])
            face = 2;
        else
            face = 3;
        int next = t.neighbors[face];
        if (next < 0 || next >= n)
            return; // the open side of a hull without outer cells
        beforePrevious = previous;
        previous = cell;
        cell = next;
    }
}

// ---- sampling context ----

void LightProbeContext::Init()
{
    // Holds a plain pointer to the active asset, so the context must be initialized again when the
    // active probes change.
    probes = GetActiveLightProbes();
    if (RenderSettings* settings = GetRenderSettingsPtr())
        ambientSH = settings->GetAmbientProbeFinal();
    else
        ambientSH.SetZero();
    indirectOutputScale = 1.0f;
    if (LightmapSettings* lightmaps = GetLightmapSettingsPtr())
        indirectOutputScale = lightmaps->GetGISettings().m_IndirectOutputScale;
}

void LightProbeContext::GetCoordinates(const Vector3f& position, int startCell,
                                       LightProbeSamplingCoordinates& out) const
{
    if (probes == nullptr || probes->GetData().GetCellCount() == 0)
    {
        // Only the index is written here; weights and hullOffset keep their old values, so test
        // cellIndex first.
        out.cellIndex = -1;
        return;
    }
    int cell = startCell;
    // hullOffset has meaning only if the final cell is an outer one: it may be left over from an
    // outer cell crossed on the way.
    FindEnclosingTetrahedron(probes->GetData(), position, cell, out.weights, out.hullOffset);
    out.cellIndex = cell;
}

void LightProbeContext::GetProbeSH(int probe, SphericalHarmonicsL2& out) const
{
    out.SetZero();
    if (probes == nullptr || probe < 0)
        return;
    // Validation does not compare the coefficient counts with the probe count, so each list is
    // bounds-checked on its own. Real-time light adds to baked: 0.4 baked plus 0.2 real-time at
    // scale 2 gives 0.8.
    const auto& baked = probes->GetBakedCoefficients();
    if (size_t(probe) < baked.size())
        out = baked[size_t(probe)];
    const auto* realtime = probes->GetRealtimeCoefficients();
    if (realtime != nullptr && size_t(probe) < realtime->size())
        out.AddWeighted((*realtime)[size_t(probe)], indirectOutputScale);
}

// Gives zero SH when there is no cell and does not add ambientSH, so a fallback to ambient is up
// to the caller.
void LightProbeContext::InterpolateSH(const LightProbeSamplingCoordinates& coordinates, SphericalHarmonicsL2& out) const
{
    out.SetZero();
    if (probes == nullptr || coordinates.cellIndex < 0 || coordinates.cellIndex >= probes->GetData().GetCellCount())
        return;
    const Tetrahedron& t = probes->GetData().m_Tetrahedralization.m_Tetrahedra[size_t(coordinates.cellIndex)];
    // The fourth index of an outer cell is a marker and not a probe, so only three vertices are
    // blended.
    int vertices = t.indices[3] < 0 ? 3 : 4;
    for (int k = 0; k < vertices; ++k)
    {
        SphericalHarmonicsL2 sh;
        GetProbeSH(t.indices[k], sh);
        out.AddWeighted(sh, coordinates.weights[k]);
    }
}

float LightProbeContext::GetProbeOcclusion(int probe, const SharedLightData* light) const
{
    if (probes == nullptr || light == nullptr || probe < 0)
        return 1.0f;
    const auto& occlusion = probes->GetBakedLightOcclusion();
    if (size_t(probe) >= occlusion.size())
        return 1.0f;
    const LightProbeOcclusion& o = occlusion[size_t(probe)];
    // A probe stores occlusion for one baked light; for other lights it counts as 1.
    return o.m_BakedLightIndex == light->m_BakedIndex ? o.m_Occlusion : 1.0f;
}

float LightProbeContext::InterpolateOcclusion(const LightProbeSamplingCoordinates& coordinates,
                                              const SharedLightData* light) const
{
    if (probes == nullptr || light == nullptr || probes->GetBakedLightOcclusion().empty() ||
        coordinates.cellIndex < 0 || coordinates.cellIndex >= probes->GetData().GetCellCount())
        return 1.0f;
    const Tetrahedron& t = probes->GetData().m_Tetrahedralization.m_Tetrahedra[size_t(coordinates.cellIndex)];
    int vertices = t.indices[3] < 0 ? 3 : 4;
    float sum = 0.0f;
    // With weights 0.5, 0.3, 0.2, 0 and only the first probe storing this light, at 0.4, the
    // result is 0.5·0.4 + 0.3 + 0.2 = 0.7.
    for (int k = 0; k < vertices; ++k)
        sum += coordinates.weights[k] * GetProbeOcclusion(t.indices[k], light);
    return sum;
}

namespace
{
bool SampleActiveProbes(const Vector3f& position, int startCell, LightProbeSamplingCoordinates& out)
{
    // Looks up the active asset on every call, so no pointer outlives a change of probes. Unlike
    // GetCoordinates, it resets the whole output when there is nothing to sample.
    LightProbes* probes = GetActiveLightProbes();
    if (probes == nullptr || probes->GetData().GetCellCount() == 0)
    {
        out = LightProbeSamplingCoordinates();
        out.cellIndex = -1;
        return false;
    }
    int cell = startCell;
    FindEnclosingTetrahedron(probes->GetData(), position, cell, out.weights, out.hullOffset);
    out.cellIndex = cell;
    return true;
}
} // namespace

void InstallLightProbeSampling()
{
    SetLightProbeSamplingFunction(&SampleActiveProbes);
}
