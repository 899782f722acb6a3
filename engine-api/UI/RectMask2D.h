#pragma once

// ZazavEngine.UI.RectMask2D and RectangularVertexClipper: clips the
// maskable graphics registered with it to its rectangle (intersected with
// the applicable rect masks above it) in the root canvas's space, without
// the stencil buffer: each target's canvas renderer gets the rectangle, and
// a target wholly outside it is culled once it moves. The rectangle reaches
// the targets only when it changes or a target came or went.
//
// While enabled the mask is a clipper of the ClipperRegistry, which calls
// PerformClipping once a canvas update before the graphics rebuild.

#include "engine-api/Rect.h"
#include "engine-api/Vector3.h"
#include "engine-api/UI/ClipperRegistry.h"
#include "engine-api/UI/ICanvasRaycastFilter.h"
#include "engine-api/UI/IndexedSet.h"
#include "engine-api/UI/UIBehaviour.h"
#include "platform/scriptruntime/ScriptList.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class Canvas;
class RectTransform;
} // namespace ZazavEngine

namespace ZazavEngine::UI
{
class IClippable;

class RectangularVertexClipper : public script::Object
{
public:
    script::ArrayOf<Vector3> m_WorldCorners;
    script::ArrayOf<Vector3> m_CanvasCorners;

    static RectangularVertexClipper* New();
    // T's rectangle in the space of canvas c; zero without a canvas.
    Rect GetCanvasRect(RectTransform* t, Canvas* c);
};

class RectMask2D : public UIBehaviour, public IClipper, public ICanvasRaycastFilter
{
public:
    RectangularVertexClipper* m_VertexClipper = nullptr;
    RectTransform* m_RectTransform = nullptr;
    // The clipped elements, as the managed objects implementing IClippable.
    Collections::IndexedSet<script::Object*>* m_ClipTargets = nullptr;
    bool m_ShouldRecalculateClipRects = false;
    script::List<RectMask2D*>* m_Clippers = nullptr;
    Rect m_LastClipRectCanvasSpace{0, 0, 0, 0};
    bool m_LastClipRectValid = false;
    bool m_ForceClip = false;

    RectTransform* get_rectTransform();
    // The rectangle in the space of the root-most canvas above.
    Rect get_canvasRect();

    void PerformClipping() override;
    void AddClippable(IClippable* clippable);
    void RemoveClippable(IClippable* clippable);
    bool IsRaycastLocationValid(Vector2 sp, Camera* eventCamera) override;

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;
    void OnCanvasHierarchyChanged() override;

private:
    void Construct();
};

void RegisterRectMask2D(script::ImageBuilder& image);
} // namespace ZazavEngine::UI
