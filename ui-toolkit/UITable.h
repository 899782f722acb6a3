#pragma once
// Lays the children of its object out in a grid of a number of columns,
// every column as wide as its widest cell and every row as tall as its
// tallest; cells are measured from the widgets under each child. Enabled
// only while a layout is pending: Start lays out and rests, a request wakes
// it for the next late update.
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector2.h"
#include "ui-toolkit/GrowableList.h"

namespace ZazavEngine
{
class Transform;
}

namespace script
{
class Delegate;
class ImageBuilder;
} // namespace script

namespace zz::ui
{
class UIPanel;

enum class TableDirection : int32_t
{
    Down = 0,
    Up = 1,
};

class UITable : public ZazavEngine::MonoBehaviour
{
public:
    int32_t columns = 0;
    TableDirection direction = TableDirection::Down;
    bool sorted = false;
    bool hideInactive = true;
    bool keepWithinPanel = false;
    ZazavEngine::Vector2 cellMargin{0, 0};
    script::Delegate* onReposition = nullptr;
    UIPanel* ownerPanel = nullptr;
    bool initDone = false;
    bool repositionPending = false;
    GrowableList<ZazavEngine::Transform*>* children = nullptr;
    bool measureOwnWidget = false;

    void set_repositionNow(bool value);
    bool get_repositionNow() const { return repositionPending; }
    GrowableList<ZazavEngine::Transform*>* GetChildList();
    void Reposition();
    void Init();
    void Start();
    void LateUpdate();

    static void Register(script::ImageBuilder& image);

private:
    void LayOut(GrowableList<ZazavEngine::Transform*>* list);
};
} // namespace zz::ui
