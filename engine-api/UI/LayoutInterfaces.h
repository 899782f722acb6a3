#pragma once

// The layout system's five interfaces. The layout utility asks the layout
// elements of a rect how big it wants to be; the layout rebuilder drives the
// elements' input calculations and the controllers' placement in its passes.
// A size below 0 (or NaN) is no opinion; flexible sizes are weights for
// sharing surplus space, not lengths.

#include <cstdint>

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine::UI
{
class ILayoutElement
{
public:
    virtual void CalculateLayoutInputHorizontal() = 0;
    virtual void CalculateLayoutInputVertical() = 0;
    virtual float get_minWidth() = 0;
    virtual float get_preferredWidth() = 0;
    virtual float get_flexibleWidth() = 0;
    virtual float get_minHeight() = 0;
    virtual float get_preferredHeight() = 0;
    virtual float get_flexibleHeight() = 0;
    virtual int32_t get_layoutPriority() = 0;

protected:
    ~ILayoutElement() = default;
};

class ILayoutController
{
public:
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;

protected:
    ~ILayoutController() = default;
};

// Drives its children.
class ILayoutGroup : public ILayoutController
{
protected:
    ~ILayoutGroup() = default;
};

// Drives its own rect; runs before the groups on its object.
class ILayoutSelfController : public ILayoutController
{
protected:
    ~ILayoutSelfController() = default;
};

class ILayoutIgnorer
{
public:
    virtual bool get_ignoreLayout() = 0;

protected:
    ~ILayoutIgnorer() = default;
};

void RegisterLayoutInterfaces(script::ImageBuilder& image);
} // namespace ZazavEngine::UI
