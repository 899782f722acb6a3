// The query object's hot paths against the plain work they replace: path
// queries (sliced search to the end, then corners) against a plain A* over
// the same polygons, and castRay against intersecting the segment with each
// polygon it crosses.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <queue>
#include <unordered_map>
#include <vector>

#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "tests/support/navigation/NavTestAlloc.h"
#include "tests/support/navigation/NavTestTiles.h"

namespace navquerybench
{
// Each benchmark builds a Floor, untimed, and runs its 1,000 point pairs once per iteration. The
// path pair goes from the first point's polygon to the second's, through the query object or
// through a graph rebuilt as dense arrays. The ray pair follows the same segments, and its
// baseline uses castRay beforehand to learn which polygons to test. Totals of path lengths and hit
// positions are kept only so that the results are used.
const int kGrid = 32; // tiles per side
const float kTileSize = 4.0f;
const int kPairs = 1000;

// A 32 × 32-tile floor with its mesh, query and 1,000 random point pairs on it.
struct Floor
{
    Floor()
    {
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x)
            {
                NavFloorPlan floorPlan;
                floorPlan.tileX = x;
                floorPlan.tileY = y;
                floorPlan.tileSize = kTileSize;
                floorPlan.cells = 2;
                tiles.push_back(MakeFloorTile(floorPlan));
            }
        mesh = dtNavMesh::create();
        NavMeshParams p;
        p.tileSize = kTileSize;
        p.walkableHeight = 2.0f;
        p.walkableRadius = 0.5f;
        p.walkableClimb = 0.4f;
        p.cellSize = 0.2f;
        mesh->initialize(p);
        for (dynamic_array<uint8_t>& t : tiles)
            mesh->insertTile(t.data(), int32_t(t.size()), 0, 1, nullptr);
        // The query works on the mesh, so it is created after it and destroyed before it.
        query = dtNavMeshQuery::createQuery(mesh, 4096);
        uint32_t state = 222;
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            // Keeps x and z between 0.1 and 127.9, just inside the outer edge of the floor.
            return float(state >> 8) / float(1u << 24) * (kGrid * kTileSize - 0.2f) + 0.1f;
        };
        const float ext[3] = {0.5f, 1.0f, 0.5f};
        while (int(refs.size()) < kPairs * 2)
        {
            float p0[3] = {next(), 0.0f, next()}, q[3];
            NavPolyRef r = 0;
            query->findNearestPoly(p0, ext, filter, &r, q);
            // A miss is dropped and another point drawn, so the loop ends with exactly 2,000 hits.
            if (r == 0)
                continue;
            refs.push_back(r);
            // Stores the point found on the mesh, not the random one, so each point belongs to its
            // polygon. Pair i has its polygons at refs[2i] and refs[2i + 1] and its points at
            // points[6i] and points[6i + 3].
            points.insert(points.end(), q, q + 3);
        }
    }
    ~Floor()
    {
        dtNavMeshQuery::destroyQuery(query);
        dtNavMesh::destroy(mesh);
    }

    // Must stay the first member: it is then constructed before the tiles and destroyed after
    // them, and is in place whenever the mesh and query allocate or free.
    ScopedNavCountingAlloc alloc;
    std::vector<dynamic_array<uint8_t>> tiles;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    std::vector<NavPolyRef> refs;
    std::vector<float> points;
};

void BM_PathQueries(benchmark::State& state)
{
    Floor floor;
    std::vector<NavPolyRef> path(1024);
    float corners[32 * 3];
    int64_t polygons = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kPairs; ++i)
        {
            const float* a = &floor.points[size_t(i) * 6];
            const float* b = a + 3;
            NavStatus s = floor.query->beginPathSearch(floor.refs[size_t(i) * 2], floor.refs[size_t(i) * 2 + 1], a,
                                                       b, floor.filter);
            // Runs the search in slices of 64 until the in-progress bit clears. If beginPathSearch
            // already settles the matter, no slice is run.
            while ((s & kNavInProgress) != 0)
                s = floor.query->continuePathSearch(64, nullptr);
            int n = 0;
            floor.query->finishPathSearch(&n);
            // The polygon path has to be copied out before findCorners, which takes it as input
            // and writes at most 32 points, the size of corners.
            floor.query->copySearchResult(path.data(), &n, int(path.size()));
            int c = 0;
            floor.query->findCorners(a, b, path.data(), n, corners, nullptr, nullptr, &c, 32);
            polygons += n + c;
        }
    }
    benchmark::DoNotOptimize(polygons);
    state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
}
BENCHMARK(BM_PathQueries)->Unit(benchmark::kMillisecond);

