#pragma once

// ZazavEngine.UI.AspectRatioFitter and ContentSizeFitter: the layout
// components that size their own rect. The aspect ratio fitter writes its
// rect at once whenever it is enabled, changed or resized; the content
// size fitter only marks layout, and sizes its rect when the rebuilder
// calls it, from the sizes the layout elements on its object report.

#include <cstdint>

#include "engine-api/UI/DrivenRectTransformTracker.h"
#include "engine-api/UI/LayoutInterfaces.h"
#include "engine-api/UI/UIBehaviour.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class RectTransform;
}

namespace ZazavEngine::UI
{
class AspectRatioFitter : public UIBehaviour, public ILayoutSelfController
{
public:
    static constexpr const char* kMenuPath = "Layout/Aspect Ratio Fitter";
    static constexpr int32_t kMenuOrder = 142;

    enum class AspectMode : int32_t
    {
        None = 0,
        WidthControlsHeight = 1,
        HeightControlsWidth = 2,
        FitInParent = 3,
        EnvelopeParent = 4,
    };

    // Serialized, in this order.
    AspectMode m_AspectMode = AspectMode::None;
    float m_AspectRatio = 1;

    RectTransform* m_Rect = nullptr;
    DrivenRectTransformTracker m_Tracker;

    AspectMode get_aspectMode() { return m_AspectMode; }
    void set_aspectMode(AspectMode value);
    float get_aspectRatio() { return m_AspectRatio; }
    void set_aspectRatio(float value);
    RectTransform* get_rectTransform();

    void SetLayoutHorizontal() override {}
    void SetLayoutVertical() override {}

    void OnEnable() override { UpdateRect(); }
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { UpdateRect(); }
    void UpdateRect();
};

class ContentSizeFitter : public UIBehaviour, public ILayoutSelfController
{
public:
    static constexpr const char* kMenuPath = "Layout/Content Size Fitter";
    static constexpr int32_t kMenuOrder = 141;

    enum class FitMode : int32_t
    {
        Unconstrained = 0,
        MinSize = 1,
        PreferredSize = 2,
    };

    // Serialized, in this order.
    FitMode m_HorizontalFit = FitMode::Unconstrained;
    FitMode m_VerticalFit = FitMode::Unconstrained;

    RectTransform* m_Rect = nullptr;
    DrivenRectTransformTracker m_Tracker;

    FitMode get_horizontalFit() { return m_HorizontalFit; }
    void set_horizontalFit(FitMode value);
    FitMode get_verticalFit() { return m_VerticalFit; }
    void set_verticalFit(FitMode value);
    RectTransform* get_rectTransform();

    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override { HandleSelfFittingAlongAxis(1); }

    void OnEnable() override { SetDirty(); }
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { SetDirty(); }
    void SetDirty();
    void HandleSelfFittingAlongAxis(int32_t axis);
};

void RegisterSizeFitters(script::ImageBuilder& image);
} // namespace ZazavEngine::UI
