#pragma once

// LockRegistry: 38 busy flags (kinds 0-37) that keep the game from starting
// one operation twice while the first is under way. A feature acquires its
// kind before a request and gives up when it is held; the response handler
// releases it. Flags, not counters, and not owned: any code may release any
// kind. Kinds above 37 are refused by Acquire, ignored by Release, reported
// held by IsLocked; a negative kind raises index-out-of-range. Refusals and
// inconsistencies are warnings only. Events 2501 and 10 on the bus free
// every kind; GetLockRegistry (the bus listener) must run before the first
// use. Main thread only.

#include <cstdint>

#include "game/shared/EventListeners.h"
#include "platform/scriptruntime/ScriptRuntime.h"

// clang-format off
#define ZZ_LOCK_KINDS(KIND)                                                                                            \
    KIND(PlayerRefresh) KIND(EntrySend) KIND(ApiRequest) KIND(ApiRequestSingle) KIND(HudAction) KIND(ScreenAction)     \
    KIND(RewardClaim) KIND(MissionClaim) KIND(ScreenRequest) KIND(ScreenConfirm) KIND(SceneAction) KIND(MatchLog)      \
    KIND(ShopPurchase) KIND(ApiProfile) KIND(GuildAction) KIND(GuildScreen) KIND(GachaDraw) KIND(ScreenA)              \
    KIND(ScreenB) KIND(ScreenC) KIND(ScreenD) KIND(JsonRequest) KIND(SharedScreen) KIND(ScreenE) KIND(ScreenF)         \
    KIND(ScreenG) KIND(ScreenH) KIND(MatchJoin) KIND(ServerData) KIND(Reserved29) KIND(ScreenI) KIND(ScreenJ)          \
    KIND(ServerDataBatch) KIND(ServerDataScreen) KIND(ApiFriends) KIND(DebugConsole) KIND(HudPanelA) KIND(HudPanelB)
// clang-format on

namespace zz::game
{
enum class LockKind : int32_t
{
#define ZZ_LOCK_KIND_ENUM(name) name,
    ZZ_LOCK_KINDS(ZZ_LOCK_KIND_ENUM)
#undef ZZ_LOCK_KIND_ENUM
};

class LockRegistry : public script::Object, public IEventListener
{
public:
    static constexpr int32_t kKindCount = 38;
    static constexpr const char* kRefusedPrefix = "Lock refused: ";
    static constexpr const char* kNotHeldPrefix = "Lock not held: ";
    static constexpr const char* kHeldPrefix = "Lock held: ";
    static constexpr const char* kAnyHeldPrefix = "A lock is held: ";
    static constexpr const char* kSeparator = " by ";

    // The instance, made on first use: it listens on the bus, then clears every flag.
    static LockRegistry* GetLockRegistry();

    static bool Acquire(LockKind kind, script::Object* requester);
    static void Release(LockKind kind, script::Object* requester);
    static bool IsLocked(LockKind kind, script::Object* requester);
    static bool AnyLocked(script::Object* requester);
    static void ClearAll();
    static const char* KindName(int32_t kind);

    void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override;

    static inline LockRegistry* s_Instance = nullptr; // a registered static
    static inline int32_t s_Flags[kKindCount] = {};
};

} // namespace zz::game
