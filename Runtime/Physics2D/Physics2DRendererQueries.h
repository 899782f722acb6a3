#pragma once

// What a 2D collider's script reset asks of the renderers: they sit above
// physics, so the module that knows both (the player's start-up) installs
// the answers. Without them every query says "no renderer", and the reset
// keeps its defaults.

#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector2.h"

class GameObject;

struct Physics2DRendererQueries
{
    // The renderer's bounds in the game object's local space; false when
    // the object has no renderer.
    bool (*rendererLocalBounds)(GameObject& go, AABB& out) = nullptr;
    // The physics outline of the object's sprite renderer's sprite (alpha
    // 200, holes, detail 0.25); false without a sprite that resolves.
    bool (*spriteOutline)(GameObject& go, std::vector<std::vector<Vector2f>>& out) = nullptr;
};

void SetPhysics2DRendererQueries(const Physics2DRendererQueries& queries);

// False without a renderer or when its bounds have zero extents.
bool GetRenderer2DLocalBounds(GameObject& go, AABB& out);
bool GetSpritePhysicsOutline(GameObject& go, std::vector<std::vector<Vector2f>>& out);
