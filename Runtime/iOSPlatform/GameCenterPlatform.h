#pragma once

// The Game Center glue of the script class "ZazavEngine.SocialPlatforms.
// GameCenter.GameCenterPlatform": loading the game-service kit, the platform
// state, callback delivery, images from player photos, authentication and
// players (this file's .cpp); achievements (GameCenterAchievements.cpp);
// leaderboards and scores (GameCenterLeaderboards.cpp).
//
// Results reach scripts as calls of static methods of GameCenterPlatform by
// name: direct (inside the kit's completion) or queued (one entry delivered
// per player-loop frame). Completions may run on any thread: a completion
// off the main thread runs attached to the script runtime; when no slot is
// free (four foreign threads at most), its work is queued for the main
// thread instead of calling scripts unattached.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class NSError;
class NSString;
class Texture2D;
class UIImage;
class UIViewController;

// The script value types the glue fills (fields in the script's order).
struct GcUserProfileData
{
    ScriptingStringPtr userName;
    ScriptingStringPtr userID;
    int32_t isFriend;
    ScriptingObjectPtr image;
};

struct GcAchievementDescriptionData
{
    ScriptingStringPtr identifier;
    ScriptingStringPtr title;
    ScriptingObjectPtr image; // "m_Image": always null here
    ScriptingStringPtr achievedDescription;
    ScriptingStringPtr unachievedDescription;
    int32_t hidden;
    int32_t points;
};

struct GcAchievementData
{
    ScriptingStringPtr identifier;
    double percentComplete;
    int32_t completed;
    int32_t hidden;
    int32_t lastReportedDate;
};

struct GcScoreData
{
    ScriptingStringPtr leaderboardID;
    int32_t valueLow;
    int32_t valueHigh;
    int32_t date;
    ScriptingStringPtr formattedValue;
    ScriptingStringPtr playerID;
    int32_t rank;
};

extern const char kGameCenterNamespace[]; // "ZazavEngine.SocialPlatforms.GameCenter"

// ---- the kit ----

enum GameKitClassSlot
{
    kGKLeaderboardViewController,
    kGKScore,
    kGKAchievement,
    kGKAchievementDescription,
    kGKLeaderboard,
    kGKPlayer,
    kGKAchievementViewController,
    kGKGameCenterViewController,
    kGKLocalPlayer,
    kGameKitClassCount
};
// Loads the kit once per process (LoadGameKit) and answers the slot.
bool GameKitClassPresent(GameKitClassSlot slot);
// Whether the class "GKLocalPlayer" was found; creates the platform state.
bool GameCenterSupported();

// ---- callback delivery ----

// Up to twelve arguments of a script callback.
class GameCenterArgs
{
public:
    enum Kind
    {
        kInt,
        kString,
        kObject,   // direct calls only
        kStruct,   // direct calls only: the caller's value, by address
        kCallback, // the queued entry's callback object (from its handle)
    };
    GameCenterArgs& Int(int32_t value);
    GameCenterArgs& String(const char* utf8); // null passes a null string
    GameCenterArgs& Object(ScriptingObjectPtr object);
    GameCenterArgs& Struct(void* value);
    GameCenterArgs& Callback();

    struct Item
    {
        Kind kind;
        int32_t integer = 0;
        bool isNull = false;
        std::string text;
        void* pointer = nullptr;
    };
    std::vector<Item> items;
};

// Calls the static method of GameCenterPlatform at once; `callback` is the
// object kCallback arguments stand for. A script exception is logged.
void GameCenterInvoke(const char* method, const GameCenterArgs& args, ScriptingObjectPtr callback = nullptr);
// Appends an entry; `callbackHandle` (a strong handle, or none) is released
// after delivery. Any thread.
void GameCenterQueueCallback(const char* method, ScriptingGCHandle callbackHandle, GameCenterArgs args);
// Delivers at most one entry (the player loop's late hook). Main thread.
void GameCenterDrainCallbacks();
size_t GameCenterQueuedCallbackCount();
// Runs a completion's work: at once on the main thread or on a thread that
// can attach; otherwise queued for the main thread.
void GameCenterRunCompletion(std::function<void()> work);
// Installs and removes the drain in the player loop.
void InstallGameCenterCallbackHook();
void RemoveGameCenterCallbackHook();

