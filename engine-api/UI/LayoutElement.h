#pragma once

// ZazavEngine.UI.LayoutElement: overrides the sizes its object reports to
// the layout system. Its priority of 1 wins over the graphics' 0; a size of
// -1 leaves that size to the others. A change queues a layout rebuild of its
// layout root, only while the element is active and only when the value
// really changed.

#include <cstdint>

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
class LayoutElement : public UIBehaviour, public ILayoutElement, public ILayoutIgnorer
{
public:
    static constexpr const char* kMenuPath = "Layout/Layout Element";
    static constexpr int32_t kMenuOrder = 140;

    // Serialized, in this order.
    bool m_IgnoreLayout = false;
    float m_MinWidth = -1;
    float m_MinHeight = -1;
    float m_PreferredWidth = -1;
    float m_PreferredHeight = -1;
    float m_FlexibleWidth = -1;
    float m_FlexibleHeight = -1;

    bool get_ignoreLayout() override { return m_IgnoreLayout; }
    virtual void set_ignoreLayout(bool value);
    float get_minWidth() override { return m_MinWidth; }
    virtual void set_minWidth(float value);
    float get_minHeight() override { return m_MinHeight; }
    virtual void set_minHeight(float value);
    float get_preferredWidth() override { return m_PreferredWidth; }
    virtual void set_preferredWidth(float value);
    float get_preferredHeight() override { return m_PreferredHeight; }
    virtual void set_preferredHeight(float value);
    float get_flexibleWidth() override { return m_FlexibleWidth; }
    virtual void set_flexibleWidth(float value);
    float get_flexibleHeight() override { return m_FlexibleHeight; }
    virtual void set_flexibleHeight(float value);
    int32_t get_layoutPriority() override { return 1; }

    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}

    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }
    void OnTransformParentChanged() override { SetDirty(); }
    void OnBeforeTransformParentChanged() override { SetDirty(); }
    void OnDidApplyAnimationProperties() override { SetDirty(); }

    void SetDirty();
};

void RegisterLayoutElement(script::ImageBuilder& image);
} // namespace ZazavEngine::UI
