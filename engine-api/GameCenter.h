/*
 * Declares both sides of the exchange between script code and Game Center. Requests leave through
 * the two tables of internal calls. Answers come back as flat Gc records, which are converted into
 * the profiles, achievements and scores that scripts hold. Friends, users and achievement
 * descriptions arrive piecemeal, by a Clear call, then Set calls by index, then a Trigger call,
 * while achievements and scores arrive as whole arrays. The working state is static, so it belongs
 * to the process and not to one GameCenterPlatform object.
 */
#pragma once

// The social platform on Game Center: ZazavEngine.Social, the profiles,
// achievements, scores and leaderboards of ZazavEngine.SocialPlatforms, and
// GameCenterPlatform, whose requests go to the iOS platform layer and whose
// results come back through the named static entry points below.
//
// Results are delivered on the main thread only: an entry point reached on
// another thread queues its call (arguments held by a GC handle) and the
// main thread runs it at its next contact with the platform
// (DeliverPendingResults, every operation and every entry point).

#include <cstdint>

#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptList.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
// Textures are handled only through pointers here, so the incomplete type is enough.
class Texture2D;
}

namespace ZazavEngine::SocialPlatforms
{
enum class UserState : int32_t { Online = 0, OnlineAndAway = 1, OnlineAndBusy = 2, Offline = 3, Playing = 4 };
enum class UserScope : int32_t { Global = 0, FriendsOnly = 1 };
// ShowLeaderboardUIFor passes these numbers to the platform layer as they are, so renumbering them
// changes which period is requested.
enum class TimeScope : int32_t { Today = 0, Week = 1, AllTime = 2 };

// A start and a length, not two end points: the {1, 10} that Leaderboard starts with spans 1 to
// 10, and {11, 10} would span 11 to 20.
struct Range
{
    int32_t from;
    int32_t count;
    // Range has no constructor and no default values, so a plain local Range holds indeterminate
    // numbers until this call or a braced initializer sets both. Neither number is checked.
    void Construct(int32_t f, int32_t c) { from = f, count = c; }
};

// Texts of the platform (shared where compared: the default id).
constexpr const char* kPlaceholderName = "Uninitialized";
constexpr const char* kDefaultUserId = "0";
constexpr const char* kPlaceholderAchievementId = "unknown";
constexpr const char* kPlaceholderLeaderboard = "unknown";
constexpr const char* kMustAuthenticate = "You need to authenticate the local user first";

class UserProfile : public script::Object
{
public:
    static UserProfile* New();  // placeholders, state 3, a new 32 x 32 image
    static UserProfile* New(script::String* name, script::String* id, bool isFriend, UserState state,
                            Texture2D* image);
    // Not virtual: LocalUser declares its own Construct, which hides this one, so the static type
    // of the pointer decides which of the two runs.
    void Construct();
    // LocalUser does not override this, so a local user is printed by the same code as any other
    // profile.
    script::String* ToString() override;

    script::String* m_UserName = nullptr;
    script::String* m_ID = nullptr;
    bool m_IsFriend = false;
    UserState m_State = UserState::Offline;
    // Can be null. The platform layer also has separate entry points for images, so a picture can
    // be set apart from the name and id.
    Texture2D* m_Image = nullptr;
};

class LocalUser : public UserProfile
{
public:
    static LocalUser* New();
    void Construct();

    // The local user's own list, a different variable from GameCenterPlatform::s_Friends, which
    // the friend entry points address by index.
    script::ArrayOf<UserProfile*> m_Friends;
    // Starts false, so an object that has not been filled in yet reads as not signed in.
    bool m_Authenticated = false;
    bool m_Underage = false;
};

class Achievement : public script::Object
{
public:
    static Achievement* New();  // the placeholder id, 0 percent
    static Achievement* New(script::String* id, double percent, bool completed, bool hidden, script::DateTime date);
    static Achievement* New(script::String* id, double percent);
    script::String* ToString() override;

