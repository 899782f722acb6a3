#pragma once

// The shared popup dialog as the patch flow and the screens open it: one
// screen of the screen manager under a fixed name, opened with six
// arguments (message, first label, first callback, second label, second
// callback, style). While it is open, the screen manager keeps it as it is.

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zz::game
{
class UiScreen;

// The part of the screen manager the popup needs.
class IUiScreenManager
{
public:
    using Setup = std::function<void(UiScreen* screen)>;
    virtual ~IUiScreenManager() = default;
    // The open screen of that name unchanged when there is one.
    virtual UiScreen* ShowScreen(const std::string& name, const Setup& setup, const std::vector<std::any>& args) = 0;
    virtual void CloseScreen(const std::string& name) = 0;
};

// The process's screen manager; null when there is none yet.
IUiScreenManager* GetUiScreenManager();
void SetUiScreenManager(IUiScreenManager* manager);

struct PatchScreen
{
    static constexpr const char* kPopupScreenName = "PopupDialog";
    using Action = std::function<void()>;

    // Null without a screen manager.
    static UiScreen* ShowPopup(const std::string& message, const std::string& firstLabel, Action firstCallback,
                               const std::string& secondLabel, Action secondCallback, int32_t style);
    static void ClosePopup();
    // The set-up callback every popup shares, made on first use.
    static const IUiScreenManager::Setup& SharedSetup();
};
} // namespace zz::game
