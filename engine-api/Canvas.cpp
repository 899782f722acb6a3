/*
 * Keeps the canvas pre-render event and registers the canvas type with the script image. Adding
 * and removing a handler go through one retry loop that swaps the static delegate field
 * atomically; sending reads that field once and invokes what it found. RegisterCanvas has to run
 * before handlers are added, because it fills in the delegate class that the cast check compares
 * against.
 */
#include "engine-api/Canvas.h"

#include "engine-api/Camera.h"
#include "engine-api/Material.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
script::Delegate* Canvas::s_WillRenderCanvases = nullptr;
script::Class* Canvas::s_WillRenderCanvasesClass = nullptr;

namespace
{
// The runtime's cast of a combined value back to the event's type.
script::Delegate* AsWillRenderCanvases(script::Delegate* value)
{
    // Null passes, since removing the last handler leaves nothing to store. The class must match
    // exactly, so a delegate of another type raises here, before the field is written.
    if (value != nullptr && script::ObjectGetClass(value) != Canvas::s_WillRenderCanvasesClass)
        script::RaiseInvalidCast(script::ObjectGetClass(value), Canvas::s_WillRenderCanvasesClass);
    return value;
}

// Read, combine or remove, store only if the field still holds what was
// read: concurrent additions and removals are not lost.
template <class Change>
void UpdateWillRenderCanvases(script::Delegate* handler, Change change)
{
    for (;;)
    {
        script::Delegate* seen = Canvas::s_WillRenderCanvases;
        script::Delegate* next = AsWillRenderCanvases(change(seen, handler));
        void* volatile* field = reinterpret_cast<void* volatile*>(&Canvas::s_WillRenderCanvases);
        // The exchange returns what the field held before. If two threads both read null and the
        // first stores its handler, the second gets that handler back instead of null, loops, and
        // combines with it.
        if (script::AtomicCompareExchangePointer(field, next, seen) == seen)
            return;
    }
}
} // namespace

void Canvas::add_willRenderCanvases(script::Delegate* handler)
{
    UpdateWillRenderCanvases(handler, &script::DelegateCombine);
}

void Canvas::remove_willRenderCanvases(script::Delegate* handler)
{
    UpdateWillRenderCanvases(handler, &script::DelegateRemove);
}

void Canvas::SendWillRenderCanvases()
{
    // One read, so the null test and the call see the same delegate; a handler added or removed
    // during the send changes the field and counts from the next send.
    script::Delegate* listeners = s_WillRenderCanvases;
    if (listeners == nullptr)
        return;
    script::Object* exception = nullptr;
    script::DelegateInvoke(listeners, nullptr, &exception);
    // The listener's exception arrives through the pointer, so it has to be raised again here for
    // the caller to see it.
    if (exception != nullptr)
        script::Raise(exception);
}

void RegisterCanvas(script::ImageBuilder& image)
{
    using C = Canvas;
    script::ClassBuilder canvas = image.Class<C>("ZazavEngine", "Canvas").Parent<Behaviour>().Sealed();
    C::s_WillRenderCanvasesClass = image.Delegate<void()>("ZazavEngine", "Canvas/WillRenderCanvases").Get();
    canvas.Static("willRenderCanvases", &C::s_WillRenderCanvases, script::kFieldPrivate | script::kFieldStatic)
        .Property("renderMode", &C::get_renderMode)
        .Property("isRootCanvas", &C::get_isRootCanvas)
        .Property("worldCamera", &C::get_worldCamera)
        .Property("scaleFactor", &C::get_scaleFactor, &C::set_scaleFactor)
        .Property("referencePixelsPerUnit", &C::get_referencePixelsPerUnit, &C::set_referencePixelsPerUnit)
        .Property("pixelPerfect", &C::get_pixelPerfect)
        .Property("renderOrder", &C::get_renderOrder)
        .Property("overrideSorting", &C::get_overrideSorting, &C::set_overrideSorting)
        .Property("sortingOrder", &C::get_sortingOrder, &C::set_sortingOrder)
        .Property("targetDisplay", &C::get_targetDisplay)
        .Property("sortingLayerID", &C::get_sortingLayerID, &C::set_sortingLayerID)
        .Property("rootCanvas", &C::get_rootCanvas)
        .Method("GetDefaultCanvasMaterial", &C::GetDefaultCanvasMaterial, script::kMethodStatic)
        .Method("GetETC1SupportedCanvasMaterial", &C::GetETC1SupportedCanvasMaterial, script::kMethodStatic)
        .Method("add_willRenderCanvases", &C::add_willRenderCanvases, script::kMethodStatic)
        .Method("remove_willRenderCanvases", &C::remove_willRenderCanvases, script::kMethodStatic)
        .Method("SendWillRenderCanvases", &C::SendWillRenderCanvases, script::kMethodStatic)
        .Method("ForceUpdateCanvases", &C::ForceUpdateCanvases, script::kMethodStatic);
}
} // namespace ZazavEngine
