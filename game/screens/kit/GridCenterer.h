#pragma once
// Keeps a toolkit grid centred on its parent once asked: a request marks it
// dirty, and the next late update repositions it once, however many
// requests came in that frame. axes 0 centres across, 1 down, 2 both.
#include <cstdint>

#include "engine-api/MonoBehaviour.h"

namespace script
{
class ImageBuilder;
}
namespace ZazavEngine
{
class GameObject;
}
namespace zz::ui
{
class UIGrid;
}

namespace zz::game
{
class GridCenterer : public ZazavEngine::MonoBehaviour
{
public:
    ui::UIGrid* grid = nullptr;
    int32_t axes = 0;
    bool dirty = false;
    bool activeOnly = false;

    void LateUpdate();
    void Reposition();
    // Marks the grid's centerer dirty, adding one when its object has none.
    static void Request(ui::UIGrid* grid);
    static int32_t CountChildren(ZazavEngine::GameObject* go, bool activeOnly);
    // Cells along axis 0 (across) or 1 (down).
    static int32_t CountLines(ui::UIGrid* grid, int32_t axis, bool activeOnly);

    static void Register(script::ImageBuilder& image);
};
} // namespace zz::game
