// Baselines in the same binary:
// - CullLights over 256 point lights with 2 workers, against a plain
//   single-threaded loop doing the same sphere-frustum test, screen
//   rectangles and active-light set-up per light;
// - per-object light lists for 10,000 nodes and 16 lights, against a plain
//   double loop computing the same importances;
// - probe sampling along a path from the cached cell, against a search
//   through every cell.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Lighting/PerObjectLightLists.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureKinds.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"
#include "platform/ios/DeviceInfo.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Sets up the job queue and the object classes the lights need. The processor count comes before
// the queue is created, and class registration sits between the Begin and Finish calls. A new
// class that these benchmarks use belongs in that same span.
struct World
{
    World()
    {
        SetProcessorCountOverride(3); // two workers
        CreateJobQueue();
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        RegisterTextureKindClasses();
        RegisterLightingModuleClasses();
        FinishTestObjectWorld();
        InitializeTextureState();
    }
};

// Runs the set-up once, on first use. Fixtures that create objects call it first, so it does not
// matter which benchmark is selected or runs first.
World& GetWorld()
{
    static World world;
    return world;
}

// A camera at the origin looking along positive z, shared in form by both culling benchmarks so
// that they test the same planes.
struct View
{
    LightCullingParameters p;
    View()
    {
        Matrix4x4f projection, view, worldToClip;
        projection.SetPerspective(60, 1.5f, 0.3f, 200);
        // The projection looks down negative z, so flipping z puts the points with positive z in
        // front, in line with cameraForward.
        view.SetScale(Vector3f(1, 1, -1));
        MultiplyMatrices4x4(projection, view, worldToClip);
        ExtractProjectionPlanesNormalized(worldToClip, p.cullingPlanes);
        p.cameraForward = Vector3f(0, 0, 1);
        // Repeats the far distance given to SetPerspective; change the two together.
        p.farDistance = 200;
        p.worldToClip[0] = worldToClip;
    }
};

// A deterministic spread of positions in front of and around the camera.
Vector3f Spread(int i, float scale)
{
    // The multiplication scatters neighbouring indices, and three separate 10-bit fields of the
    // result give the axes. With a scale of 150, x lies within 75 either side of zero, y within
    // 37.5, and z runs from 0 to 150. Index 0 hashes to zero and lands at (-75, -37.5, 0).
    uint32_t h = uint32_t(i) * 2654435761u;
    float x = float(h & 1023) / 1023.0f - 0.5f;
    float y = float((h >> 10) & 1023) / 1023.0f - 0.5f;
    float z = float((h >> 20) & 1023) / 1023.0f;
    return Vector3f(x * scale, y * scale * 0.5f, z * scale);
}

// Creates the 256 lights once and hands the same ones to both culling benchmarks. The pointers
// stay in a static vector, so the lights must not be destroyed between runs.
std::vector<Light*>& CullingLights()
{
    static std::vector<Light*> lights = [] {
        GetWorld();
        std::vector<Light*> out;
        for (int i = 0; i < 256; ++i)
        {
            Light* light = NewTestObject<Light>();
            light->Reset();
            light->UnshareLightData().m_Type = kLightPoint;
            light->UnshareLightData().m_Range = 5;
            GameObject* go = MakeTestGameObject("Light", nullptr, light);
            go->GetTransform()->SetPosition(Spread(i, 150));
            // The plain loop takes positions from the light data rather than from the Transform,
            // so the move has to reach that data before timing starts.
            light->OnTransformChanged();
            out.push_back(light);
        }
        return out;
    }();
    return lights;
}

void BM_CullLights(benchmark::State& state)
{
    // CullLights is given no list of lights; this call is here to make sure they exist before the
    // loop.
    CullingLights();
    View view;
    for (auto _ : state)
    {
        // Made afresh each time, so building and freeing the results is part of the measured cost.
        LightCullResults results;
        CullLights(view.p, results);
        benchmark::DoNotOptimize(results.activeLights.lights.data());
    }
}
BENCHMARK(BM_CullLights);

