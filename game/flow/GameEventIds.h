/*
 * Holds the ids as a macro list that takes another macro as its argument and applies it to each
 * (name, value) pair. Here the list is expanded once, into a scoped enum; passing it a different
 * two-parameter macro gives a table whose rows match the enum in content and order. Values are
 * written out rather than counted, so an entry can be inserted without shifting its neighbours.
 * Each list line but the last must end in a backslash, and a // comment inside the list would
 * swallow the entries after it, because lines are joined before comments are removed.
 */
#pragma once

// GameEventId: every event id the game posts or tests, grouped by hundreds
// per feature, each with the symbolic name the bus's name channel carries
// (scene data of trigger components refers to these names). The X-list
// keeps the enum and the name table in one place, in ascending value.

#include <cstdint>

// clang-format off
#define ZZ_GAME_EVENT_IDS(ID)                                                     \
    ID(HudNotice, 5) ID(ClearAllLocks, 10) ID(SessionErrorShown, 26)              \
    ID(BattlePaused, 100) ID(BattleResumed, 101)                                  \
    ID(BattleSuspendRequest, 102) ID(BattleResumeRequest, 103)                    \
    ID(UnitLeftPlay, 202) ID(StatusEffectAttached, 203)                           \
    ID(StatusEffectRemoved, 204) ID(ProjectileCleanup, 207)                       \
    ID(StatusEffectTick, 210) ID(UnitNamedMessage, 211)                           \
    ID(ScreenChanged, 300) ID(SceneCue, 301) ID(RoundStarted, 304)                \
    ID(BattleFinishedB, 305) ID(BattleFinishEffects, 306)                         \
    ID(BattleFinishedA, 307) ID(HudScoreA, 308) ID(HudScoreB, 309)                \
    ID(BattleStartHighlight, 312) ID(BattleResultView, 315)                       \
    ID(SceneEffectCue, 317) ID(BattleStopped, 329) ID(SceneLoaded, 330)           \
    ID(MenuOpened, 400) ID(MatchModeEnded, 404) ID(MenuRefresh, 413)              \
    ID(PlayerRefreshed, 500) ID(PlayerViewChanged, 501) ID(ApiNotice, 504)        \
    ID(ItemSelected, 505) ID(NextRefreshChanged, 506) ID(ShopTimedListApplied, 509) \
    ID(StepSequenceStep, 511) ID(TrackedValueRose, 512)                           \
    ID(ShopCatalogueReceived, 513) ID(PlayerFullyUpdated, 514)                    \
    ID(ResponseNotice, 515) ID(ServerDataRefreshed, 516)                          \
    ID(InventoryChanged, 600) ID(CurrencyChanged, 601) ID(RewardsChanged, 602)    \
    ID(MissionsChanged, 603) ID(EventsChanged, 604) ID(PanelOpened, 605)          \
    ID(PanelClosed, 606) ID(ProfileChanged, 607) ID(FriendsChanged, 608)          \
    ID(MailChanged, 609) ID(RankingChanged, 610) ID(ServerDataEntry, 611)         \
    ID(SceneValueChanged, 612) ID(TeamChanged, 613) ID(GachaChanged, 614)         \
    ID(WalletChanged, 701) ID(PurchaseCompleted, 702)                             \
    ID(SceneObjectShown, 800) ID(SceneObjectHidden, 803)                          \
    ID(FighterAnimationEvent, 807) ID(NoEvent, 903)                               \
    ID(BattleFreezeBegan, 907) ID(BattleFreezeEnded, 908) ID(ScreenBack, 916)     \
    ID(PatchProgress, 920) ID(MatchWon, 1103) ID(MatchStateA, 1104)               \
    ID(MatchStateB, 1105) ID(MatchStateC, 1106) ID(HudCountdownShown, 1107)       \
    ID(HudCount0, 1108) ID(HudCount1, 1109) ID(HudCount2, 1110)                   \
    ID(HudCount3, 1111) ID(HudCount4, 1112) ID(HudCount5, 1113)                   \
    ID(HudCount6, 1114) ID(HudCount7, 1115) ID(HudCount8, 1116)                   \
    ID(HudCount9, 1117) ID(HudCountdownHidden, 1118) ID(MatchRoundReport, 1119)   \
    ID(MatchLost, 1120) ID(BattleIntroFighter, 1121) ID(BattleIntroDone, 1122)    \
    ID(SwipeLeft, 2003) ID(SwipeRight, 2004) ID(TeamGaugeEmpty, 2011)             \
    ID(LiveMatchEnded, 2013) ID(ApiError, 2500) ID(ClearLocksOnReset, 2501)       \
    ID(LagWarningOn, 2502) ID(LagWarningOff, 2503) ID(SocketNotice, 2604)         \
    ID(MatchConnectFailed, 2607) ID(MatchJoined, 2609) ID(MatchSearchScreen, 2610) \
    ID(MatchResultScreen, 2618) ID(AppInactive, 2801) ID(AppActive, 2802)         \
    ID(CountdownsRebuilt, 3050) ID(SlotsResponseA, 3051) ID(SlotsResponseB, 3052) \
    ID(SlotScreenNotice, 3053) ID(SlotListChanged, 3054) ID(SceneBehaviourNotice, 3100) \
    ID(SkillInProgress, 3200) ID(SkillButtonRequested, 3202) ID(NoSkillButton, 3203) \
    ID(EventWindowNotice, 3301) ID(EventWindowOpened, 3302) ID(EventWindowClosed, 3303) \
    ID(GuildNoticeA, 3401) ID(GuildNoticeB, 3402) ID(GuildEntry, 3403)           \
    ID(GuildMember, 3404) ID(GuildRank, 3405) ID(ArenaNotice, 3501)               \
    ID(ArenaEntry, 3502) ID(ArenaRank, 3503) ID(ScreenSignal, 9300)               \
    ID(EntrySaved, 9400) ID(EntryEdited, 9401) ID(EntryScreenA, 9402)             \
    ID(EntryScreenB, 9405) ID(EntryFlagsChanged, 9406) ID(SceneSignalA, 9700)     \
    ID(SceneSignalB, 9701) ID(SceneSignalC, 9702) ID(PushNotice, 9703)            \
    ID(UnitEvent, 9800) ID(StatusEffectRefreshed, 9801) ID(ProjectileEvent, 9802)
// clang-format on

namespace zz::game
{
// Scoped, so an id does not convert to an integer by itself: LockRegistry::OnEvent casts
// ClearLocksOnReset and ClearAllLocks to int32_t before comparing them with the posted id. The
// fixed underlying type lets any int32_t be cast to this enum, listed or not, so a switch over it
// needs a path for unknown values. No entry has the value 0, and NoEvent is 903, so a
// zero-initialised id equals none of the names. The compiler rejects a repeated name but accepts a
// repeated value, which would make two events indistinguishable.
enum class GameEventId : int32_t
{
// Turns one list entry into one enumerator. The comma it leaves after the last entry is legal in
// an enum. The helper is undefined straight after use, while the list macro stays defined for
// files that include this header.
#define ZZ_GAME_EVENT_ENUM(name, value) name = value,
    // The expansion starts HudNotice = 5, ClearAllLocks = 10. The countdown digits are
    // consecutive, HudCount0 = 1108 to HudCount9 = 1117, so a digit's id is 1108 plus the digit;
    // keep that run unbroken.
    ZZ_GAME_EVENT_IDS(ZZ_GAME_EVENT_ENUM)
#undef ZZ_GAME_EVENT_ENUM
};
} // namespace zz::game
