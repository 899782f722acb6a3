#pragma once
// The combat scene's static pools in a battle's life cycle: the cooldown
// slots and the mover pool ids start again at 0 when a battle world
// resets; free movers register while the world registers and are torn
// down with it; the hit reaction clip names join the name hash table when
// the ability data load.
namespace zz::game
{
struct CombatStatics
{
    // Adds the hooks once (again after a table reset).
    static void InstallHooks();
    static void ResetForBattle(void* context = nullptr);
};
} // namespace zz::game
