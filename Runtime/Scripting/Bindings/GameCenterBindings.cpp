// Native side of ZazavEngine.SocialPlatforms.GameCenter.GameCenterPlatform
// and GcLeaderboard: each binding forwards to the iOS layer's glue through
// the table it installed (GameCenterBindings.h).

#include "Runtime/Scripting/GameCenterBindingFunctions.h"

#include "Runtime/Scripting/BindingTable.h"

namespace
{
// Managed calls come in through the rows at the end of the file, reach a function in the unnamed
// namespace, and go on to the matching entry of this one shared table. The table has static
// storage, so its entries start out null and every binding tests its own entry before calling it.
// Until InstallGameCenterBindingFunctions has filled it, void bindings do nothing and value
// bindings return 0 or null. Managed objects, strings and arrays pass through unconverted, and
// nothing here keeps them after the call.
GameCenterBindingFunctions g_GameCenter;

// A call of an installed function, or the given answer without one.
#define ZZ_GC_FORWARD(member, fallback, ...) return g_GameCenter.member ? g_GameCenter.member(__VA_ARGS__) : fallback

// ZZ_GC_FORWARD expands to a return of a value, so the void bindings write out the same null test
// by hand. Without an installed function the request is dropped and the caller gets no sign of it
// from here.
void GameCenterPlatform_Internal_Authenticate()
{
    if (g_GameCenter.authenticate)
        g_GameCenter.authenticate();
}
ScriptingBool GameCenterPlatform_Internal_Authenticated()
{
    // The empty argument after the last comma fills the macro's variadic part, which older
    // language standards do not allow to be left out. The line becomes a return of authenticated()
    // when that entry is set and of 0, read as false, when it is not.
    ZZ_GC_FORWARD(authenticated, 0, );
}
// Without an installed function the managed side receives a null string, not an empty one, so
// managed code has to accept null here.
ScriptingStringPtr GameCenterPlatform_Internal_UserName()
{
    ZZ_GC_FORWARD(userName, nullptr, );
}
ScriptingStringPtr GameCenterPlatform_Internal_UserID()
{
    ZZ_GC_FORWARD(userID, nullptr, );
}
// The fallback 0 is also the answer for a user who is not underage, so a caller cannot tell the
// two cases apart by this value alone.
ScriptingBool GameCenterPlatform_Internal_Underage()
{
    ZZ_GC_FORWARD(underage, 0, );
}
ScriptingObjectPtr GameCenterPlatform_Internal_UserImage()
{
    ZZ_GC_FORWARD(userImage, nullptr, );
}
// The binding returns nothing, so an answer has to travel through the callback. With a null entry
// the callback is not invoked from here either.
void GameCenterPlatform_Internal_LoadFriends(ScriptingObjectPtr callback)
{
    if (g_GameCenter.loadFriends)
        g_GameCenter.loadFriends(callback);
}
// The array goes on as the managed object it is, with no test for null or length; reading its
// elements is left to the installed function.
void GameCenterPlatform_Internal_LoadUsers(ScriptingArrayPtr userIds, ScriptingObjectPtr callback)
{
    if (g_GameCenter.loadUsers)
        g_GameCenter.loadUsers(userIds, callback);
}
void GameCenterPlatform_Internal_LoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    if (g_GameCenter.loadAchievementDescriptions)
        g_GameCenter.loadAchievementDescriptions(callback);
}
void GameCenterPlatform_Internal_LoadAchievements(ScriptingObjectPtr callback)
{
    if (g_GameCenter.loadAchievements)
        g_GameCenter.loadAchievements(callback);
}
// The progress value is neither scaled nor clamped on the way: 50.0 from managed code arrives as
// 50.0.
void GameCenterPlatform_Internal_ReportProgress(ScriptingStringPtr identifier, double progress,
                                                ScriptingObjectPtr callback)
{
    if (g_GameCenter.reportProgress)
        g_GameCenter.reportProgress(identifier, progress, callback);
}
// The score stays 64 bits wide throughout, so a value above the 32-bit range, such as 5000000000,
// arrives whole. Narrowing it at any step would corrupt such scores.
void GameCenterPlatform_Internal_ReportScore(int64_t score, ScriptingStringPtr leaderboardID,
                                             ScriptingObjectPtr callback)
{
    if (g_GameCenter.reportScore)
        g_GameCenter.reportScore(score, leaderboardID, callback);
}
// This form takes just a leaderboard ID and a callback. A range, a user list and scopes go through
// GcLeaderboard_Internal_LoadScores, which uses a separate table entry.
void GameCenterPlatform_Internal_LoadScores(ScriptingStringPtr leaderboardID, ScriptingObjectPtr callback)
{
    if (g_GameCenter.loadScores)
        g_GameCenter.loadScores(leaderboardID, callback);
}
void GameCenterPlatform_Internal_ShowAchievementsUI()
{
    if (g_GameCenter.showAchievementsUI)
        g_GameCenter.showAchievementsUI();
}
void GameCenterPlatform_Internal_ShowLeaderboardUI()
{
    if (g_GameCenter.showLeaderboardUI)
        g_GameCenter.showLeaderboardUI();
}
// The time scope crosses as a plain integer without a range test, so the managed side and the
// installed function must agree on its numbering.
void GameCenterPlatform_Internal_ShowSpecificLeaderboardUI(ScriptingStringPtr leaderboardID, int32_t timeScope)
{
    if (g_GameCenter.showSpecificLeaderboardUI)
        g_GameCenter.showSpecificLeaderboardUI(leaderboardID, timeScope);
}
void GameCenterPlatform_Internal_ResetAllAchievements()
{
    if (g_GameCenter.resetAllAchievements)
        g_GameCenter.resetAllAchievements();
}
void GameCenterPlatform_Internal_ShowDefaultAchievementBanner(ScriptingBool value)
{
    if (g_GameCenter.showDefaultAchievementBanner)
        g_GameCenter.showDefaultAchievementBanner(value);
}
// Several neighbouring parameters share a type: from and count, then playerScope and timeScope.
// Swapping two of them still compiles, so their order has to be kept by hand in the managed
// declaration, here and in the table entry.
void GcLeaderboard_Internal_LoadScores(ScriptingObjectPtr self, ScriptingStringPtr leaderboardID, int32_t from,
                                       int32_t count, ScriptingArrayPtr userIds, int32_t playerScope, int32_t timeScope,
                                       ScriptingObjectPtr callback)
{
    if (g_GameCenter.leaderboardLoadScores)
        g_GameCenter.leaderboardLoadScores(self, leaderboardID, from, count, userIds, playerScope, timeScope, callback);
}
ScriptingBool GcLeaderboard_Loading(ScriptingObjectPtr self)
{
    // Here the macro's variadic part carries a real argument, so the call becomes
    // leaderboardLoading(self). The 0 fallback reports that no load is running.
    ZZ_GC_FORWARD(leaderboardLoading, 0, self);
}
// No state per leaderboard is held here, so there is nothing to release besides what the installed
// function does for this object.
void GcLeaderboard_Dispose(ScriptingObjectPtr self)
{
    if (g_GameCenter.leaderboardDispose)
        g_GameCenter.leaderboardDispose(self);
}
#undef ZZ_GC_FORWARD
} // namespace

