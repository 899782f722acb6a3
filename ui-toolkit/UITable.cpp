/*
 * Measures the children of a table and moves them into rows and columns. Requests set a pending
 * flag and enable the component; LateUpdate then calls Reposition and disables it again.
 * Reposition rebuilds the child list, lets LayOut place the cells, fits the result into the panel
 * and calls the script's handler last. LayOut works in two passes over the same list, because no
 * cell can be placed before the sizes of its whole row and column are known.
 */
#include "ui-toolkit/UITable.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine-api/Application.h"
#include "engine-api/Bounds.h"
#include "engine-api/Debug.h"
#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "engine-api/Vector3.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "ui-toolkit/KiteMath.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/KiteToolsGeneric.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UIScrollView.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}

// Copies the characters, so the key no longer depends on the script string. A null or empty name
// gives an empty key, which sorts first.
std::u16string NameOf(Object* o)
{
    script::String* s = o->get_name();
    const int32_t n = s != nullptr ? script::StringLength(s) : 0;
    return n > 0 ? std::u16string(script::StringChars(s), static_cast<size_t>(n)) : std::u16string();
}

bool Finite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A cell's bounds: its own widget's or those of every widget under it, in
// its own space, scaled by its local scale. Bounds that are not finite (a
// NaN scale from a bundle) measure as an empty cell at the origin.
Bounds CellBounds(Transform* child, bool measureOwnWidget)
{
    Bounds b{};
    UIWidget* own = measureOwnWidget ? child->GetComponent<UIWidget>() : nullptr;
    if (Alive(own))
        b = own->ComputeBounds();
    else
        b = KiteMath::CalculateRelativeWidgetBounds(child, child);
    // Both corners are scaled about the child's own origin: -50 to 50 at scale 0.5 becomes -25 to
    // 25. Rotation is not taken into account.
    const Vector3 scale = child->get_localScale();
    const Vector3 mn = Vector3::Scale(b.get_min(), scale), mx = Vector3::Scale(b.get_max(), scale);
    if (!Finite(mn) || !Finite(mx))
        return Bounds{};
    b.SetCorners(mn, mx);
    return b;
}
} // namespace

// False is ignored and does not cancel a waiting request. True also enables the component, as
// LateUpdate would not run otherwise.
void UITable::set_repositionNow(bool value)
{
    if (!value)
        return;
    repositionPending = true;
    set_enabled(true);
}

void UITable::Init()
{
    initDone = true;
    ownerPanel = FindInParents<UIPanel>(get_gameObject());
}

