#include "game/shared/PooledListView.h"

#include <algorithm>
#include <cmath>

namespace zz::game
{

namespace
{
bool Live(const IListPanel* p)
{
    return p != nullptr && p->IsLive();
}
bool Live(const IListTransform* t)
{
    return t != nullptr && t->IsLive();
}
} // namespace

void PooledListView::SetPanel(IListPanel* value)
{
    if (Live(panel) || value == nullptr)
        return;
    panel = value;
    panelStartY = panel->GetLocalY();
}

float PooledListView::ClipSpan() const
{
    return panel->GetClipHeight() - 2.0f * panel->GetClipSoftnessY();
}

std::vector<int32_t> PooledListView::Rows() const
{
    std::vector<int32_t> rows(items.size());
    int32_t row = 0, column = 0;
    for (size_t j = 0; j < items.size(); ++j)
    {
        if (column >= columns)
            ++row;
        rows[j] = row;
        column = column < columns ? column + 1 : 1;
    }
    return rows;
}

void PooledListView::MoveTo(IListTransform* item, IListTransform* parent)
{
    ZazavEngine::Vector3 keep = item->GetLocalPosition();
    item->SetParent(parent);
    item->SetLocalScale(itemScale);
    item->SetLocalPosition(keep);
}

void PooledListView::Setup(IListTransform* contentTransform, std::vector<IListTransform*> list, int32_t columnCount,
                           int32_t alignment, float height, ZazavEngine::Vector3 scale)
{
    if (!Live(panel))
        return;
    content = contentTransform;
    items = std::move(list);
    columns = std::max(columnCount, 1);
    rowHeight = height;
    itemScale = scale;
    attached.assign(items.size(), false);

    if (!Live(poolRoot))
        poolRoot = host.CreatePoolRoot(kPoolPrefix + std::to_string(s_PoolCounter++));

    const char* names[2] = {kTopSpacerName, kBottomSpacerName};
    for (int32_t i = 0; i < 2; ++i)
    {
        if (spacers[i] == nullptr || !spacers[i]->IsLive() || spacers[i]->Transform().GetParent() == nullptr)
            spacers[i] = host.CreateSpacer(names[i], content);
        spacers[i]->Transform().SetParent(content);
        spacers[i]->Transform().ResetLocalPose();
    }

    if (alignment == 2)
        alignmentOffset = rowHeight;
    else if (alignment == 1)
        alignmentOffset = rowHeight * 0.5f;
    else if (alignment == 0)
        alignmentOffset = 0;

    visibleRows = static_cast<int32_t>(std::ceil(ClipSpan() / rowHeight));
    pooledRows = visibleRows + 2;
    firstRow = 0;

    std::vector<int32_t> rows = Rows();
    for (size_t j = 0; j < items.size(); ++j)
    {
        bool inWindow = rows[j] < pooledRows;
        MoveTo(items[j], inWindow ? content : poolRoot);
        attached[j] = inWindow;
    }

    totalRows = static_cast<int32_t>(std::ceil(static_cast<double>(items.size()) / static_cast<double>(columns)));

    int32_t lastRow = rows.empty() ? 0 : rows.back();
    spacers[0]->Transform().SetLocalPosition({0, alignmentOffset, 0});
    spacers[0]->SetHeight(0);
    spacers[1]->Transform().SetLocalPosition({0, alignmentOffset - static_cast<float>(lastRow) * rowHeight, 0});
    float bottom = lastRow < visibleRows ? ClipSpan() - static_cast<float>(lastRow) * rowHeight
                                         : rowHeight * static_cast<float>(totalRows - lastRow);
    spacers[1]->SetHeight(static_cast<int32_t>(bottom));
}

void PooledListView::Refresh()
{
    if (items.empty() || pooledRows >= totalRows || !Live(panel))
        return;

    for (int32_t n = 0; n < columns && !detachQueue.empty(); ++n)
    {
        IListTransform* item = detachQueue.front();
        detachQueue.pop_front();
        if (Live(item))
            MoveTo(item, poolRoot);
    }

    float scrolled = (panel->GetLocalY() - panelStartY) / rowHeight;
    int32_t candidate = std::max(static_cast<int32_t>(std::floor(scrolled)) - 1, 0);
    int32_t first, end;
    if (candidate + pooledRows > totalRows)
        first = totalRows - pooledRows, end = totalRows;
    else
        first = candidate, end = candidate + pooledRows;
    if (first == firstRow)
        return;
    firstRow = first;

    std::vector<int32_t> rows = Rows();
    for (size_t j = 0; j < items.size(); ++j)
    {
        bool inWindow = rows[j] >= first && rows[j] < end;
        if (inWindow && !attached[j])
        {
            detachQueue.remove(items[j]);
            attached[j] = true;
            MoveTo(items[j], content);
        }
        else if (!inWindow && attached[j])
        {
            attached[j] = false;
            detachQueue.push_back(items[j]);
        }
    }

    if (spacers[0] != nullptr && spacers[0]->IsLive())
        spacers[0]->SetHeight(static_cast<int32_t>(static_cast<float>(first) * rowHeight));
    if (spacers[1] != nullptr && spacers[1]->IsLive())
    {
        spacers[1]->Transform().SetLocalPosition({0, alignmentOffset - static_cast<float>(end) * rowHeight, 0});
        spacers[1]->SetHeight(static_cast<int32_t>(rowHeight * static_cast<float>(totalRows - end)));
    }
}

void PooledListView::Release()
{
    if (Live(poolRoot))
        host.DestroyObject(poolRoot);
    poolRoot = nullptr;
    items.clear();
    content = nullptr;
    panel = nullptr;
    detachQueue.clear();
}

} // namespace zz::game
