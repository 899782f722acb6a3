#pragma once

// ZazavEngine.UI.GraphicRegistry: the graphics drawn on each canvas, for the
// graphic raycaster. A canvas's entry lives while it lists a graphic.
// Registration ignores a null or destroyed canvas; removal looks the canvas
// up by identity even once it is destroyed, so a canvas that goes before its
// graphics does not keep them listed for ever.

#include <cstdint>

#include "engine-api/UI/IndexedSet.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class Canvas;
}

namespace ZazavEngine::UI
{
class Graphic;

class GraphicRegistry : public script::Object
{
public:
    using Set = Collections::IndexedSet<Graphic*>;

    // Parallel lists: canvas i owns set i. Canvases are few; the lookup is by
    // identity, which a dictionary over the engine's object equality is not.
    script::List<Canvas*>* m_Canvases = nullptr;
    script::List<Set*>* m_Graphics = nullptr;

    static GraphicRegistry* s_Instance;
    static Set* s_EmptyList;

    static GraphicRegistry* get_instance();
    static void RegisterGraphicForCanvas(Canvas* c, Graphic* graphic);
    static void UnregisterGraphicForCanvas(Canvas* c, Graphic* graphic);
    // Never null: the shared empty set for a canvas without graphics.
    static Set* GetGraphicsForCanvas(Canvas* canvas);

private:
    int32_t Find(Canvas* canvas);
};

void RegisterGraphicRegistry(script::ImageBuilder& image);
} // namespace ZazavEngine::UI
