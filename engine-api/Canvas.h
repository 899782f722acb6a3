/*
 * Declares the canvas component as a thin layer over a table of internal calls. A row of the macro
 * gives a slot name, a script signature and a native signature, and the inline instance accessors
 * forward to those slots with the object as first argument. The event is separate: add and remove
 * edit one static delegate shared by the whole class, and sending or forcing an update invokes it.
 * A new internal-call property therefore takes a row in the table, an accessor and an entry in
 * RegisterCanvas.
 */
#pragma once

// ZazavEngine.Canvas: the component at the root of canvas-based UI. Its
// settings are internal calls into the canvas module; its own logic is the
// static willRenderCanvases notification that the engine fires, through
// SendWillRenderCanvases, before canvases are batched.

#include <cstdint>

#include "engine-api/Behaviour.h"
#include "engine-api/InternalCallSlots.h"

namespace script
{
// This header uses these three types through pointers and references only, so declarations are
// enough.
class Class;
class Delegate;
class ImageBuilder;
} // namespace script

namespace ZazavEngine
{
class Camera;
class Canvas;
class Material;

// clang-format off
#define ZZ_CANVAS_INTERNAL_CALLS(ICALL)                                                                                \
    ICALL(s_get_renderMode, "ZazavEngine.Canvas::get_renderMode()", int32_t(Canvas*))                                  \
    ICALL(s_get_isRootCanvas, "ZazavEngine.Canvas::get_isRootCanvas()", int32_t(Canvas*))                              \
    ICALL(s_get_worldCamera, "ZazavEngine.Canvas::get_worldCamera()", Camera*(Canvas*))                                \
    ICALL(s_get_scaleFactor, "ZazavEngine.Canvas::get_scaleFactor()", float(Canvas*))                                  \
    ICALL(s_set_scaleFactor, "ZazavEngine.Canvas::set_scaleFactor(System.Single)", void(Canvas*, float))               \
    ICALL(s_get_referencePixelsPerUnit, "ZazavEngine.Canvas::get_referencePixelsPerUnit()", float(Canvas*))            \
    ICALL(s_set_referencePixelsPerUnit, "ZazavEngine.Canvas::set_referencePixelsPerUnit(System.Single)",               \
          void(Canvas*, float))                                                                                        \
    ICALL(s_get_pixelPerfect, "ZazavEngine.Canvas::get_pixelPerfect()", int32_t(Canvas*))                              \
    ICALL(s_get_renderOrder, "ZazavEngine.Canvas::get_renderOrder()", int32_t(Canvas*))                                \
    ICALL(s_get_overrideSorting, "ZazavEngine.Canvas::get_overrideSorting()", int32_t(Canvas*))                        \
    ICALL(s_set_overrideSorting, "ZazavEngine.Canvas::set_overrideSorting(System.Boolean)", void(Canvas*, int32_t))    \
    ICALL(s_get_sortingOrder, "ZazavEngine.Canvas::get_sortingOrder()", int32_t(Canvas*))                              \
    ICALL(s_set_sortingOrder, "ZazavEngine.Canvas::set_sortingOrder(System.Int32)", void(Canvas*, int32_t))            \
    ICALL(s_get_targetDisplay, "ZazavEngine.Canvas::get_targetDisplay()", int32_t(Canvas*))                            \
    ICALL(s_get_sortingLayerID, "ZazavEngine.Canvas::get_sortingLayerID()", int32_t(Canvas*))                          \
    ICALL(s_set_sortingLayerID, "ZazavEngine.Canvas::set_sortingLayerID(System.Int32)", void(Canvas*, int32_t))        \
    ICALL(s_get_rootCanvas, "ZazavEngine.Canvas::get_rootCanvas()", Canvas*(Canvas*))                                  \
    ICALL(s_GetDefaultCanvasMaterial, "ZazavEngine.Canvas::GetDefaultCanvasMaterial()", Material*())                   \
    ICALL(s_GetETC1SupportedCanvasMaterial, "ZazavEngine.Canvas::GetETC1SupportedCanvasMaterial()", Material*())
// clang-format on

class Canvas : public Behaviour
{
public:
    // Brings in the slots that the accessors below call. A row's text and its function type
    // describe the same call, so a changed parameter has to be changed in both.
    ZZ_INTERNAL_CALLS(ZZ_CANVAS_INTERNAL_CALLS)

    int32_t get_renderMode() { return s_get_renderMode(this); }
    // Booleans cross the internal-call boundary as int32_t. Comparing with zero makes any nonzero
    // answer true, so 1 and 2 both read as true.
    bool get_isRootCanvas() { return s_get_isRootCanvas(this) != 0; }
    Camera* get_worldCamera() { return s_get_worldCamera(this); }
    float get_scaleFactor() { return s_get_scaleFactor(this); }
    // The factor is passed on as given; no range is applied on this side.
    void set_scaleFactor(float value) { s_set_scaleFactor(this, value); }
    float get_referencePixelsPerUnit() { return s_get_referencePixelsPerUnit(this); }
    void set_referencePixelsPerUnit(float value) { s_set_referencePixelsPerUnit(this, value); }
    bool get_pixelPerfect() { return s_get_pixelPerfect(this) != 0; }
    int32_t get_renderOrder() { return s_get_renderOrder(this); }
    bool get_overrideSorting() { return s_get_overrideSorting(this) != 0; }
    // The reverse conversion: the slot gets exactly 1 or 0.
    void set_overrideSorting(bool value) { s_set_overrideSorting(this, value ? 1 : 0); }
    int32_t get_sortingOrder() { return s_get_sortingOrder(this); }
    void set_sortingOrder(int32_t value) { s_set_sortingOrder(this, value); }
    int32_t get_targetDisplay() { return s_get_targetDisplay(this); }
    int32_t get_sortingLayerID() { return s_get_sortingLayerID(this); }
    void set_sortingLayerID(int32_t value) { s_set_sortingLayerID(this, value); }
    Canvas* get_rootCanvas() { return s_get_rootCanvas(this); }
    // The slot takes no arguments, so this works without a canvas instance.
    static Material* GetDefaultCanvasMaterial() { return s_GetDefaultCanvasMaterial(); }
    static Material* GetETC1SupportedCanvasMaterial() { return s_GetETC1SupportedCanvasMaterial(); }

    // The willRenderCanvases event (a Canvas.WillRenderCanvases delegate).
    static void add_willRenderCanvases(script::Delegate* handler);
    // Removing the last handler puts the field back to null, and the next send then returns at
    // once.
    static void remove_willRenderCanvases(script::Delegate* handler);
    // Runs the listeners in the order they were added; one that raises
    // stops the rest, and the exception leaves here.
    static void SendWillRenderCanvases();
    // Does no canvas work itself: it fires the same event, at once and on the calling thread, so a
    // listener's exception reaches this caller too.
    static void ForceUpdateCanvases() { SendWillRenderCanvases(); }

    // Null while there are no listeners. The update helper in Canvas.cpp is a free function and
    // reaches the field directly. Changes have to go through add and remove, because a plain store
    // could overwrite a concurrent addition.
    static script::Delegate* s_WillRenderCanvases;
    // Set by RegisterCanvas and null before that. Until then a non-null combined delegate fails
    // the class check, so no handler can be added.
    static script::Class* s_WillRenderCanvasesClass;
};

void RegisterCanvas(script::ImageBuilder& image);
} // namespace ZazavEngine