// Call this before managed code needs real answers; earlier calls just take the null-entry paths
// above. The struct is copied, so the caller's own may go away afterwards, but the functions it
// points to must stay callable.
void InstallGameCenterBindingFunctions(const GameCenterBindingFunctions& functions)
{
    // The whole table is replaced, not merged. If a second table leaves loadScores null,
    // LoadScores does nothing from then on, even if the first table had set it.
    g_GameCenter = functions;
}

// Each row pairs a full managed method name with the function that serves it. The functions have
// internal linkage, so a new binding without a row cannot be reached from outside. The name is a
// string, so the compiler does not notice a misspelling, and every row but the last needs its
// trailing backslash.
#define ZZ_GAMECENTER_BINDINGS(ROW)                                                                                    \
    ROW("ZazavEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_Authenticate",                            \
        GameCenterPlatform_Internal_Authenticate)                                                                      \
    ROW("ZazavEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_Authenticated",                           \
        GameCenterPlatform_Internal_Authenticated)                                                                     \
    ROW("ZazavEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_UserName",                                \
        GameCenterPlatform_Internal_UserName)                                                                          \
    ROW("ZazavEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_UserID",                                  \
        GameCenterPlatform_Internal_UserID)                                                                            \
    ROW("ZazavEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_Underage",                                \
        GameCenterPlatform_Internal_Underage)                                                                          \
    ROW("ZazavEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_UserImage",                               \
        GameCenterPlatform_Internal_UserImage)                                                                         \
    ROW("ZazavEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_LoadFriends",                             \
        GameCenterPlatform_Internal_LoadFriends)                                                                       \
    ROW("ZazavEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_LoadUsers",                               \
        GameCenterPlatform_Internal_LoadUsers)                                                                         \
    ROW("ZazavEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_LoadAchievementDescriptions",             \
        GameCenterPlatform_Internal_LoadAchievementDescriptions)                                                       \
    ROW("ZazavEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_LoadAchievements",                        \
        GameCenterPlatform_Internal_LoadAchievements)                                                                  \
    ROW("ZazavEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ReportProgress",                          \
        GameCenterPlatform_Internal_ReportProgress)                                                                    \
    ROW("ZazavEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ReportScore",                             \
        GameCenterPlatform_Internal_ReportScore)                                                                       \
    ROW("ZazavEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_LoadScores",                              \
        GameCenterPlatform_Internal_LoadScores)                                                                        \
    ROW("ZazavEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ShowAchievementsUI",                      \
        GameCenterPlatform_Internal_ShowAchievementsUI)                                                                \
    ROW("ZazavEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ShowLeaderboardUI",                       \
        GameCenterPlatform_Internal_ShowLeaderboardUI)                                                                 \
    ROW("ZazavEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ShowSpecificLeaderboardUI",               \
        GameCenterPlatform_Internal_ShowSpecificLeaderboardUI)                                                         \
    ROW("ZazavEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ResetAllAchievements",                    \
        GameCenterPlatform_Internal_ResetAllAchievements)                                                              \
    ROW("ZazavEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ShowDefaultAchievementBanner",            \
        GameCenterPlatform_Internal_ShowDefaultAchievementBanner)                                                      \
    ROW("ZazavEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScores",                                   \
        GcLeaderboard_Internal_LoadScores)                                                                             \
    ROW("ZazavEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading", GcLeaderboard_Loading)                        \
    ROW("ZazavEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose", GcLeaderboard_Dispose)

// The row list is handed over as a macro name, so the table macro decides what each ROW turns
// into.
ZZ_DEFINE_BINDING_TABLE(GetGameCenterBindings, ZZ_GAMECENTER_BINDINGS)
