#pragma once
// Keeps a user-interface object over a 3D target: each frame the target's
// point, raised by its height offset, is projected through the world camera
// and the marker placed there, on the UI camera's screen for an
// orthographic world camera, else along the world camera's ray at a set
// depth. Setup scales the marker once for a perspective camera, from the
// scale it had before its first Setup (a second Setup does not compound).
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector3.h"

namespace script
{
class ImageBuilder;
}
namespace ZazavEngine
{
class Camera;
class Component;
} // namespace ZazavEngine
namespace zz::ui
{
class UIRoot;
}

namespace zz::game
{
// The HUD markers' base (its other members come with the HUD).
class HudMarkerBase : public ZazavEngine::MonoBehaviour
{
public:
    int32_t slot = -1;
    float fade = 0.15f;
};

class WorldAnchoredMarker : public HudMarkerBase
{
public:
    static constexpr float kHeadroom = 0.65f;
    // The UI scene root's tagged camera of a kind, and the height a unit
    // reports for markers: installed by their owners; unset, no UI camera
    // and a height of 0.
    static inline ZazavEngine::Camera* (*taggedCamera)(int32_t kind) = nullptr;
    static inline float (*unitHeight)(ZazavEngine::Component* unit) = nullptr;

    ui::UIRoot* root = nullptr;
    ZazavEngine::Camera* uiCamera = nullptr;
    ZazavEngine::Camera* worldCamera = nullptr;
    ZazavEngine::Component* target = nullptr;
    float heightOffset = 0.0f;
    float depth = 1.0f;
    ZazavEngine::Vector3 baseScale{1, 1, 1};
    bool hasBaseScale = false;

    void Setup(ZazavEngine::Camera* camera, float markerDepth);
    void SetTarget(ZazavEngine::Component* unit);
    void LateUpdate();

    static void Register(script::ImageBuilder& image);
};
} // namespace zz::game
