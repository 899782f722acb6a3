#pragma once
// The automatic-layout immediate-mode calls the developer panels draw with:
// EnginePanelGui over the engine's GUI in the running program, a recording
// fake in the suites.
#include <string>

namespace zz::game
{

struct LayoutOptions
{
    bool expandWidth = false;
    float fixedWidth = -1.0f;  // -1: not set
    float fixedHeight = -1.0f; // -1: not set
};

class IPanelGui
{
public:
    virtual ~IPanelGui() = default;
    virtual void BeginVertical() = 0;
    virtual void EndVertical() = 0;
    virtual void BeginHorizontal() = 0;
    virtual void EndHorizontal() = 0;
    // True in the event in which the button was pressed.
    virtual bool Button(const std::string& caption, const LayoutOptions& options) = 0;
    virtual int32_t ScreenWidth() = 0;
    virtual int32_t ScreenHeight() = 0;
};

} // namespace zz::game