// ---- images ----

// A Texture2D outside any file: allocated under the label, given a run-time
// instance id, reset, then woken with the after-load mode.
Texture2D* CreateTexture2DFromCode(int afterLoadMode, MemLabelIdentifier label);
// A new 76 x 76 ARGB32 texture, as its script wrapper.
ScriptingObjectPtr GameCenterPlaceholderImage();
ScriptingObjectPtr GameCenterTextureFromPhoto(const std::shared_ptr<UIImage>& photo);
ScriptingObjectPtr GameCenterImageFromPhoto(const std::shared_ptr<UIImage>& photo,
                                            const std::shared_ptr<NSError>& error);

// ---- the shell's side ----

// The application's root view controller, which presents the kit's views.
typedef std::shared_ptr<UIViewController> (*GameCenterRootControllerFunction)();
void SetGameCenterRootControllerFunction(GameCenterRootControllerFunction function);
std::shared_ptr<UIViewController> GameCenterRootViewController();
// Tells scripts the application lost (false) or regained (true) focus.
void GameCenterBroadcastFocus(bool focused);

// The system log's text of an error: its description, "(null)" without one.
std::string GameCenterErrorText(const std::shared_ptr<NSError>& error);
// A class of the Game Center namespace in the engine's assembly, or null.
ScriptingClassPtr GameCenterScriptClass(const char* name);
// A script string from platform text; null for none.
ScriptingStringPtr GameCenterScriptString(const char* utf8OrNull);
ScriptingStringPtr GameCenterScriptText(const std::shared_ptr<NSString>& text);

// ---- internal calls ----

// Installs the functions below behind the Game Center bindings.
void RegisterGameCenterInternalCalls();
// Forgets the kit, the state, the queue, the caches and the views (tests).
void ResetGameCenterState();

// Players and authentication.
void GameCenter_Internal_Authenticate();
ScriptingBool GameCenter_Internal_Authenticated();
ScriptingStringPtr GameCenter_Internal_UserName();
ScriptingStringPtr GameCenter_Internal_UserID();
ScriptingBool GameCenter_Internal_Underage();
ScriptingObjectPtr GameCenter_Internal_UserImage();
void GameCenter_Internal_LoadFriends(ScriptingObjectPtr callback);
void GameCenter_Internal_LoadUsers(ScriptingArrayPtr userIds, ScriptingObjectPtr callback);
// Achievements.
void GameCenter_Internal_LoadAchievementDescriptions(ScriptingObjectPtr callback);
void GameCenter_Internal_LoadAchievements(ScriptingObjectPtr callback);
void GameCenter_Internal_ReportProgress(ScriptingStringPtr identifier, double progress, ScriptingObjectPtr callback);
void GameCenter_Internal_ResetAllAchievements();
void GameCenter_Internal_ShowDefaultAchievementBanner(ScriptingBool value);
void GameCenter_Internal_ShowAchievementsUI();
// Leaderboards and scores.
void GameCenter_Internal_ReportScore(int64_t score, ScriptingStringPtr leaderboardID, ScriptingObjectPtr callback);
void GameCenter_Internal_LoadScores(ScriptingStringPtr leaderboardID, ScriptingObjectPtr callback);
void GameCenter_Internal_ShowLeaderboardUI();
void GameCenter_Internal_ShowSpecificLeaderboardUI(ScriptingStringPtr leaderboardID, int32_t timeScope);
void GcLeaderboard_Internal_LoadScores(ScriptingObjectPtr self, ScriptingStringPtr leaderboardID, int32_t from,
                                       int32_t count, ScriptingArrayPtr userIds, int32_t playerScope,
                                       int32_t timeScope, ScriptingObjectPtr callback);
ScriptingBool GcLeaderboard_Loading(ScriptingObjectPtr self);
void GcLeaderboard_Dispose(ScriptingObjectPtr self);

// Module parts' resets, run by ResetGameCenterState.
void ResetGameCenterAchievements();
void ResetGameCenterLeaderboards();
// Whether the achievement cache exists, and an entry's percentage (-1 when
// absent), for tests.
bool GameCenterAchievementCacheExists();
double GameCenterCachedPercent(const char* identifier);
