/*
 * Gives each test an initialized, empty mesh and destroys it afterwards, before counting the
 * navigation memory still in use. Insert puts a blob into that mesh and returns its tile
 * reference, from which LinksOf reads a polygon's links. CountingCallback records what a box query
 * reports.
 */
#pragma once

// A container on the counting allocator (tile size 8, radius 0.5, climb
// 0.25, cell 0.2) that checks at the end that it gave all memory back.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Navigation/NavMesh.h"
#include "tests/support/navigation/NavTestAlloc.h"
#include "tests/support/navigation/NavTestTiles.h"

namespace navtest
{
class NavMeshTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mesh = dtNavMesh::create();
        ASSERT_NE(mesh, nullptr);
        NavMeshParams params;
        params.tileSize = 8.0f;
        params.walkableHeight = 2.0f;
        params.walkableRadius = 0.5f;
        params.walkableClimb = 0.25f;
        params.cellSize = 0.2f;
        ASSERT_EQ(mesh->initialize(params), kNavSuccess);
    }
    void TearDown() override
    {
        dtNavMesh::destroy(mesh);
        EXPECT_EQ(alloc.counts().live, 0) << "the container left memory behind";
    }

    // Passes flags 0, so the mesh uses the blob in place without taking ownership. The blob must
    // stay alive and unmoved for as long as its tile is used.
    NavPolyRef Insert(dynamic_array<uint8_t>& blob, int32_t surface = 1)
    {
        NavPolyRef ref = 0;
        EXPECT_EQ(mesh->insertTile(blob.data(), int32_t(blob.size()), 0, surface, &ref), kNavSuccess);
        return ref;
    }

    // Links of one polygon, in list order.
    std::vector<NavLink> LinksOf(NavPolyRef ref) const
    {
        std::vector<NavLink> out;
        for (const NavLink* l = mesh->firstLink(ref); l != nullptr; l = mesh->link(l->next))
            out.push_back(*l);
        return out;
    }

    // Constructed with the fixture, before SetUp creates the mesh, so the mesh's own allocations
    // are counted too.
    ScopedNavCountingAlloc alloc;
    dtNavMesh* mesh = nullptr;
};

class CountingCallback : public dtQueryCallback
{
public:
    // Keeps each batch's size apart from the references, so a test can check both the batching and
    // the total.
    void process(const dtMeshTile*, const NavPolyRef* refs, const NavTilePoly* const*, int count) override
    {
        batches.push_back(count);
        seen.insert(seen.end(), refs, refs + count);
    }
    std::vector<int> batches;
    std::vector<NavPolyRef> seen;
};
} // namespace navtest