void BM_CullLightsPlainLoop(benchmark::State& state)
{
    std::vector<Light*>& lights = CullingLights();
    View view;
    std::vector<ActiveLight> visible;
    // At most one entry is added per light, so the vector never reallocates inside the timed loop.
    visible.reserve(lights.size());
    for (auto _ : state)
    {
        visible.clear();
        for (size_t i = 0; i < lights.size(); ++i)
        {
            SharedLightData& d = const_cast<SharedLightData&>(lights[i]->GetLightData());
            Vector3f p = d.GetPosition();
            float f = DistanceBehindPlanes(p, view.p.cullingPlanes, 6);
            // The sphere cannot reach into the view when its centre lies at least its range behind
            // a plane. With a range of 5, a centre 6 behind is dropped and one 4 behind is kept.
            if (d.m_Range <= f)
                continue;
            LightScreenRect rects[2];
            // Starts at zero for every light, so bits from the previous light cannot carry over
            // into the flag passed below.
            uint32_t eyeMask = 0;
            CalculateLightScreenRects(view.p, d, rects, eyeMask);
            visible.push_back(SetupLocalActiveLight(view.p, d, Vector4f(p.x, p.y, p.z, d.m_Range), rects, false,
                                                    eyeMask != 0, 1.0f));
        }
        benchmark::DoNotOptimize(visible.data());
    }
}
BENCHMARK(BM_CullLightsPlainLoop);

// ---- light lists ----

struct ListFixture
{
    ActiveLights lights;
    std::vector<RenderNode> nodes;
    ListFixture()
    {
        GetWorld();
        for (int i = 0; i < 16; ++i)
        {
            SharedLightData* d = SharedLightData::Create(kMemDefault);
            d->Reset();
            // Lights and nodes draw from the same spread at the same scale. Light 15 uses index
            // 106, as does node 6, so that pair shares a position and its distance is zero.
            Vector3f p = Spread(i * 7 + 1, 100);
            Matrix4x4f toWorld, toLocal;
            toWorld.SetTranslate(p);
            // The inverse of a pure translation is the opposite translation, so no general matrix
            // inverse is needed.
            toLocal.SetTranslate(p * -1.0f);
            d->UpdateTransform(toWorld, toLocal);
            d->m_Range = 20;
            // Keep this order: transform and range first, then Precalc, then the luminance read
            // below.
            d->Precalc();
            ActiveLight a;
            a.lightData = d;
            a.lightType = kLightPoint;
            a.cullingMask = 0xFFFFFFFFu;
            a.luminance = d->GetLuminance();
            // The radius repeats m_Range. The plain loop reads it from here, so the two must stay
            // equal.
            a.boundingSphere = Vector4f(p.x, p.y, p.z, 20);
            lights.lights.push_back(a);
        }
        // Has to match the number of point lights pushed above.
        lights.numPointLights = 16;
        nodes.resize(10000);
        for (int i = 0; i < 10000; ++i)
        {
            RenderNode& n = nodes[size_t(i)];
            // Only some fields are filled in below, so the rest are cleared first; clearing later
            // would wipe them. The cast to void pointer avoids the compiler's warning about memset
            // on a class type.
            std::memset(static_cast<void*>(&n), 0, sizeof(n));
            Vector3f c = Spread(i + 100, 100);
            n.worldMatrix.SetTranslate(c);
            n.worldAABB = AABB(c, Vector3f(0.5f, 0.5f, 0.5f));
            n.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
            n.lightmapIndex = n.lightmapIndexDynamic = 0xFFFF;
        }
    }
};

ListFixture& Lists()
{
    static ListFixture f;
    return f;
}

void BM_LightLists(benchmark::State& state)
{
    ListFixture& f = Lists();
    PerObjectLightListParameters p;
    p.nodes = f.nodes.data();
    p.nodeCount = int(f.nodes.size());
    p.lights = &f.lights;
    for (auto _ : state)
    {
        PerObjectLightLists out;
        BuildPerObjectLightLists(p, out);
        benchmark::DoNotOptimize(out.entries.data());
    }
}
BENCHMARK(BM_LightLists);