// The baseline: adjacency lists from the tiles' links, centroid-to-centroid
// costs, std::priority_queue, no corners.
void BM_PathQueriesPlainAStar(benchmark::State& state)
{
    Floor floor;
    // Maps polygon references to 0, 1, 2 and so on, so the search can use plain arrays for cost,
    // parent and adjacency.
    std::unordered_map<NavPolyRef, int> index;
    std::vector<NavPolyRef> ids;
    std::vector<float> centroid;
    for (int slot = 0; slot < floor.mesh->tileCapacity(); ++slot)
    {
        const dtMeshTile* tile = floor.mesh->tileAt(slot);
        // A slot without a header holds no tile.
        if (tile->header == nullptr)
            continue;
        NavPolyRef base = floor.mesh->tileRefOf(tile);
        for (int p = 0; p < tile->header->polygonCount; ++p)
        {
            // The tile's reference has its polygon bits clear, so OR-ing in the polygon number
            // gives the full reference.
            index[base | NavPolyRef(p)] = int(ids.size());
            ids.push_back(base | NavPolyRef(p));
            float v[18];
            int n = floor.mesh->polygonOutline(base | NavPolyRef(p), v, nullptr, 0);
            float c[3] = {0, 0, 0};
            for (int k = 0; k < n; ++k)
                for (int a = 0; a < 3; ++a)
                    c[a] += v[k * 3 + a] / float(n);
            centroid.insert(centroid.end(), c, c + 3);
        }
    }
    std::vector<std::vector<int>> adjacency(ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        for (const NavLink* l = floor.mesh->firstLink(ids[i]); l != nullptr; l = floor.mesh->link(l->next))
            adjacency[i].push_back(index[l->target]);
    // Serves as both step cost and estimate to the goal. A straight line is never longer than a
    // route made of such steps, so the first time the goal is popped its cost is the lowest.
    auto distance = [&](int a, int b) {
        float dx = centroid[size_t(a) * 3] - centroid[size_t(b) * 3],
              dz = centroid[size_t(a) * 3 + 2] - centroid[size_t(b) * 3 + 2];
        return std::sqrt(dx * dx + dz * dz);
    };
    std::vector<float> cost(ids.size());
    std::vector<int> parent(ids.size());
    std::vector<int> path;
    int64_t polygons = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kPairs; ++i)
        {
            int from = index[floor.refs[size_t(i) * 2]], to = index[floor.refs[size_t(i) * 2 + 1]];
            // Costs are reset for each pair, but parents are not: a node's parent is written
            // whenever its cost improves, so only nodes reached in this search have a valid one.
            std::fill(cost.begin(), cost.end(), 3.4e38f);
            std::priority_queue<std::pair<float, int>, std::vector<std::pair<float, int>>, std::greater<>> open;
            cost[size_t(from)] = 0.0f;
            parent[size_t(from)] = -1;
            open.push({distance(from, to), from});
            while (!open.empty())
            {
                auto [total, node] = open.top();
                open.pop();
                if (node == to)
                    break;
                // The queue cannot lower an entry, so an improved node is pushed again. If it was
                // queued at cost 10 and later reached at 8, the old entry gives 10 > 8.0001 and is
                // skipped; the small margin absorbs rounding.
                if (total - distance(node, to) > cost[size_t(node)] + 1e-4f)
                    continue;
                for (int next : adjacency[size_t(node)])
                {
                    float c = cost[size_t(node)] + distance(node, next);
                    if (c < cost[size_t(next)])
                    {
                        cost[size_t(next)] = c;
                        parent[size_t(next)] = node;
                        open.push({c + distance(next, to), next});
                    }
                }
            }
            path.clear();
            // Walks back from the goal to the start, whose parent is -1. This needs the goal to
            // have been reached in this search.
            for (int at = to; at >= 0; at = parent[size_t(at)])
                path.push_back(at);
            polygons += int64_t(path.size());
        }
    }
    benchmark::DoNotOptimize(polygons);
    state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
}
BENCHMARK(BM_PathQueriesPlainAStar)->Unit(benchmark::kMillisecond);

void BM_CastRay(benchmark::State& state)
{
    Floor floor;
    int64_t crossed = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kPairs; ++i)
        {
            const float* a = &floor.points[size_t(i) * 6];
            NavRayHit hit;
            floor.query->castRay(floor.refs[size_t(i) * 2], a, a + 3, floor.filter, &hit, nullptr, nullptr, 0);
            // Scaled so that fractions survive the cut to an integer: 0.25 adds 250.
            crossed += int64_t(hit.t * 1000.0f);
        }
    }
    benchmark::DoNotOptimize(crossed);
    state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
}
BENCHMARK(BM_CastRay)->Unit(benchmark::kMillisecond);

// The baseline: the same segments against the outlines of the polygons each
// one crosses, gathered beforehand.
void BM_CastRaySegmentPolygonBaseline(benchmark::State& state)
{
    Floor floor;
    std::vector<std::vector<float>> outlines(kPairs);
    std::vector<NavPolyRef> path(4096);
    for (int i = 0; i < kPairs; ++i)
    {
        const float* a = &floor.points[size_t(i) * 6];
        NavRayHit hit;
        int n = 0;
        floor.query->castRay(floor.refs[size_t(i) * 2], a, a + 3, floor.filter, &hit, path.data(), &n,
                             int(path.size()));
        for (int k = 0; k < n; ++k)
        {
            float v[18];
            int nv = floor.mesh->polygonOutline(path[size_t(k)], v, nullptr, 0);
            // Outlines are joined without separators, so the timed loop relies on each having four
            // vertices, 12 floats. Another vertex count would shift all the outlines after it.
            outlines[size_t(i)].insert(outlines[size_t(i)].end(), v, v + nv * 3);
        }
    }
    int64_t crossed = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kPairs; ++i)
        {
            const float* a = &floor.points[size_t(i) * 6];
            const std::vector<float>& o = outlines[size_t(i)];
            for (size_t k = 0; k + 12 <= o.size(); k += 12)
            {
                float tmin, tmax;
                int smin, smax;
                if (intersectSegmentPolygon2D(a, a + 3, &o[k], 4, tmin, tmax, smin, smax))
                    crossed += int64_t(tmax * 1000.0f);
            }
        }
    }
    benchmark::DoNotOptimize(crossed);
    state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
}
BENCHMARK(BM_CastRaySegmentPolygonBaseline)->Unit(benchmark::kMillisecond);
} // namespace navquerybench
