#pragma once

// ZazavEngine.UI.CanvasUpdateRegistry: the one place the UI library defers
// work to. Elements queue for the layout stages or the graphic stages; once
// a frame, when the canvas module announces that canvases will render, the
// registry runs every valid queued element through Prelayout, Layout and
// PostLayout (shallowest first), lets the clippers cull, runs PreRender and
// LatePreRender, and empties both queues. An element's exception is logged
// with its transform and the pass goes on.
//
// The instance is a static of the class (rooted; the runtime clears it when
// it stops). The queues hold the elements as managed objects: an element is
// a script::Object that also implements ICanvasElement.

#include <cstdint>

#include "engine-api/UI/IndexedSet.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class Transform;
}

namespace ZazavEngine::UI
{
enum class CanvasUpdate : int32_t
{
    Prelayout = 0,
    Layout = 1,
    PostLayout = 2,
    PreRender = 3,
    LatePreRender = 4,
    MaxUpdateValue = 5,
};

class ICanvasElement
{
public:
    virtual void Rebuild(CanvasUpdate executing) = 0;
    virtual Transform* get_transform() = 0;
    virtual void LayoutComplete() = 0;
    virtual void GraphicUpdateComplete() = 0;
    virtual bool IsDestroyed() = 0;

protected:
    ~ICanvasElement() = default;
};

class CanvasUpdateRegistry : public script::Object
{
public:
    using Queue = Collections::IndexedSet<script::Object*>;

    bool m_PerformingLayoutUpdate = false;
    bool m_PerformingGraphicUpdate = false;
    Queue* m_LayoutRebuildQueue = nullptr;
    Queue* m_GraphicRebuildQueue = nullptr;

    static CanvasUpdateRegistry* s_Instance;
    // The clippers' cull between the two halves of the pass; none until the
    // clipper registry installs it.
    static void (*s_CullClippers)();

    static constexpr const char* kGraphicRebuildRefused =
        "Trying to add {0} for graphic rebuild while we are already inside a graphic rebuild loop. This is not supported.";
    static constexpr const char* kUnregisterRefused =
        "Trying to remove {0} from rebuild list while we are already inside a rebuild loop. This is not supported.";

    static CanvasUpdateRegistry* get_instance();

    static bool RegisterCanvasElementForLayoutRebuild(ICanvasElement* element);
    static bool TryRegisterCanvasElementForLayoutRebuild(ICanvasElement* element);
    static bool RegisterCanvasElementForGraphicRebuild(ICanvasElement* element);
    static bool TryRegisterCanvasElementForGraphicRebuild(ICanvasElement* element);
    static void UnRegisterCanvasElementForRebuild(ICanvasElement* element);
    static bool IsRebuildingLayout() { return get_instance()->m_PerformingLayoutUpdate; }
    static bool IsRebuildingGraphics() { return get_instance()->m_PerformingGraphicUpdate; }

    // The willRenderCanvases handler.
    void PerformUpdate();

    static bool ObjectValidForUpdate(ICanvasElement* element);
    static int32_t ParentCount(Transform* child);
    static int32_t SortLayoutList(script::Object* x, script::Object* y);

private:
    void Construct();
    bool InternalRegisterCanvasElementForLayoutRebuild(ICanvasElement* element);
    bool InternalRegisterCanvasElementForGraphicRebuild(ICanvasElement* element);
    void InternalUnRegisterCanvasElementForLayoutRebuild(ICanvasElement* element);
    void InternalUnRegisterCanvasElementForGraphicRebuild(ICanvasElement* element);
    void CleanInvalidItems();
    void RunStages(Queue* queue, CanvasUpdate first, CanvasUpdate last);
};

// The element behind a queue entry, and the entry of an element.
ICanvasElement* AsCanvasElement(script::Object* entry);
script::Object* CanvasElementObject(ICanvasElement* element);

void RegisterCanvasUpdateRegistry(script::ImageBuilder& image);
} // namespace ZazavEngine::UI