// Returns the table's own list, not a copy. A filled list is handed back as it stands until
// Reposition clears it, so children added since are missing; an empty one is gathered again at
// each call.
GrowableList<Transform*>* UITable::GetChildList()
{
    if (children == nullptr)
        children = GrowableList<Transform*>::New();
    if (children->size > 0)
        return children;
    Transform* self = get_transform();
    for (int32_t i = 0; i < self->get_childCount(); ++i)
    {
        Transform* child = self->GetChild(i);
        if (!Alive(child))
            continue;
        if (hideInactive && !KiteTools::GetActive(child->get_gameObject()))
            continue;
        children->Add(child);
    }
    if (sorted && children->size > 1)
    {
        // Names compare by code unit, so every device orders alike.
        std::vector<std::pair<std::u16string, Transform*>> named;
        // Fetches each name once instead of at every comparison.
        named.reserve(static_cast<size_t>(children->size));
        for (int32_t i = 0; i < children->size; ++i)
            named.emplace_back(NameOf(children->buffer[i]), children->buffer[i]);
        // Children with equal names keep their order under the parent. Names are compared as text,
        // so "10" comes before "2".
        std::stable_sort(named.begin(), named.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (int32_t i = 0; i < children->size; ++i)
            children->buffer[i] = named[static_cast<size_t>(i)].second;
    }
    return children;
}

void UITable::Reposition()
{
    // An active table whose Start has not run yet leaves the layout to Start. An inactive one, or
    // one outside play mode, goes on and is initialised here.
    if (Application::get_isPlaying() && !initDone && KiteTools::GetActive(this))
    {
        repositionPending = true;
        return;
    }
    if (!initDone)
        Init();
    repositionPending = false;
    // Emptying the list is what makes GetChildList read the children anew.
    if (children != nullptr)
        children->Clear();
    GrowableList<Transform*>* list = GetChildList();
    // LayOut needs at least one child: with columns set and none present, its column count would
    // be 0 and the row count would divide by it.
    if (list->size > 0)
        LayOut(list);
    // Comes after the layout, since the panel has to be fitted to the new positions, and the
    // scrollbars after that.
    if (keepWithinPanel && Alive(ownerPanel))
    {
        ownerPanel->ConstrainToBounds(get_transform(), true);
        UIScrollView* view = ownerPanel->get_gameObject()->GetComponent<UIScrollView>();
        if (Alive(view))
            view->UpdateScrollbars(true);
    }
    if (onReposition != nullptr)
    {
        // An exception from the handler is logged here and does not reach the caller.
        script::Object* exception = nullptr;
        script::DelegateInvoke(onReposition, nullptr, &exception);
        if (exception != nullptr)
            Debug::LogException(static_cast<script::Exception*>(exception));
    }
}

void UITable::LayOut(GrowableList<Transform*>* list)
{
    const int32_t n = list->size;
    // A column count above the children's would only add empty columns.
    const int32_t cols = columns > 0 ? std::min(columns, n) : n;
    // One row more than the full ones, for the remainder: 7 cells in 3 columns need 3 rows. With 6
    // cells the third row stays unused.
    const int32_t rows = columns > 0 ? n / cols + 1 : 1;
    std::vector<Bounds> cells(static_cast<size_t>(n));
    std::vector<Bounds> colBounds(static_cast<size_t>(cols)), rowBounds(static_cast<size_t>(rows));
    int32_t x = 0, y = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const Bounds b = CellBounds(list->buffer[i], measureOwnWidget);
        cells[static_cast<size_t>(i)] = b;
        colBounds[static_cast<size_t>(x)].GrowToInclude(b);
        rowBounds[static_cast<size_t>(y)].GrowToInclude(b);
        // With columns at 0 the row never wraps, and x runs through all n columns.
        if (++x >= cols && columns > 0)
            x = 0, ++y;
    }
    x = y = 0;
    float ox = 0, oy = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        Transform* t = list->buffer[i];
        const Bounds& b = cells[static_cast<size_t>(i)];
        const Bounds& c = colBounds[static_cast<size_t>(x)];
        const Bounds& r = rowBounds[static_cast<size_t>(y)];
        Vector3 pos = t->get_localPosition();
        // The cell's own terms cancel out, leaving ox - c.min.x + margin. With a column minimum of
        // -50, ox 0 and margin 5, each cell in the column gets x = 55, and the column's left edge
        // lands at 5.
        pos.x = ox + b.get_extents().x - b.get_center().x + (b.get_min().x - c.get_min().x) + cellMargin.x;
        // Centres the cell in its row. A cell from -10 to 10 in a row 40 tall with margin 2 gives
        // k = -12. Going down from oy = 0, pos.y is -22, so the cell spans -12 to -32 inside a row
        // spanning -2 to -42.
        const float k = (b.get_max().y - b.get_min().y - r.get_max().y + r.get_min().y) * 0.5f - cellMargin.y;
        if (direction == TableDirection::Down)
            pos.y = -oy - b.get_extents().y - b.get_center().y + k;
        else
            pos.y = oy + (b.get_extents().y - b.get_center().y) - k;
        // A cell whose position is not finite stays where it was, while the offsets below still
        // advance past its column.
        if (std::isfinite(pos.x) && std::isfinite(pos.y))
            t->set_localPosition(pos);
        ox += c.get_size().x + 2.0f * cellMargin.x;
        if (++x >= cols && columns > 0)
        {
            x = 0, ++y;
            ox = 0;
            // r still refers to the row just finished, although y has already moved on.
            oy += r.get_size().y + 2.0f * cellMargin.y;
        }
    }
}

void UITable::Start()
{
    // Must come before Reposition, which would otherwise only note the request because initDone is
    // false.
    Init();
    Reposition();
    set_enabled(false);
}

void UITable::LateUpdate()
{
    if (repositionPending)
        Reposition();
    // Also rests when nothing was pending, for instance after the component was enabled by hand.
    set_enabled(false);
}

void UITable::Register(script::ImageBuilder& image)
{
    GrowableList<Transform*>::Register(image, "GrowableList`1[ZazavEngine.Transform]");
    script::ClassBuilder b = image.Class<UITable>("", "UITable").Parent<MonoBehaviour>();
    // The numbers are written by hand and must match TableDirection.
    image.Enum<TableDirection>("", "UITable/Direction").Constant("Down", 0).Constant("Up", 1);
    image.Delegate<void()>("", "UITable/OnReposition");
    using T = UITable;
    constexpr uint32_t kRunTime = script::kFieldPrivate | script::kFieldNotSerialized;
    b.Field("columns", &T::columns)
        .Field("direction", &T::direction)
        .Field("sorted", &T::sorted)
        .Field("hideInactive", &T::hideInactive)
        .Field("keepWithinPanel", &T::keepWithinPanel)
        .Field("cellMargin", &T::cellMargin)
        .Field("onReposition", &T::onReposition)
        .Field("ownerPanel", &T::ownerPanel, kRunTime)
        .Field("initDone", &T::initDone, kRunTime)
        .Field("repositionPending", &T::repositionPending, kRunTime)
        .Field("children", &T::children, kRunTime)
        .Field("measureOwnWidget", &T::measureOwnWidget)
        .Property("repositionNow", &T::get_repositionNow, &T::set_repositionNow)
        .Method("GetChildList", &T::GetChildList)
        .Method("Reposition", &T::Reposition)
        .Method("Start", &T::Start, script::kMethodPrivate)
        .Method("LateUpdate", &T::LateUpdate, script::kMethodPrivate);
}
} // namespace zz::ui
