#pragma once

// ZazavEngine.EventSystems.RaycastResult: one hit a raycaster reports under
// a pointer. The event system sorts every raycaster's records into one list.

#include <cstdint>

#include "engine-api/Vector3.h"

namespace script
{
class ImageBuilder;
class String;
} // namespace script

namespace ZazavEngine
{
class GameObject;
}

namespace ZazavEngine::EventSystems
{
class BaseRaycaster;

struct RaycastResult
{
    GameObject* m_GameObject;
    BaseRaycaster* module; // the raycaster that reported it
    float distance;
    float index; // the list's count when it was appended
    int32_t depth;
    int32_t sortingLayer;
    int32_t sortingOrder;
    Vector3 worldPosition;
    Vector3 worldNormal;
    Vector2 screenPosition;

    GameObject* get_gameObject() const { return m_GameObject; }
    void set_gameObject(GameObject* g) { m_GameObject = g; }
    // Both the raycaster and the object still there.
    bool get_isValid() const;
    void Clear();
    // Empty for an invalid record.
    script::String* ToString() const;
};

void RegisterRaycastResult(script::ImageBuilder& image);
} // namespace ZazavEngine::EventSystems
