#pragma once

// What physics asks of the renderers when a component is added or reset:
// the renderers sit above physics, so the module that knows both (the
// player's start-up) installs the answers. Without them every query says
// "no renderer", which is the reset's fallback anyway.

#include <cstdint>

#include "Runtime/Math/AABB.h"

class GameObject;

struct PhysicsRendererQueries
{
    // The renderer's bounds in the game object's local space; false when
    // the object has no renderer.
    bool (*rendererLocalBounds)(GameObject& go, AABB& out) = nullptr;
    // True when the object's renderer draws from a static batch.
    bool (*rendererDrawsStaticBatch)(GameObject& go) = nullptr;
    // The instance id of the object's MeshFilter mesh; 0 without one.
    int32_t (*meshFilterMesh)(GameObject& go) = nullptr;
};

void SetPhysicsRendererQueries(const PhysicsRendererQueries& queries);

// False without a renderer or when its bounds have zero extents.
bool GetRendererLocalBounds(GameObject& go, AABB& out);
bool RendererDrawsStaticBatch(GameObject& go);
int32_t GetMeshFilterMesh(GameObject& go);
