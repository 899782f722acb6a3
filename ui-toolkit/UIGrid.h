#pragma once
// Layout and centring of children: the grid lays the children out in rows
// (or columns) of fixed cells, set at once or sprung into place; the
// centring component springs a scroll view so that the child nearest its
// centre (or the next one after a quick drag) comes to the middle.
#include <cstdint>

#include "engine-api/Vector3.h"
#include "ui-toolkit/Buttons.h"

namespace ZazavEngine
{
class GameObject;
class Transform;
} // namespace ZazavEngine

namespace script
{
class Delegate;
class ImageBuilder;
} // namespace script

namespace zz::ui
{
class UIPanel;
class UIScrollView;

enum class GridArrangement : int32_t
{
    Horizontal = 0,
    Vertical = 1,
};

class UIGrid : public UIWidgetContainer
{
public:
    static constexpr float kSpringStrength = 15.0f;

    GridArrangement arrangement = GridArrangement::Horizontal;
    int32_t maxPerLine = 0;
    float cellWidth = 200.0f;
    float cellHeight = 200.0f;
    bool animateSmoothly = false;
    bool sorted = false;
    bool hideInactive = true;
    bool keepWithinPanel = false;
    script::Delegate* onReposition = nullptr;
    bool repositionPending = false;
    UIPanel* panel = nullptr;
    bool initDone = false;

    void set_repositionNow(bool value);
    bool get_repositionNow() const { return repositionPending; }
    void Reposition();
    void Start();
    void Update();
    static int32_t SortByName(ZazavEngine::Transform* a, ZazavEngine::Transform* b);

private:
    void Init();
};

class UICenterOnChild : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kNoScrollView = " requires ";

    float springStrength = 8.0f;
    float nextPageThreshold = 0.0f;
    script::Delegate* onFinished = nullptr;
    UIScrollView* scrollView = nullptr;
    ZazavEngine::GameObject* centeredObject = nullptr;

    ZazavEngine::GameObject* get_centeredObject() const { return centeredObject; }
    void OnEnable() { Recenter(); }
    void OnValidate();
    void OnDragFinished();
    void Recenter();
    void CenterOn(ZazavEngine::Transform* target);

private:
    void CenterOn(ZazavEngine::Transform* target, ZazavEngine::Vector3 panelCenter);
    ZazavEngine::Vector3 PanelCentre();
};

class UICenterOnClick : public ZazavEngine::MonoBehaviour
{
public:
    UIPanel* panel = nullptr;
    UICenterOnChild* center = nullptr;
    void Start();
    void OnClick();
};

void RegisterGridAndCentring(script::ImageBuilder& image);
} // namespace zz::ui
