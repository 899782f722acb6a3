#pragma once
// PooledListView: a long vertical list of UI items inside a scrolling panel
// kept cheap by holding only a window of rows (the rows that fit, plus two)
// under the content and parking every other item under a hidden pool
// object. Two spacers stand for the rows above and below the window so the
// scroll bounds cover the whole list. Rows entering the window attach at
// once; rows leaving it are queued and parked one row per frame. Items
// exist and have their final local positions before Setup. The UI
// toolkit's panel, widgets and transforms sit behind the interfaces below.
// Main thread only.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "engine-api/Vector3.h"

namespace zz::game
{

class IListTransform
{
public:
    virtual bool IsLive() const = 0;
    virtual ZazavEngine::Vector3 GetLocalPosition() = 0;
    virtual void SetLocalPosition(const ZazavEngine::Vector3& p) = 0;
    virtual void SetLocalScale(const ZazavEngine::Vector3& s) = 0;
    // Local position zero, rotation identity, scale one.
    virtual void ResetLocalPose() = 0;
    // The engine's parent setter (keeps the world pose).
    virtual void SetParent(IListTransform* parent) = 0;
    virtual IListTransform* GetParent() = 0;

protected:
    ~IListTransform() = default;
};

// A spacer: a UIWidget (pivot top-left, width 0) and its transform.
class IListSpacer
{
public:
    virtual bool IsLive() const = 0;
    virtual IListTransform& Transform() = 0;
    virtual void SetHeight(int32_t height) = 0;

protected:
    ~IListSpacer() = default;
};

// The scrolling UIPanel as the view reads it.
class IListPanel
{
public:
    virtual bool IsLive() const = 0;
    virtual float GetLocalY() = 0;
    virtual float GetClipHeight() = 0;
    virtual float GetClipSoftnessY() = 0;

protected:
    ~IListPanel() = default;
};

class IListViewHost
{
public:
    // A new deactivated object of that name.
    virtual IListTransform* CreatePoolRoot(const std::string& name) = 0;
    virtual void DestroyObject(IListTransform* root) = 0;
    // A new object with a widget, on the content's layer.
    virtual IListSpacer* CreateSpacer(const std::string& name, IListTransform* content) = 0;

protected:
    ~IListViewHost() = default;
};

class PooledListView
{
public:
    static constexpr const char* kPoolPrefix = "ListViewPool";
    static constexpr const char* kTopSpacerName = "ListSpacerTop";
    static constexpr const char* kBottomSpacerName = "ListSpacerBottom";
    static inline int32_t s_PoolCounter = 0;

    explicit PooledListView(IListViewHost& host) : host(host) {}

    // Only while no live panel is bound.
    void SetPanel(IListPanel* value);
    // Alignment 0 top, 1 half a row, 2 a row down; others keep the last.
    void Setup(IListTransform* contentTransform, std::vector<IListTransform*> items, int32_t columns,
               int32_t alignment, float rowHeight, ZazavEngine::Vector3 itemScale);
    void Refresh();
    void Release();

    IListTransform* get_PoolRoot() const { return poolRoot; }
    void set_PoolRoot(IListTransform* value) { poolRoot = value; }
    IListSpacer* GetSpacer(int32_t i) const { return spacers[i]; }
    bool IsAttached(size_t item) const { return item < attached.size() && attached[item]; }
    int32_t GetVisibleRows() const { return visibleRows; }
    int32_t GetPooledRows() const { return pooledRows; }
    int32_t GetTotalRows() const { return totalRows; }
    int32_t GetFirstRow() const { return firstRow; }
    size_t GetQueuedCount() const { return detachQueue.size(); }

private:
    // Each item's row, walking with the column counter.
    std::vector<int32_t> Rows() const;
    void MoveTo(IListTransform* item, IListTransform* parent);
    float ClipSpan() const;

    IListViewHost& host;
    IListTransform* content = nullptr;
    IListPanel* panel = nullptr;
    IListTransform* poolRoot = nullptr;
    IListSpacer* spacers[2] = {nullptr, nullptr};
    float rowHeight = 0;
    int32_t visibleRows = 0;
    float panelStartY = 0;
    ZazavEngine::Vector3 itemScale{1, 1, 1};
    int32_t firstRow = 0;
    int32_t columns = 1;
    std::vector<IListTransform*> items;
    std::vector<bool> attached;
    float alignmentOffset = 0;
    int32_t totalRows = 0;
    std::list<IListTransform*> detachQueue;
    int32_t pooledRows = 0;
};

} // namespace zz::game
