/*
 * Opens and closes the shared popup by its fixed name through whichever screen manager is
 * registered, and does nothing when there is none.
 */
#include "game/services/PatchScreen.h"

#include <atomic>

namespace zz::game
{
namespace
{
// The atomic covers the pointer alone. It does not own the manager, which has to be unregistered
// before it is destroyed.
std::atomic<IUiScreenManager*> g_ScreenManager{nullptr};
}

IUiScreenManager* GetUiScreenManager() { return g_ScreenManager.load(); }
void SetUiScreenManager(IUiScreenManager* manager) { g_ScreenManager.store(manager); }

const IUiScreenManager::Setup& PatchScreen::SharedSetup()
{
    // The popup's own screen lays itself out from its arguments.
    static const IUiScreenManager::Setup setup = [](UiScreen*) {};
    return setup;
}

UiScreen* PatchScreen::ShowPopup(const std::string& message, const std::string& firstLabel, Action firstCallback,
                                 const std::string& secondLabel, Action secondCallback, int32_t style)
{
    // Loaded once into a local, so the null test and the call use the same manager even if another
    // is set in between.
    IUiScreenManager* manager = GetUiScreenManager();
    if (!manager)
        return nullptr;
    // The receiver unpacks these by position and exact type (std::string, Action, int32_t), so a
    // change of order or type here must be matched there.
    const std::vector<std::any> args = {message, firstLabel, std::move(firstCallback), secondLabel,
                                        std::move(secondCallback), style};
    return manager->ShowScreen(kPopupScreenName, SharedSetup(), args);
}

void PatchScreen::ClosePopup()
{
    if (IUiScreenManager* manager = GetUiScreenManager())
        manager->CloseScreen(kPopupScreenName);
}
} // namespace zz::game
