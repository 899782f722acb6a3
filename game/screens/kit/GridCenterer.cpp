/*
 * Centres a grid's cells by moving the grid object itself, not the cells. Request sets the dirty
 * flag on the centerer of the grid's object; LateUpdate clears the flag and calls Reposition,
 * which has CountLines turn the child count into columns or rows and shifts the object by half
 * their span. A request that finds the grid gone or empty is used up without a move, so a later
 * Request is needed once there are cells.
 */
#include "game/screens/kit/GridCenterer.h"

#include <algorithm>
#include <cmath>

#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/UIGrid.h"

namespace zz::game
{
using ZazavEngine::Object;

void GridCenterer::LateUpdate()
{
    if (!dirty)
        return;
    dirty = false;
    Reposition();
}

void GridCenterer::Reposition()
{
    if (!Object::op_Implicit(grid) || CountChildren(grid->get_gameObject(), activeOnly) <= 0)
        return;
    ZazavEngine::Transform* t = grid->get_transform();
    if (axes == 0 || axes == 2)
    {
        const int32_t columns = CountLines(grid, 0, activeOnly);
        ZazavEngine::Vector3 p = t->get_localPosition();
        // Centre to centre, the span is one cell less than the count: three columns 50 wide give
        // -50.
        p.x = float(columns - 1) * grid->cellWidth * -0.5f;
        t->set_localPosition(p);
    }
    if (axes == 1 || axes == 2)
    {
        const int32_t rows = CountLines(grid, 1, activeOnly);
        ZazavEngine::Vector3 p = t->get_localPosition();
        // Rows run downwards, so the shift is up: two rows 50 high give +25.
        p.y = float(rows - 1) * grid->cellHeight * 0.5f;
        t->set_localPosition(p);
    }
}

void GridCenterer::Request(ui::UIGrid* target)
{
    if (!Object::op_Implicit(target))
        return;
    ZazavEngine::GameObject* go = target->get_gameObject();
    auto* centerer = go->GetComponent<GridCenterer>();
    if (Object::op_Implicit(centerer))
    {
        // An existing centerer keeps its grid, axes and activeOnly; a new one starts with the
        // defaults, which centre across only.
        centerer->dirty = true;
        return;
    }
    centerer = go->AddComponent<GridCenterer>();
    if (!Object::op_Implicit(centerer))
        return;
    centerer->grid = target;
    centerer->dirty = true;
}

int32_t GridCenterer::CountChildren(ZazavEngine::GameObject* go, bool onlyActive)
{
    if (go == nullptr)
        script::RaiseNullReference(nullptr);
    ZazavEngine::Transform* t = go->get_transform();
    const int32_t n = t->get_childCount();
    if (!onlyActive)
        return n;
    int32_t active = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        ZazavEngine::Transform* child = t->GetChild(i);
        if (Object::op_Implicit(child) && ui::KiteTools::GetActive(child->get_gameObject()))
            ++active;
    }
    return active;
}

int32_t GridCenterer::CountLines(ui::UIGrid* target, int32_t axis, bool onlyActive)
{
    const int32_t n = CountChildren(target->get_gameObject(), onlyActive);
    const int32_t m = target->maxPerLine;
    // A limit of zero or less means no limit. Eight cells at five per line give 5 along the
    // arrangement and ceil(8 / 5) = 2 the other way.
    if (axis == int32_t(target->arrangement))
        return m <= 0 ? n : std::min(n, m);
    if (m > 0)
        return n <= 0 ? 0 : int32_t(std::ceil(float(n) / float(m)));
    // Without a limit the cells share one line; no cells give no line.
    return std::min(n, 1);
}

void GridCenterer::Register(script::ImageBuilder& image)
{
    using G = GridCenterer;
    image.Class<GridCenterer>("", "GridCenterer")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("grid", &G::grid)
        .Field("axes", &G::axes)
        .Field("dirty", &G::dirty)
        .Field("activeOnly", &G::activeOnly)
        .Method("LateUpdate", &G::LateUpdate, script::kMethodPrivate)
        .Method("Reposition", &G::Reposition)
        .Method("Request", &G::Request)
        .Method("CountChildren", &G::CountChildren)
        .Method("CountLines", &G::CountLines);
}
} // namespace zz::game