void BM_LightListsPlainDoubleLoop(benchmark::State& state)
{
    ListFixture& f = Lists();
    std::vector<LightListEntry> entries;
    // One more entry than there are nodes, so that the lights of node n run from offsets[n] up to
    // offsets[n + 1], for the last node too.
    std::vector<uint32_t> offsets(f.nodes.size() + 1);
    for (auto _ : state)
    {
        entries.clear();
        for (size_t n = 0; n < f.nodes.size(); ++n)
        {
            offsets[n] = uint32_t(entries.size());
            const RenderNode& node = f.nodes[n];
            for (size_t l = 0; l < f.lights.lights.size(); ++l)
            {
                const ActiveLight& a = f.lights.lights[l];
                Vector3f c(a.boundingSphere.x, a.boundingSphere.y, a.boundingSphere.z);
                float r = a.boundingSphere.w;
                // Compares squares to avoid a root. With a radius of 20, a box whose nearest point
                // is 20 or more away gets no entry.
                if (SqrDistancePointAABB(c, node.worldAABB) >= r * r)
                    continue;
                float d2 = SqrMagnitude(c - node.worldAABB.center);
                // Importance falls with the distance to the box's centre. At distance 0 it is the
                // full luminance; at 10 with a radius of 20 the divisor is 1 + 25 * 100 / 400 =
                // 7.25.
                entries.push_back({int32_t(l), a.luminance / (1.0f + 25.0f * d2 / (r * r))});
            }
            // Sorts only the current node's entries, brightest first. The start is kept as an
            // offset because push_back may move the storage and invalidate iterators.
            std::sort(entries.begin() + offsets[n], entries.end(),
                      [](const LightListEntry& x, const LightListEntry& y) { return x.importance > y.importance; });
        }
        offsets.back() = uint32_t(entries.size());
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_LightListsPlainDoubleLoop);

// ---- probe sampling ----

// A grid of cubes, each cut into six cells around its main diagonal, with
// neighbours found by shared faces.
struct ProbeGrid
{
    LightProbeData data;
    // For n = 8 this makes 9 * 9 * 9 = 729 probes and 8 * 8 * 8 * 6 = 3072 cells.
    ProbeGrid(int n)
    {
        // Must agree with the order of the loops below, where x runs fastest. For n = 8, corner
        // (1, 2, 3) is (3 * 9 + 2) * 9 + 1 = 262.
        auto index = [n](int x, int y, int z) { return (z * (n + 1) + y) * (n + 1) + x; };
        for (int z = 0; z <= n; ++z)
            for (int y = 0; y <= n; ++y)
                for (int x = 0; x <= n; ++x)
                    data.m_Positions.push_back(Vector3f(float(x), float(y), float(z)));
        // The six orders in which the three axes can be stepped. Path {0, 1, 2} visits (0,0,0),
        // (1,0,0), (1,1,0) and (1,1,1). Each path joins the same two opposite corners, and
        // neighbouring cubes split their common side alike, so cell faces match across cubes.
        static const int kPaths[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    for (const auto& path : kPaths)
                    {
                        int c[3] = {x, y, z};
                        int v[4];
                        v[0] = index(c[0], c[1], c[2]);
                        for (int k = 0; k < 3; ++k)
                        {
                            c[path[k]] += 1;
                            v[k + 1] = index(c[0], c[1], c[2]);
                        }
                        Tetrahedron t;
                        for (int k = 0; k < 4; ++k)
                            t.indices[k] = v[k];
                        const Vector3f& o = data.m_Positions[size_t(v[3])];
                        // Inverse of the 3x3 of edges by Cramer's rule.
                        Vector3f e[3];
                        for (int k = 0; k < 3; ++k)
                            e[k] = data.m_Positions[size_t(v[k])] - o;
                        // The edges run from the fourth corner, so each row dotted with a point's
                        // offset from that corner gives one of the first three weights. The
                        // determinant is 1 or -1 here, depending on the path; dividing by it with
                        // its sign makes the weights right for either winding.
                        Vector3f r0 = Cross(e[1], e[2]), r1 = Cross(e[2], e[0]), r2 = Cross(e[0], e[1]);
                        float det = Dot(e[0], r0);
                        Vector3f rows[3] = {r0 / det, r1 / det, r2 / det};
                        for (int r = 0; r < 3; ++r)
                        {
                            t.matrix.Get(r, 0) = rows[r].x;
                            t.matrix.Get(r, 1) = rows[r].y;
                            t.matrix.Get(r, 2) = rows[r].z;
                        }
                        data.m_Tetrahedralization.m_Tetrahedra.push_back(t);
                    }
        // Maps a face's sorted corner indices to the first cell that has it and the corner
        // opposite it.
        std::map<std::vector<int>, std::pair<int, int>> faces;
        auto& cells = data.m_Tetrahedralization.m_Tetrahedra;
        for (int i = 0; i < int(cells.size()); ++i)
            for (int k = 0; k < 4; ++k)
            {
                std::vector<int> key;
                for (int j = 0; j < 4; ++j)
                    if (j != k)
                        key.push_back(cells[size_t(i)].indices[j]);
                // Two cells may list the same three corners in different orders, so sorting gives
                // them one key.
                std::sort(key.begin(), key.end());
                auto it = faces.find(key);
                if (it == faces.end())
                    faces[key] = {i, k};
                else
                {
                    // The second cell to bring a face links both ways. Outer faces occur once and
                    // never get here.
                    cells[size_t(i)].neighbors[k] = it->second.first;
                    cells[size_t(it->second.first)].neighbors[it->second.second] = i;
                }
            }
    }
};

ProbeGrid& Grid()
{
    static ProbeGrid grid(8);
    return grid;
}

// A spiral along x, circling (4, 4) in y and z with radius 3. It stays inside the 8-unit grid: x
// from 0.5 to just under 7.5, y and z between 1 and 7. Every 1000 steps it jumps back to the
// start.
Vector3f PathPoint(int step)
{
    float t = float(step % 1000) / 1000.0f;
    return Vector3f(0.5f + 7.0f * t, 4.0f + 3.0f * std::sin(t * 6.28f), 4.0f + 3.0f * std::cos(t * 6.28f));
}

void BM_ProbeSamplingCachedWalk(benchmark::State& state)
{
    const LightProbeData& data = Grid().data;
    // The cell found by one lookup is the starting point of the next, so it must live outside the
    // loop. Successive points are close, apart from the jump back every 1000 steps.
    int cell = 0, step = 0;
    float w[4], hull = 0;
    for (auto _ : state)
    {
        FindEnclosingTetrahedron(data, PathPoint(step++), cell, w, hull);
        benchmark::DoNotOptimize(w);
    }
}
BENCHMARK(BM_ProbeSamplingCachedWalk);

void BM_ProbeSamplingSearchEveryCell(benchmark::State& state)
{
    const LightProbeData& data = Grid().data;
    const auto& cells = data.m_Tetrahedralization.m_Tetrahedra;
    int step = 0;
    float w[4];
    for (auto _ : state)
    {
        Vector3f P = PathPoint(step++);
        for (const Tetrahedron& t : cells)
        {
            Vector3f d = P - data.m_Positions[size_t(t.indices[3])];
            w[0] = t.matrix.Get(0, 0) * d.x + t.matrix.Get(0, 1) * d.y + t.matrix.Get(0, 2) * d.z;
            w[1] = t.matrix.Get(1, 0) * d.x + t.matrix.Get(1, 1) * d.y + t.matrix.Get(1, 2) * d.z;
            w[2] = t.matrix.Get(2, 0) * d.x + t.matrix.Get(2, 1) * d.y + t.matrix.Get(2, 2) * d.z;
            w[3] = 1.0f - w[0] - w[1] - w[2];
            // All four weights are non-negative only inside the cell. A point on a shared face has
            // a zero weight and is taken by whichever cell comes first.
            if (w[0] >= 0 && w[1] >= 0 && w[2] >= 0 && w[3] >= 0)
                break;
        }
        benchmark::DoNotOptimize(w);
    }
}
BENCHMARK(BM_ProbeSamplingSearchEveryCell);
} // namespace

// Defines main, so a second definition linked into the same binary would clash.
BENCHMARK_MAIN();
