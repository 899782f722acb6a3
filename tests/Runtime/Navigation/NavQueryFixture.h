#pragma once

// A container with a query object (4096 nodes) on the counting allocator,
// floors kept alive by the fixture, and helpers for polygon references.

#include <memory>
#include <vector>

#include "Runtime/Navigation/NavMeshQuery.h"
#include "tests/Runtime/Navigation/NavMeshFixture.h"

namespace navtest
{
class NavQueryTest : public NavMeshTest
{
protected:
    void SetUp() override
    {
        NavMeshTest::SetUp();
        query = dtNavMeshQuery::createQuery(mesh, 4096);
        ASSERT_NE(query, nullptr);
    }
    void TearDown() override
    {
        dtNavMeshQuery::destroyQuery(query);
        NavMeshTest::TearDown();
    }

    // Inserts a blob the fixture keeps; returns the tile reference.
    NavPolyRef Keep(dynamic_array<uint8_t> blob, int32_t surface = 1)
    {
        blobs.push_back(std::make_unique<dynamic_array<uint8_t>>(std::move(blob)));
        return Insert(*blobs.back(), surface);
    }
    NavPolyRef Floor(const NavFloorPlan& floorPlan) { return Keep(MakeFloorTile(floorPlan)); }
    NavPolyRef Tile(const NavTileInput& input) { return Keep(WriteNavTile(input, kMemDynamicArray)); }

    // Runs a whole sliced search; the path in `out`, the copy's status.
    NavStatus Search(NavPolyRef from, NavPolyRef to, const float* a, const float* b, std::vector<NavPolyRef>& out,
                     const dtQueryFilter& f, int capacity = 256)
    {
        NavStatus s = query->beginPathSearch(from, to, a, b, f);
        for (int guard = 0; (s & kNavInProgress) != 0 && guard < 10000; ++guard)
            s = query->continuePathSearch(16, nullptr);
        int count = 0;
        s = query->finishPathSearch(&count);
        if (NavFailed(s))
            return s;
        out.assign(size_t(capacity > 0 ? capacity : 1), 0);
        s = query->copySearchResult(out.data(), &count, capacity);
        out.resize(size_t(count));
        return s;
    }

    bool Linked(NavPolyRef a, NavPolyRef b) const
    {
        for (const NavLink* l = mesh->firstLink(a); l != nullptr; l = mesh->link(l->next))
            if (l->target == b)
                return true;
        return false;
    }

    std::vector<std::unique_ptr<dynamic_array<uint8_t>>> blobs;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
};
} // namespace navtest
