#pragma once
// The way back from the run's battle: after its line the run returns to the
// menu home through the transit scene (AppState::ReturnViaTransit with state
// 6, no arguments) and counts the frames the home state is on display.
namespace zz::game
{
struct MenuRoad
{
    // Hooks the two calls into RunBattle.
    static void Install();
    static void Uninstall();
    static void ReturnToMenus();
    // A state controller is registered and shows the menu home.
    static bool IsHomeShown();
};
} // namespace zz::game