    // Stored independently of the percentage: neither field is computed from the other here, so
    // 100 percent with this flag still false is a state the object can hold.
    bool m_Completed = false;
    bool m_Hidden = false;
    script::DateTime m_LastReportedDate{};
    script::String* m_ID = nullptr;
    double m_PercentCompleted = 0;
};

// Holds the texts, picture and points of an achievement but no progress; progress lives in
// Achievement, which carries an id of its own to match against m_ID.
class AchievementDescription : public script::Object
{
public:
    static AchievementDescription* New(script::String* id, script::String* title, Texture2D* image,
                                       script::String* achieved, script::String* unachieved, bool hidden,
                                       int32_t points);
    script::String* ToString() override;

    script::String* m_Title = nullptr;
    Texture2D* m_Image = nullptr;
    script::String* m_AchievedDescription = nullptr;
    script::String* m_UnachievedDescription = nullptr;
    bool m_Hidden = false;
    int32_t m_Points = 0;
    script::String* m_ID = nullptr;
};

class Score : public script::Object
{
public:
    static Score* New(script::String* leaderboardId, int64_t value, script::String* userId, script::DateTime date,
                      script::String* formattedValue, int32_t rank);
    static Score* New(script::String* leaderboardId, int64_t value); // default id, now, "", rank -1
    script::String* ToString() override;

    script::DateTime m_Date{};
    script::String* m_FormattedValue = nullptr;
    script::String* m_UserID = nullptr;
    // The two-argument New stores -1, so 0 from this initializer is not the mark of a score
    // created without a rank.
    int32_t m_Rank = 0;
    script::String* m_LeaderboardID = nullptr;
    int64_t m_Value = 0;
};

class Leaderboard : public script::Object
{
public:
    static Leaderboard* New();
    void Construct();
    script::String* ToString() override;

    bool m_Loading = false;
    // Kept apart from m_Scores, and null until a score is set, so readers have to allow for a
    // board without one.
    Score* m_LocalUserScore = nullptr;
    uint32_t m_MaxRange = 0;
    script::ArrayOf<Score*> m_Scores;
    script::String* m_Title = nullptr;
    script::ArrayOf<script::String*> m_UserIDs;
    script::String* m_ID = nullptr;
    UserScope m_UserScope = UserScope::Global;
    Range m_Range{1, 10};
    TimeScope m_TimeScope = TimeScope::AllTime;
};
} // namespace ZazavEngine::SocialPlatforms

