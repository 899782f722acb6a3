/*
 * Gives RunBattle two function pointers, one that starts the trip back to the menu state and one
 * that tells whether that state is on display; Uninstall sets both back to null.
 */
#include "game/flow/app/MenuRoad.h"

#include "game/flow/app/AppState.h"
#include "game/flow/root/RunBattle.h"

namespace zz::game
{
void MenuRoad::Install()
{
    RunBattle::returnToMenus = &ReturnToMenus;
    RunBattle::menuShown = &IsHomeShown;
}

void MenuRoad::Uninstall()
{
    RunBattle::returnToMenus = nullptr;
    RunBattle::menuShown = nullptr;
}

void MenuRoad::ReturnToMenus()
{
    AppState::ReturnViaTransit(static_cast<int32_t>(AppStateId::Menu), script::ArrayOf<script::Object*>::New(0));
}

bool MenuRoad::IsHomeShown()
{
    return AppState::GetStateController() != nullptr &&
           AppState::GetShownState() == static_cast<int32_t>(AppStateId::Menu);
}
} // namespace zz::game
