#pragma once
// Tooltips and paging: the one on-screen tooltip (the latest awakened)
// fades and scales in at the pointer when given a text; the scroll pager
// turns a horizontal scroll view over a row of equal pages into paging,
// advancing on its own every few seconds while no page is touched.
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector3.h"
#include "platform/scriptruntime/ScriptList.h"

namespace ZazavEngine
{
class Camera;
class Texture;
class Transform;
} // namespace ZazavEngine

namespace script
{
class ImageBuilder;
class String;
} // namespace script

namespace zz::ui
{
class UIGrid;
class UILabel;
class UIScrollView;
class UITexture;
class UIWidget;

class UITooltip : public ZazavEngine::MonoBehaviour
{
public:
    ZazavEngine::Camera* tipCamera = nullptr;
    UILabel* tipLabel = nullptr;
    UIWidget* tipBackground = nullptr;
    float fadeSpeed = 10.0f;
    bool scaleTransition = true;
    ZazavEngine::Transform* cachedTransform = nullptr;
    float target = 0.0f;
    float currentFade = 0.0f;
    ZazavEngine::Vector3 anchorPosition{0, 0, 0};
    ZazavEngine::Vector3 size{0, 0, 0};
    script::ArrayOf<UIWidget*> widgets{};

    static inline UITooltip* instance = nullptr;

    virtual ~UITooltip() = default;
    static bool isVisible();
    static void ShowText(script::String* text);
    virtual void SetAlpha(float alpha);
    virtual void SetText(script::String* text);
    void Awake() { instance = this; }
    void OnDestroy();
    void Start();
    void Update();
    // One fade step over dt seconds.
    void Step(float dt);
};

// A page of a scroll pager: touched while a finger is down on it.
class PageItem : public ZazavEngine::MonoBehaviour
{
public:
    bool touched = false;
    bool get_isTouched() const { return touched; }
    void OnPress(bool pressed) { touched = pressed; }
    void OnDisable() { touched = false; }
};

class UIScrollPager : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kGridPath = "Grid";
    static constexpr const char* kIndicatorPath = "Indicators";
    static constexpr float kSpringStrength = 13.0f;

    UIScrollView* scrollView = nullptr;
    UIGrid* grid = nullptr;
    script::List<PageItem*>* pages = nullptr;
    script::List<UITexture*>* indicators = nullptr;
    ZazavEngine::Vector3 startPosition{0, 0, 0};
    ZazavEngine::Vector3 targetPosition{0, 0, 0};
    float pageSpacing = 0.0f;
    float snapTime = 0.0f;
    ZazavEngine::Texture* activeTexture = nullptr;
    ZazavEngine::Texture* idleTexture = nullptr;
    int32_t currentPage = 0;
    bool autoAdvance = true;
    bool snapping = false;
    float lastAdvanceTime = 0.0f;
    float advanceInterval = 5.0f;

    void Construct();
    void Awake();
    void OnEnable();
    void Update();
    void RefreshPages();
    bool AnyPageTouched();
    void ShowIndicator(int32_t index);
    // The page nearest to a view moved d.x left of its start.
    static int32_t PageAt(float dx, float spacing, int32_t pageCount);
};

void RegisterTooltipAndPager(script::ImageBuilder& image);
} // namespace zz::ui