namespace ZazavEngine::SocialPlatforms::GameCenter
{
// Native forms of the records that have one (strings as malloc'd UTF-8,
// freed by Cleanup). The records holding a texture, and GcLeaderboard,
// have none: their conversions raise MarshalDirectiveException.
struct GcAchievementDataNative
{
    char* identifier;
    double percentCompleted;
    // Flags are four-byte integers in the native form, while Achievement holds them as bool.
    int32_t completed;
    int32_t hidden;
    int32_t lastReportedDate;
};
struct GcScoreDataNative
{
    char* leaderboardId;
    // The 64-bit score travels as two halves. The low half is unsigned and the high half carries
    // the sign; GcScoreData::Value joins them.
    uint32_t valueLow;
    int32_t valueHigh;
    int32_t date;
    char* formattedValue;
    char* playerId;
    int32_t rank;
};

// Has no field for a UserState, so the state of the resulting profile cannot come from this
// record.
struct GcUserProfileData
{
    script::String* userName;
    script::String* userID;
    int32_t isFriend;
    Texture2D* image;
    UserProfile* ToUserProfile() const;
    // Stores the profile at index; out of range: logged, nothing stored.
    void AddToArray(script::ArrayOf<UserProfile*>* array, int32_t index) const;
    // Static and never returning, so a conversion stub can end with this call without a record at
    // hand or a result to give back.
    [[noreturn]] static void RaiseNoNativeForm();
};
struct GcAchievementDescriptionData
{
    script::String* identifier;
    script::String* title;
    Texture2D* image;
    script::String* achievedDescription;
    script::String* unachievedDescription;
    int32_t hidden;
    int32_t points;
    AchievementDescription* ToAchievementDescription() const;
    [[noreturn]] static void RaiseNoNativeForm();
};
struct GcAchievementData
{
    script::String* identifier;
    double percentCompleted;
    int32_t completed;
    int32_t hidden;
    int32_t lastReportedDate;
    Achievement* ToAchievement() const;
    // Puts freshly allocated strings into native, so each filled struct needs one Cleanup. Filling
    // the same struct twice without a Cleanup in between loses the first pointers and leaks their
    // memory.
    void ToNative(GcAchievementDataNative& native) const;
    void FromNative(const GcAchievementDataNative& native);
    static void Cleanup(GcAchievementDataNative& native);
};
struct GcScoreData
{
    script::String* leaderboardId;
    uint32_t valueLow;
    int32_t valueHigh;
    int32_t date;
    script::String* formattedValue;
    script::String* playerId;
    int32_t rank;
    // Widening to 64 bits must come before the shift, since shifting a 32-bit value by 32 is
    // undefined. The low half must stay unsigned, or its top bit would spread over the high half
    // in the OR. High 1 with low 5 gives 4294967301; high -1 with low 0xFFFFFFFE gives -2.
    int64_t Value() const { return int64_t((uint64_t(uint32_t(valueHigh)) << 32) | valueLow); }
    Score* ToScore() const;
    void ToNative(GcScoreDataNative& native) const;
    void FromNative(const GcScoreDataNative& native);
    static void Cleanup(GcScoreDataNative& native);
};

class GcLeaderboard;
// clang-format off
#define ZZ_GC_LEADERBOARD_INTERNAL_CALLS(ICALL)                                                                        \
    ICALL(s_Internal_LoadScores, "ZazavEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScores("          \
          "System.String,System.Int32,System.Int32,System.String[],System.Int32,System.Int32,System.Object)",          \
          void(GcLeaderboard*, script::String*, int32_t, int32_t, script::Array*, int32_t, int32_t, script::Object*))  \
    ICALL(s_Loading, "ZazavEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading()", int32_t(GcLeaderboard*))       \
    ICALL(s_Dispose, "ZazavEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose()", void(GcLeaderboard*))
// clang-format on

class GcLeaderboard : public script::Object
{
public:
    // Each table row gives a slot name, the script-side signature and the C++ function type, and
    // the last two must agree. Instance methods show no receiver in the text, but their C++ type
    // takes the GcLeaderboard pointer first. Script booleans cross as int32_t.
    ZZ_INTERNAL_CALLS(ZZ_GC_LEADERBOARD_INTERNAL_CALLS)
    ~GcLeaderboard() override;
    static GcLeaderboard* New(Leaderboard* board);

    // Compares object identity, not ids: two Leaderboard objects with the same m_ID are different
    // boards here. A null argument matches a wrapper whose board is null.
    bool Contains(Leaderboard* board) { return m_GenericLeaderboard == board; }
    void SetScores(script::ArrayOf<GcScoreData> scores);
    void SetLocalScore(GcScoreData score);
    void SetMaxRange(uint32_t maxRange);
    void SetTitle(script::String* title);
    // The slot returns an integer; comparing with 0 turns every nonzero value into true.
    bool Loading() { return s_Loading(this) != 0; }
    void Dispose() { s_Dispose(this); }
    [[noreturn]] static void RaiseNoNativeForm();

