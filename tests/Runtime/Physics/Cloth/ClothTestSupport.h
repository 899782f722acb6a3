#pragma once

// A physics world with the cloth module, skinned renderers on a recording
// device, a virtual clock for the time manager, and cloths made on grid
// meshes hanging in the XY plane.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Physics/Cloth/Cloth.h"
#include "Runtime/Physics/Cloth/ClothModule.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "platform/clock/Clock.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"

class Mesh;
class SkinnedMeshRenderer;

class ClothTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // columns x rows vertices spaced by `spacing`, row 0 at y = 0 and the
    // others below it (or behind it, along +z, when level), normals
    // (0, 0, 1); two triangles per cell.
    Mesh* MakeGrid(int columns, int rows, float spacing = 0.1f, bool level = false);
    // A game object with a skinned renderer of the mesh (none when null)
    // and a disabled cloth; `pinTop` pins row 0 of a grid of `columns`.
    Zazav::Cloth* MakeCloth(Mesh* mesh, int columns = 0, bool pinTop = true, bool withRenderer = true);
    // Enables the cloth (the fade starts at 0).
    void Enable(Zazav::Cloth& cloth);
    // One frame: the clock advances, the time manager updates, the late
    // updates of the given cloths run, then the cloth module's frame.
    void Frame(double seconds, const std::vector<Zazav::Cloth*>& cloths);

    RecordingGfxDevice device;
    VirtualClock clock{10.0};
    TimeManager time{&clock, true};
    PhysicsManager* manager = nullptr;

private:
    ScopedTestGfxDevice* m_Scope = nullptr;
    bool m_OwnPropertyNames = false;
};
