#pragma once

// ZazavEngine.UI.IMaskable, IClippable and MaskUtilities: the interfaces of
// the elements masks and rect masks act on, and the walks both kinds of mask
// share: the canvas that bounds a stencil hierarchy, the number of enabled
// masks above an element, the rect masks that apply to an element or to
// another rect mask, and telling the elements below a mask to recompute.
// Every walk borrows its lists from the list pools and returns them.

#include "engine-api/Rect.h"
#include "platform/scriptruntime/ScriptList.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class Component;
class GameObject;
class RectTransform;
class Transform;
} // namespace ZazavEngine

namespace ZazavEngine::UI
{
class RectMask2D;

class IMaskable
{
public:
    virtual void RecalculateMasking() = 0;

protected:
    ~IMaskable() = default;
};

class IClippable
{
public:
    virtual GameObject* get_gameObject() = 0;
    virtual void RecalculateClipping() = 0;
    virtual RectTransform* get_rectTransform() = 0;
    // clipRect in the root canvas's space; validRect false for no clip.
    virtual void Cull(Rect clipRect, bool validRect) = 0;
    virtual void SetClipRect(Rect clipRect, bool validRect) = 0;

protected:
    ~IClippable() = default;
};

class MaskUtilities : public script::Object
{
public:
    // Every IMaskable (IClippable) below the mask's object, not on it.
    static void NotifyStencilStateChanged(Component* mask);
    static void Notify2DMaskStateChanged(Component* mask);
    // The nearest canvas overriding sorting, else the root-most one; none
    // without a canvas.
    static Transform* FindRootSortOverrideCanvas(Transform* start);
    // Enabled masks strictly above transform, at most one a level, up to and
    // including stopAfter.
    static int32_t GetStencilDepth(Transform* transform, Transform* stopAfter);
    static bool IsDescendantOrSelf(Transform* father, Transform* child);
    static RectMask2D* GetRectMaskForClippable(IClippable* clippable);
    // The rect masks that clip clipper, outermost first.
    static void GetRectMasksForClip(RectMask2D* clipper, script::List<RectMask2D*>* masks);
};

void RegisterMaskUtilities(script::ImageBuilder& image);
} // namespace ZazavEngine::UI