    // Opaque pointer for the platform side, null until set. It is not the script object, which is
    // m_GenericLeaderboard.
    void* m_InternalLeaderboard = nullptr;
    Leaderboard* m_GenericLeaderboard = nullptr;
};

class GameCenterPlatform;
// Adjacent string literals are joined at compile time, so the prefix plus "Internal_UserID()"
// forms one full method name. It has to end in the double colon.
#define ZZ_GC_PREFIX "ZazavEngine.SocialPlatforms.GameCenter.GameCenterPlatform::"
// clang-format off
#define ZZ_GAME_CENTER_INTERNAL_CALLS(ICALL)                                                                           \
    ICALL(s_Internal_Authenticate, ZZ_GC_PREFIX "Internal_Authenticate()", void())                                     \
    ICALL(s_Internal_Authenticated, ZZ_GC_PREFIX "Internal_Authenticated()", int32_t())                                \
    ICALL(s_Internal_UserName, ZZ_GC_PREFIX "Internal_UserName()", script::String*())                                  \
    ICALL(s_Internal_UserID, ZZ_GC_PREFIX "Internal_UserID()", script::String*())                                      \
    ICALL(s_Internal_Underage, ZZ_GC_PREFIX "Internal_Underage()", int32_t())                                          \
    ICALL(s_Internal_UserImage, ZZ_GC_PREFIX "Internal_UserImage()", Texture2D*())                                     \
    ICALL(s_Internal_LoadFriends, ZZ_GC_PREFIX "Internal_LoadFriends(System.Object)", void(script::Object*))           \
    ICALL(s_Internal_LoadUsers, ZZ_GC_PREFIX "Internal_LoadUsers(System.String[],System.Object)",                      \
          void(script::Array*, script::Object*))                                                                       \
    ICALL(s_Internal_LoadAchievementDescriptions, ZZ_GC_PREFIX "Internal_LoadAchievementDescriptions(System.Object)",  \
          void(script::Object*))                                                                                       \
    ICALL(s_Internal_LoadAchievements, ZZ_GC_PREFIX "Internal_LoadAchievements(System.Object)", void(script::Object*)) \
    ICALL(s_Internal_ReportProgress, ZZ_GC_PREFIX "Internal_ReportProgress(System.String,System.Double,System.Object)",\
          void(script::String*, double, script::Object*))                                                              \
    ICALL(s_Internal_ReportScore, ZZ_GC_PREFIX "Internal_ReportScore(System.Int64,System.String,System.Object)",       \
          void(int64_t, script::String*, script::Object*))                                                             \
    ICALL(s_Internal_LoadScores, ZZ_GC_PREFIX "Internal_LoadScores(System.String,System.Object)",                      \
          void(script::String*, script::Object*))                                                                      \
    ICALL(s_Internal_ShowAchievementsUI, ZZ_GC_PREFIX "Internal_ShowAchievementsUI()", void())                         \
    ICALL(s_Internal_ShowLeaderboardUI, ZZ_GC_PREFIX "Internal_ShowLeaderboardUI()", void())                           \
    ICALL(s_Internal_ShowSpecificLeaderboardUI, ZZ_GC_PREFIX "Internal_ShowSpecificLeaderboardUI(System.String,System.Int32)", \
          void(script::String*, int32_t))                                                                              \
    ICALL(s_Internal_ResetAllAchievements, ZZ_GC_PREFIX "Internal_ResetAllAchievements()", void())                     \
    ICALL(s_Internal_ShowDefaultAchievementBanner, ZZ_GC_PREFIX "Internal_ShowDefaultAchievementBanner(System.Boolean)", \
          void(int32_t))
// clang-format on

class GameCenterPlatform : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_GAME_CENTER_INTERNAL_CALLS)

    // ISocialPlatform.
    LocalUser* get_localUser();
    // The delegate type is not expressed in C++, so the compiler cannot catch a callback of the
    // wrong shape. The (bool) form therefore has its own method name.
    void Authenticate(script::Delegate* callback);        // (bool, string)
    void AuthenticateBool(script::Delegate* callback);    // (bool)
    void LoadFriends(script::Delegate* callback);          // (bool)
    // The callback goes out with the request as a plain object and returns through
    // TriggerUsersCallbackWrapper, which carries no success flag, unlike the one for friends.
    void LoadUsers(script::ArrayOf<script::String*> ids, script::Delegate* callback); // (profiles)
    void LoadAchievementDescriptions(script::Delegate* callback);
    void LoadAchievements(script::Delegate* callback);
    void ReportProgress(script::String* id, double progress, script::Delegate* callback);
    // The score goes out as one 64-bit value; only scores coming back are split into halves.
    void ReportScore(int64_t score, script::String* board, script::Delegate* callback);
    void LoadScoresById(script::String* board, script::Delegate* callback);
    // A load by id gets its scores as an array in ScoreLoaderCallbackWrapper. A load on a board
    // object ends in LeaderboardCallbackWrapper, which reports success only, the scores being
    // handed to GcLeaderboard::SetScores.
    void LoadScores(script::Object* board, script::Delegate* callback);
    bool GetLoading(script::Object* board);
    void ShowAchievementsUI();
    void ShowLeaderboardUI();
    Leaderboard* CreateLeaderboard() { return Leaderboard::New(); }
    Achievement* CreateAchievement() { return Achievement::New(); }
    // The internal call takes no arguments, so the callback cannot travel with the request;
    // s_ResetCallback is the place for it until TriggerResetAchievementCallback.
    static void ResetAllAchievements(script::Delegate* callback);
    static void ShowDefaultAchievementCompletionBanner(bool value) { s_Internal_ShowDefaultAchievementBanner(value); }
    static void ShowLeaderboardUIFor(script::String* id, TimeScope scope)
    {
        // A scoped enum does not convert by itself, hence the cast; AllTime is sent as 2.
        s_Internal_ShowSpecificLeaderboardUI(id, int32_t(scope));
    }

    // Entry points the platform layer calls by name.
    static void AuthenticateCallbackWrapper(int32_t result, script::String* error);
    // Opens a friends delivery and has to come before the SetFriends calls, with the full count.
    // With a size of 3 the usable indexes are 0 to 2, and AddToArray drops a record at index 3.
    static void ClearFriends(int32_t size);
    static void ClearUsers(int32_t size);
    static void SetFriends(GcUserProfileData data, int32_t index);
    static void SetUser(GcUserProfileData data, int32_t index);
    static void SetFriendImage(Texture2D* texture, int32_t index);
    static void SetUserImage(Texture2D* texture, int32_t index);
    static void TriggerFriendsCallbackWrapper(script::Object* callback, int32_t result);
    static void TriggerUsersCallbackWrapper(script::Object* callback);
    // Descriptions follow the same order as friends and users: size first, then records and images
    // by index, then the trigger.
    static void ClearAchievementDescriptions(int32_t size);
    static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t index);
    static void SetAchievementDescriptionImage(Texture2D* texture, int32_t index);
    static void TriggerAchievementDescriptionCallback(script::Object* callback);
    static void AchievementCallbackWrapper(script::Object* callback, script::ArrayOf<GcAchievementData> result);
    static void ProgressCallbackWrapper(script::Object* callback, bool success);
    static void ScoreCallbackWrapper(script::Object* callback, bool success);
    static void LeaderboardCallbackWrapper(script::Object* callback, bool success);
    static void ScoreLoaderCallbackWrapper(script::Object* callback, script::ArrayOf<GcScoreData> result);
    static void TriggerResetAchievementCallback(bool result);
    static void PopulateLocalUser();
    // Takes the array as a parameter, so one routine can serve both s_Friends and s_Users.
    static void SafeSetUserImage(script::ArrayOf<UserProfile*>* array, Texture2D* texture, int32_t index);
    // Runs the results queued by other threads; main thread only.
    static void DeliverPendingResults();

    // Authentication requests carry no callback argument, so the delegate waits here. There is one
    // slot, so it can hold only one waiting delegate at a time.
    static inline script::Delegate* s_AuthenticateCallback = nullptr;
    static inline script::ArrayOf<AchievementDescription*> s_AchievementDescriptions;
    static inline script::ArrayOf<UserProfile*> s_Friends;
    static inline script::ArrayOf<UserProfile*> s_Users;
    static inline script::Delegate* s_ResetCallback = nullptr;
    static inline LocalUser* s_LocalUser = nullptr;
    // Starts as a null pointer, not an empty list, so it has to be created before anything is
    // added or searched.
    static inline script::List<GcLeaderboard*>* s_Leaderboards = nullptr;

private:
    // Needs an instance, so the static operations, such as ResetAllAchievements, cannot call it on
    // their own.
    bool VerifyAuthentication();
};
} // namespace ZazavEngine::SocialPlatforms::GameCenter

namespace ZazavEngine
{
class Social : public script::Object
{
public:
    static SocialPlatforms::GameCenter::GameCenterPlatform* get_Active();
    // Goes through get_Active instead of reading s_Active, because that pointer starts out null.
    static SocialPlatforms::LocalUser* get_localUser() { return get_Active()->get_localUser(); }
    static inline SocialPlatforms::GameCenter::GameCenterPlatform* s_Active = nullptr;
};
void RegisterGameCenterClasses(script::ImageBuilder& image);
} // namespace ZazavEngine
