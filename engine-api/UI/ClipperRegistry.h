#pragma once

// ZazavEngine.UI.ClipperRegistry, IClipper and Clipping: the live
// rectangular clippers, all asked to clip once a canvas update, between its
// layout and graphic halves; and the clip rectangle a chain of rect masks
// shares, the intersection of their canvas rectangles.
//
// The registry's one instance is a static of the class (rooted), made on
// first use; installing the class hooks its Cull into the update registry.

#include "engine-api/Rect.h"
#include "engine-api/UI/IndexedSet.h"
#include "platform/scriptruntime/ScriptList.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine::UI
{
class RectMask2D;

class IClipper
{
public:
    virtual void PerformClipping() = 0;

protected:
    ~IClipper() = default;
};

class ClipperRegistry : public script::Object
{
public:
    // Clippers as the managed objects that implement IClipper.
    Collections::IndexedSet<script::Object*>* m_Clippers = nullptr;

    static ClipperRegistry* s_Instance;

    static ClipperRegistry* get_instance();
    // Null is ignored; a clipper is held once.
    static void Register(IClipper* clipper);
    static void Unregister(IClipper* clipper);
    // Every clipper's PerformClipping, by index against the count read at
    // each step.
    void Cull();
};

class Clipping : public script::Object
{
public:
    // The intersection of the masks' canvas rectangles; validRect is false,
    // and the result zero, for no masks or an empty (or zero-width) result.
    static Rect FindCullAndClipWorldRect(script::List<RectMask2D*>* rectMaskParents, bool& validRect);
    // Zero when the rectangles do not touch; touching ones give a zero width.
    static Rect RectIntersection(Rect a, Rect b);
};

void RegisterClipperRegistry(script::ImageBuilder& image);
} // namespace ZazavEngine::UI
