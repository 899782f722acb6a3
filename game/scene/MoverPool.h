#pragma once
// MoverPool (alias ProjectileManager): the battle's movers. One free list per
// template, the active movers the battle tick steps in activation order, the
// releases deferred to the end of a step, the 16 pool slots and their
// snapshot block. A spawn past the 16 pooled instances in a battle gives
// null with a warning: an instance without a pool id could be neither
// tracked nor restored. Main thread only; a step allocates nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "game/network/encoding/KernelText.h"

namespace ZazavEngine
{
class GameObject;
}

namespace zz::game
{

class GameBinaryWriter;
class GameBinaryReader;
class Mover;
class PrefabPool;

class MoverPool
{
public:
    static constexpr int16_t Capacity = 16;
    static constexpr const char* kTemplateName = "MoverTemplate";
    // The name of the mover template object.
    static inline std::string templateName = kTemplateName;
    static constexpr const char* kDestroyedWarning = "MoverPool.PresentAll: a destroyed mover at index ";
    static constexpr const char* kExhaustedWarning = "MoverPool: all 16 movers are out; the spawn is refused";
    static constexpr const char* kDumpActive = "Movers active ";
    static constexpr const char* kDumpReleased = " released ";

    static ZazavEngine::GameObject* GetTemplate();
    static Mover* Spawn(ZazavEngine::GameObject* templateObject);
    static Mover* SpawnWithRow(ZazavEngine::GameObject* templateObject, TextView rowKey);
    static Mover* SpawnMover(ZazavEngine::GameObject* templateObject, TextView rowKey);
    static void Prewarm(ZazavEngine::GameObject* templateObject, int32_t count);
    static void PrewarmDefault();
    static void Despawn(Mover* mover);
    static void AddActive(Mover* mover);
    static void RemoveActive(Mover* mover);
    static void MarkForRelease(Mover* mover);
    static const std::vector<Mover*>& GetActive() { return active; }
    static const std::vector<Mover*>& GetReleased() { return released; }
    static void StepAll(int32_t ticks);
    static void PresentAll(float alpha);
    static void SetFrozenAll(bool flag);
    static void ReleaseAllActive();
    static void ClearAll() { ReleaseAllActive(); }
    static void RegisterSlot(Mover* mover);
    static void SetSlotActive(Mover* mover, bool flag);
    static bool IsSlotActive(int32_t id) { return slotActive[CheckedSlot(id)]; }
    static Mover* GetSlot(int32_t id) { return slots[CheckedSlot(id)]; }
    static void SetUpForBattle();
    static void TearDown();
    static void WriteState(GameBinaryWriter& writer);
    static void ReadState(GameBinaryReader& reader);
    static void DumpState(std::string& text, int32_t depth);
    static int32_t CountFreeByName(const std::string& name);
    static int32_t PoolCount() { return static_cast<int32_t>(pools.size()); }
    static PrefabPool* FindPool(ZazavEngine::GameObject* templateObject);
    // Forgets everything without despawning (a fresh process state).
    static void Reset();

private:
    static size_t CheckedSlot(int32_t id);
    static PrefabPool* AddPool(ZazavEngine::GameObject* templateObject);
    static Mover* NewInstance(ZazavEngine::GameObject* templateObject);
    static bool InBattle();

    static inline bool slotActive[Capacity] = {};
    static inline Mover* slots[Capacity] = {};
    // A template's pool and the template's name, read once when the pool is
    // added: a spawn looks its template up by name without asking the engine
    // (which makes a new string each time).
    struct PoolEntry
    {
        ZazavEngine::GameObject* key = nullptr;
        PrefabPool* pool = nullptr;
        std::string name;
    };
    // In the order the pools were added; few templates, so a list.
    static inline std::vector<PoolEntry> pools;
    static inline std::vector<Mover*> active;
    static inline std::vector<Mover*> released;
};
using ProjectileManager = MoverPool;
using MoverList = MoverPool;

} // namespace zz::game
