// Game Center: the social objects, their text forms, the record
// conversions, the platform's requests and its result entry points.
//
// Sections: texts / social objects / records / main-thread delivery /
// entry points / requests / registration.
#include "engine-api/GameCenter.h"

#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine-api/Debug.h"
#include "engine-api/Marshalling.h"
#include "engine-api/Texture.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::SocialPlatforms
{
namespace
{
// ---- texts ----

std::string Utf8(script::String* s)
{
    // Null becomes an empty string, so the ToString methods can join fields without checking each
    // one. NativeText further down keeps null apart from empty.
    if (s == nullptr)
        return "";
    char* c = script::StringToCString(s);
    std::string out(c ? c : "");
    // The converted buffer is owned by the caller; out already holds a copy.
    free(c);
    return out;
}
std::string Bool(bool b)
{
    return b ? "True" : "False";
}
std::string Date(script::DateTime d)
{
    return Utf8(d.ToString());
}
script::String* Text(const std::string& s)
{
    return script::StringNew(s.c_str());
}
constexpr const char* kSeparator = " - ";

void Log(const char* message)
{
    Debug::Log(script::StringNew(message));
}

Texture2D* NewPlaceholderImage()
{
    // The object is allocated without running a constructor, so Construct has to follow before the
    // 32 by 32 texture can be used.
    auto* texture = static_cast<Texture2D*>(script::ObjectNewOrRaise(script::ClassOf<Texture2D>()));
    texture->Construct(32, 32);
    return texture;
}

script::DateTime FromUnixSeconds(int32_t seconds)
{
    // Counts from midnight on 1 January 1970, so 86400 gives midnight on 2 January 1970 and a
    // negative value gives an earlier date. The Unspecified kind means the result carries no mark
    // of being UTC or local time.
    return script::DateTime::FromParts(1970, 1, 1, 0, 0, 0, 0, script::DateTimeKind::Unspecified)
        .AddSeconds(double(seconds));
}
} // namespace

// ---- social objects ----

UserProfile* UserProfile::New()
{
    auto* p = script::New<UserProfile>();
    p->Construct();
    return p;
}
// Fills the fields directly and doesn't run Construct, so no placeholder texture is created for a
// profile whose image is supplied.
UserProfile* UserProfile::New(script::String* name, script::String* id, bool isFriend, UserState state,
                              Texture2D* image)
{
    auto* p = script::New<UserProfile>();
    p->m_UserName = name;
    p->m_ID = id;
    p->m_IsFriend = isFriend;
    p->m_State = state;
    p->m_Image = image;
    return p;
}
void UserProfile::Construct()
{
    m_UserName = script::StringNew(kPlaceholderName);
    // GameCenterPlatform::get_localUser compares against this id to tell that a local user has not
    // been filled in yet.
    m_ID = script::StringNew(kDefaultUserId);
    m_IsFriend = false;
    m_State = UserState::Offline;
    m_Image = NewPlaceholderImage();
}
script::String* UserProfile::ToString()
{
    // Gives "id - name - False - Offline" for a profile that is offline and not a friend.
    return Text(Utf8(m_ID) + kSeparator + Utf8(m_UserName) + kSeparator + Bool(m_IsFriend) + kSeparator +
                Utf8(script::EnumName(m_State)));
}

LocalUser* LocalUser::New()
{
    auto* u = script::New<LocalUser>();
    u->Construct();
    return u;
}
void LocalUser::Construct()
{
    // The base part has to be set up here, since script::New alone doesn't give the profile its
    // placeholder name, default id or image. The default id is what lets get_localUser notice that
    // the user still needs real data.
    UserProfile::Construct();
    // An empty array instead of null, so script code can read the friends before any have been
    // loaded.
    m_Friends = script::ArrayOf<UserProfile*>::New(0);
    m_Authenticated = false;
    m_Underage = false;
}

Achievement* Achievement::New()
{
    // Goes through the two-argument form, so the result is neither completed nor hidden.
    return New(script::StringNew(kPlaceholderAchievementId), 0.0);
}
Achievement* Achievement::New(script::String* id, double percent, bool completed, bool hidden, script::DateTime date)
{
    auto* a = script::New<Achievement>();
    a->m_ID = id;
    a->m_PercentCompleted = percent;
    a->m_Completed = completed;
    a->m_Hidden = hidden;
    a->m_LastReportedDate = date;
    return a;
}
Achievement* Achievement::New(script::String* id, double percent)
{
    // Zero ticks is the earliest date a DateTime can hold; it fills the field until a real report
    // date is known.
    return New(id, percent, false, false, script::DateTime::FromTicks(0));
}
script::String* Achievement::ToString()
{
    // std::to_string writes a double with six decimals, so 50 percent appears as "50.000000".
    return Text(Utf8(m_ID) + kSeparator + std::to_string(m_PercentCompleted) + kSeparator + Bool(m_Completed) +
                kSeparator + Bool(m_Hidden) + kSeparator + Date(m_LastReportedDate));
}

AchievementDescription* AchievementDescription::New(script::String* id, script::String* title, Texture2D* image,
                                                    script::String* achieved, script::String* unachieved,
                                                    bool hidden, int32_t points)
{
    auto* d = script::New<AchievementDescription>();
    d->m_ID = id;
    d->m_Title = title;
    d->m_Image = image;
    d->m_AchievedDescription = achieved;
    d->m_UnachievedDescription = unachieved;
    d->m_Hidden = hidden;
    d->m_Points = points;
    return d;
}
script::String* AchievementDescription::ToString()
{
    return Text(Utf8(m_ID) + kSeparator + Utf8(m_Title) + kSeparator + Utf8(m_AchievedDescription) + kSeparator +
                Utf8(m_UnachievedDescription) + kSeparator + std::to_string(m_Points) + kSeparator + Bool(m_Hidden));
}

Score* Score::New(script::String* leaderboardId, int64_t value, script::String* userId, script::DateTime date,
                  script::String* formattedValue, int32_t rank)
{
    auto* s = script::New<Score>();
    s->m_LeaderboardID = leaderboardId;
    s->m_Value = value;
    s->m_UserID = userId;
    s->m_Date = date;
    s->m_FormattedValue = formattedValue;
    s->m_Rank = rank;
    return s;
}
Score* Score::New(script::String* leaderboardId, int64_t value)
{
    // Defaults for a score made locally: the default user id, the current time, no formatted text,
    // and -1 as the rank because none has been assigned.
    return New(leaderboardId, value, script::StringNew(kDefaultUserId), script::DateTime::get_Now(),
               script::StringNew(""), -1);
}
script::String* Score::ToString()
{
    return Text("Rank: '" + std::to_string(m_Rank) + "' Value: '" + std::to_string(m_Value) + "' Category: '" +
                Utf8(m_LeaderboardID) + "' PlayerID: '" + Utf8(m_UserID) + "' Date: '" + Date(m_Date) + "'");
}

Leaderboard* Leaderboard::New()
{
    auto* l = script::New<Leaderboard>();
    l->Construct();
    return l;
}
void Leaderboard::Construct()
{
    m_ID = script::StringNew(kPlaceholderLeaderboard);
    m_Title = script::StringNew(kPlaceholderLeaderboard);
    // Range holds a start and a count, not two ends: this asks for ten scores starting at rank 1.
    // ToString prints the same pair as "[1,10]".
    m_Range = Range{1, 10};
    m_UserScope = UserScope::Global;
    m_TimeScope = TimeScope::AllTime;
    m_Loading = false;
    m_LocalUserScore = Score::New(script::StringNew(kPlaceholderLeaderboard), 0);
    m_MaxRange = 0;
    // Both arrays start empty, not null. ToString reads their lengths, and LoadScores treats an
    // empty m_UserIDs as no user filter.
    m_Scores = script::ArrayOf<Score*>::New(0);
    m_UserIDs = script::ArrayOf<script::String*>::New(0);
}
script::String* Leaderboard::ToString()
{
    // Scores and UserFilter are printed as counts, not as contents; the scope names come from the
    // enum registration.
    return Text("ID: '" + Utf8(m_ID) + "' Title: '" + Utf8(m_Title) + "' Loading: '" + Bool(m_Loading) +
                "' Range: [" + std::to_string(m_Range.from) + "," + std::to_string(m_Range.count) +
                "] MaxRange: '" + std::to_string(m_MaxRange) + "' Scores: '" + std::to_string(m_Scores.Length()) +
                "' UserScope: '" + Utf8(script::EnumName(m_UserScope)) + "' TimeScope: '" +
                Utf8(script::EnumName(m_TimeScope)) + "' UserFilter: '" + std::to_string(m_UserIDs.Length()) + "'");
}
} // namespace ZazavEngine::SocialPlatforms

namespace ZazavEngine::SocialPlatforms::GameCenter
{
namespace
{
constexpr const char* kOutOfRange = "Array index out of range while storing a user profile";
constexpr const char* kInvalidImage = "Failed to set the user image: invalid image";
constexpr const char* kUserIndexOutOfBounds = "User index out of bounds";
constexpr const char* kDescriptionImageOutOfBounds = "Achievement description index out of bounds for its image";
constexpr const char* kNoAchievements = "No achievements returned";
constexpr const char* kNoDescriptions = "No achievement descriptions returned";

// Adapts a (bool) callback to the (bool, string) form of authentication.
class AuthenticateAdapter : public script::Object
{
public:
    script::Delegate* inner = nullptr;
    void Invoke(bool success, script::String*);
};

// The opaque callback of a leaderboard load: the caller's callback and the
// request to release once it has been answered.
class LeaderboardLoad : public script::Object
{
public:
    script::Delegate* inner = nullptr;
    // LeaderboardCallbackWrapper sets this to null when the answer arrives, so the request can't
    // be disposed twice through this object.
    GcLeaderboard* request = nullptr;
};

// Set during registration; AuthenticateBool needs it to build a delegate of the
// AuthenticateCallback type.
script::Class* g_AuthenticateCallbackClass = nullptr;
// Set by RegisterGameCenterClasses. Until then it holds an id that equals no running thread, so
// each entry point would queue its call.
std::thread::id g_MainThread;

// Invokes a script callback with any number of arguments. A null callback is ignored, which lets
// requests pass on an optional callback unchecked. An exception from the callback is raised again
// here, so code after a Call may not run.
template <class... A> void Call(script::Object* callback, A... values)
{
    if (callback == nullptr)
        return;
    // The extra null keeps the array from having zero length when there are no arguments. The loop
    // below overwrites the other slots with the form that the invoke expects.
    void* args[] = {const_cast<void*>(static_cast<const void*>(&values))..., nullptr};
    // References go by value, value types by address.
    int i = 0;
    ((args[i] = [&]() -> void* {
          if constexpr (std::is_pointer_v<A>)
              return static_cast<void*>(values);
          else
              return static_cast<void*>(&values);
      }(),
      ++i),
     ...);
    script::Object* exception = nullptr;
    script::DelegateInvoke(static_cast<script::Delegate*>(callback), args, &exception);
    if (exception != nullptr)
        script::Raise(exception);
}

void AuthenticateAdapter::Invoke(bool success, script::String*)
{
    // Reached when AuthenticateBool was given a null callback: the error appears when the answer
    // arrives, not when the request is made.
    if (inner == nullptr)
        script::RaiseNullReference(nullptr);
    Call(inner, success);
}

// Gives a typed array of length zero, so a refused load answers with something the callback can
// iterate instead of null.
template <class T> script::ArrayOf<T*> Empty()
{
    return script::ArrayOf<T*>::New(0);
}

// Array preparation: a new array unless the size already matches.
void Prepare(script::ArrayOf<UserProfile*>& array, int32_t size)
{
    if (!array || array.Length() != size)
        array = script::ArrayOf<UserProfile*>::New(size);
}

// ---- main-thread delivery ----

struct Pending
{
    // Name and argument count are all that identify the target. DeliverPendingResults looks the
    // method up among the registered ones, so renaming an entry point means changing its
    // registration and its QueuedForMainThread string together.
    const char* method;
    int argumentCount;
    script::GCHandle arguments; // object[] of boxed values and references
    // One flag per argument, in order: true means the array holds a boxed value that must be
    // unboxed before the call, false means it holds the reference itself.
    std::vector<bool> unbox;
};
// Guards g_Pending, which any thread may append to and the main thread empties.
std::mutex g_PendingMutex;
std::deque<Pending> g_Pending;
bool g_Delivering = false; // main thread only: a delivered call must not overtake the queue

// Turns one argument into an object that fits the argument array and records how to undo it.
// Pointers and script arrays are already references; other types, such as int32_t, bool or a Gc
// record, are boxed, which needs a registered class for the type.
template <class T> script::Object* BoxArgument(T& value, std::vector<bool>& unbox)
{
    if constexpr (std::is_pointer_v<T>)
    {
        unbox.push_back(false);
        return value;
    }
    else if constexpr (script::detail::IsArrayOf<T>::value)
    {
        unbox.push_back(false);
        return value.Get();
    }
    else
    {
        unbox.push_back(true);
        return script::Box(script::ClassOf<T>(), &value);
    }
}

// On the main thread: deliver what other threads queued, then run here.
// Elsewhere: queue this call for the main thread and tell the caller.
template <class... A> bool QueuedForMainThread(const char* method, A... values)
{
    if (std::this_thread::get_id() == g_MainThread)
    {
        // Older results go first so that order is kept. While a delivery is running this is
        // skipped: the call is then either the delivered one itself or one made from inside it,
        // and a nested delivery would run later results too early.
        if (!g_Delivering)
            GameCenterPlatform::DeliverPendingResults();
        return false;
    }
    Pending pending{method, int(sizeof...(A)), script::kNoGCHandle, {}};
    // Boxing is done before the lock is taken, so the mutex is held just for the append. The comma
    // fold runs left to right, which keeps the unbox flags in step with the array slots.
    auto arguments = script::ArrayOf<script::Object*>::New(int32_t(sizeof...(A)));
    int i = 0;
    ((script::ArraySetReference(arguments.Get(), i++, BoxArgument(values, pending.unbox))), ...);
    // The queue is native memory, so the handle is what keeps the argument array, and through it
    // the boxed values and references, alive until delivery.
    pending.arguments = script::GCHandleNew(arguments.Get(), false);
    std::lock_guard<std::mutex> lock(g_PendingMutex);
    g_Pending.push_back(std::move(pending));
    return true;
}
} // namespace

// ---- records ----

UserProfile* GcUserProfileData::ToUserProfile() const
{
    // Only the value 1 counts as a friend here, while the achievement records treat any nonzero
    // flag as true. The record carries no presence state, so Offline is used.
    return UserProfile::New(userName, userID, isFriend == 1, UserState::Offline, image);
}

void GcUserProfileData::AddToArray(script::ArrayOf<UserProfile*>* array, int32_t index) const
{
    // A bad index is logged and dropped instead of raised, so one wrong entry doesn't stop the
    // remaining profiles from being stored.
    if (index < 0 || index >= array->Length())
    {
        Log(kOutOfRange);
        return;
    }
    script::ArraySetReference(array->Get(), index, ToUserProfile());
}

AchievementDescription* GcAchievementDescriptionData::ToAchievementDescription() const
{
    return AchievementDescription::New(identifier, title, image, achievedDescription, unachievedDescription,
                                       hidden != 0, points);
}

Achievement* GcAchievementData::ToAchievement() const
{
    // The record's integer flags become bools and its date, in Unix seconds, becomes a DateTime.
    return Achievement::New(identifier, percentCompleted, completed != 0, hidden != 0,
                            FromUnixSeconds(lastReportedDate));
}

Score* GcScoreData::ToScore() const
{
    return Score::New(leaderboardId, Value(), playerId, FromUnixSeconds(date), formattedValue, rank);
}

// The image is a reference to a managed object, which has no native layout, so converting this
// record raises instead. The same holds for the description's image and for the leaderboard below;
// the achievement and score records hold just text and numbers and do have a native form.
void GcUserProfileData::RaiseNoNativeForm()
{
    engine_api::RaiseReferenceFieldMarshal("image", "GcUserProfileData");
}
void GcAchievementDescriptionData::RaiseNoNativeForm()
{
    engine_api::RaiseReferenceFieldMarshal("m_Image", "GcAchievementDescriptionData");
}
void GcLeaderboard::RaiseNoNativeForm()
{
    engine_api::RaiseReferenceFieldMarshal("m_GenericLeaderboard", "GcLeaderboard");
}

namespace
{
// Null stays null in both directions, so a missing text is not turned into an empty one by a round
// trip. The buffer returned here is allocated and has to be freed by the record's Cleanup.
char* NativeText(script::String* s)
{
    return s != nullptr ? script::StringToCString(s) : nullptr;
}
script::String* ManagedText(const char* s)
{
    return s != nullptr ? script::StringNew(s) : nullptr;
}
} // namespace

// Allocates the identifier text in the native struct; each ToNative needs a matching Cleanup or
// that text leaks.
void GcAchievementData::ToNative(GcAchievementDataNative& native) const
{
    native = {NativeText(identifier), percentCompleted, completed, hidden, lastReportedDate};
}
void GcAchievementData::FromNative(const GcAchievementDataNative& native)
{
    *this = {ManagedText(native.identifier), native.percentCompleted, native.completed, native.hidden,
             native.lastReportedDate};
}
void GcAchievementData::Cleanup(GcAchievementDataNative& native)
{
    // free accepts null, and clearing the pointer afterwards makes a second Cleanup of the same
    // struct harmless.
    free(native.identifier);
    native.identifier = nullptr;
}
// Three texts are allocated here, and Cleanup below releases the same three. A text field added to
// this record has to be added in ToNative, FromNative and Cleanup.
void GcScoreData::ToNative(GcScoreDataNative& native) const
{
    native = {NativeText(leaderboardId), valueLow, valueHigh, date, NativeText(formattedValue), NativeText(playerId),
              rank};
}
void GcScoreData::FromNative(const GcScoreDataNative& native)
{
    *this = {ManagedText(native.leaderboardId), native.valueLow,  native.valueHigh, native.date,
             ManagedText(native.formattedValue), ManagedText(native.playerId), native.rank};
}
void GcScoreData::Cleanup(GcScoreDataNative& native)
{
    free(native.leaderboardId);
    free(native.formattedValue);
    free(native.playerId);
    native.leaderboardId = native.formattedValue = native.playerId = nullptr;
}

// ---- leaderboard requests ----

GcLeaderboard::~GcLeaderboard()
{
    // Without a native leaderboard there is nothing to release. Otherwise Dispose runs inside a
    // catch-all, because an exception that leaves a destructor ends the program.
    if (m_InternalLeaderboard == nullptr)
        return;
    try
    {
        Dispose();
    }
    catch (...)
    {
    }
}

// Ties a native request to the script Leaderboard that will receive its results. The Set methods
// below write into that board and do nothing when it is null.
GcLeaderboard* GcLeaderboard::New(Leaderboard* board)
{
    auto* request = script::New<GcLeaderboard>();
    request->m_GenericLeaderboard = board;
    return request;
}

void GcLeaderboard::SetScores(script::ArrayOf<GcScoreData> scores)
{
    if (m_GenericLeaderboard == nullptr)
        return;
    // The new array is filled completely before it replaces m_Scores, so the board doesn't show a
    // half-converted list if a conversion raises.
    auto converted = script::ArrayOf<Score*>::New(scores.Length());
    for (int32_t i = 0; i < scores.Length(); ++i)
        script::ArraySetReference(converted.Get(), i, scores[i].ToScore());
    m_GenericLeaderboard->m_Scores = converted;
}
void GcLeaderboard::SetLocalScore(GcScoreData score)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->m_LocalUserScore = score.ToScore();
}
void GcLeaderboard::SetMaxRange(uint32_t maxRange)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->m_MaxRange = maxRange;
}
void GcLeaderboard::SetTitle(script::String* title)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->m_Title = title;
}

// ---- entry points ----

void GameCenterPlatform::DeliverPendingResults()
{
    // A callback run by the loop below can come back here, for example by reading localUser.
    // Returning at once leaves the outer loop to carry on in queue order.
    if (g_Delivering)
        return;
    // Resets the flag on every way out, including the raise at the end of the loop; if it stayed
    // set, no later delivery would run.
    struct Guard
    {
        Guard() { g_Delivering = true; }
        ~Guard() { g_Delivering = false; }
    } guard;
    script::Class* platform = script::ClassOf<GameCenterPlatform>();
    while (true)
    {
        Pending next;
        {
            // The lock covers only taking one entry off the queue. The call itself runs unlocked,
            // so other threads can add results while a script callback is busy.
            std::lock_guard<std::mutex> lock(g_PendingMutex);
            if (g_Pending.empty())
                return;
            next = std::move(g_Pending.front());
            g_Pending.pop_front();
        }
        // The target is fetched before the handle is freed, since the handle can't be used
        // afterwards.
        auto* arguments = static_cast<script::Array*>(script::GCHandleGetTarget(next.arguments));
        script::GCHandleFree(next.arguments);
        script::Method* method = script::ClassGetMethodFromName(platform, next.method, next.argumentCount);
        // An entry whose name and argument count match no registered method is dropped, and the
        // loop goes on with the next.
        if (method == nullptr || arguments == nullptr)
            continue;
        // The entry points that queue themselves take at most two arguments; a new one must stay
        // within kMaxInvokeArguments.
        void* args[script::kMaxInvokeArguments] = {};
        for (int i = 0; i < next.argumentCount; ++i)
        {
            script::Object* a = script::ArrayGetReference(arguments, i);
            // A value argument is passed as the address inside its box, a reference as the object
            // itself. This is the same convention that Call uses.
            args[i] = next.unbox[size_t(i)] ? script::Unbox(a) : static_cast<void*>(a);
        }
        script::Object* exception = nullptr;
        // The invoked wrapper calls QueuedForMainThread again, now on the main thread with
        // g_Delivering set, so it gets false and runs its body.
        script::MethodInvoke(method, nullptr, args, &exception);
        if (exception != nullptr)
            script::Raise(exception); // the rest stays queued for the next delivery
    }
}

void GameCenterPlatform::PopulateLocalUser()
{
    // The existing object is updated in place, so script code that already holds the local user
    // sees the new values. Friends are not touched here; TriggerFriendsCallbackWrapper sets them.
    if (s_LocalUser == nullptr)
        s_LocalUser = LocalUser::New();
    s_LocalUser->m_Authenticated = s_Internal_Authenticated() != 0;
    s_LocalUser->m_UserName = s_Internal_UserName();
    s_LocalUser->m_ID = s_Internal_UserID();
    s_LocalUser->m_Underage = s_Internal_Underage() != 0;
    s_LocalUser->m_Image = s_Internal_UserImage();
}

void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result, script::String* error)
{
    if (QueuedForMainThread("AuthenticateCallbackWrapper", result, error))
        return;
    // The user is refreshed before the callback runs, so the callback can already read the new
    // authentication state and name.
    PopulateLocalUser();
    if (script::Delegate* callback = s_AuthenticateCallback)
    {
        // Cleared before the call, not after it: a callback that calls Authenticate again stores a
        // new delegate here, and clearing afterwards would lose that one.
        s_AuthenticateCallback = nullptr; // answered once
        Call(callback, bool(result == 1), error);
    }
}

// First step of a friends answer: size the array, then fill the slots with SetFriends and
// SetFriendImage, then finish with TriggerFriendsCallbackWrapper. The users answer follows the
// same steps on s_Users.
void GameCenterPlatform::ClearFriends(int32_t size)
{
    if (QueuedForMainThread("ClearFriends", size))
        return;
    // When the size is unchanged the array is kept with its old entries, which the SetFriends
    // calls then replace.
    Prepare(s_Friends, size);
}
void GameCenterPlatform::ClearUsers(int32_t size)
{
    if (QueuedForMainThread("ClearUsers", size))
        return;
    Prepare(s_Users, size);
}
void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t index)
{
    if (QueuedForMainThread("SetFriends", data, index))
        return;
    data.AddToArray(&s_Friends, index);
}
// The record is taken by value, so a queued call has its own boxed copy and doesn't depend on the
// sender's memory.
void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t index)
{
    if (QueuedForMainThread("SetUser", data, index))
        return;
    data.AddToArray(&s_Users, index);
}
// Shared by friends and users. A bad index logs two messages and changes nothing.
void GameCenterPlatform::SafeSetUserImage(script::ArrayOf<UserProfile*>* array, Texture2D* texture, int32_t index)
{
    if (index < 0 || index >= array->Length())
    {
        Log(kInvalidImage);
        Log(kUserIndexOutOfBounds);
        return;
    }
    // A slot stays null until its profile has been stored, so an image that comes before its
    // profile is ignored.
    if (UserProfile* profile = (*array)[index])
        profile->m_Image = texture;
}
void GameCenterPlatform::SetFriendImage(Texture2D* texture, int32_t index)
{
    if (QueuedForMainThread("SetFriendImage", texture, index))
        return;
    SafeSetUserImage(&s_Friends, texture, index);
}
void GameCenterPlatform::SetUserImage(Texture2D* texture, int32_t index)
{
    if (QueuedForMainThread("SetUserImage", texture, index))
        return;
    SafeSetUserImage(&s_Users, texture, index);
}
void GameCenterPlatform::TriggerFriendsCallbackWrapper(script::Object* callback, int32_t result)
{
    if (QueuedForMainThread("TriggerFriendsCallbackWrapper", callback, result))
        return;
    // The friends are attached to the local user before the callback, so the callback can read
    // them there; it is itself given just the success flag.
    if (s_Friends && s_LocalUser != nullptr)
        s_LocalUser->m_Friends = s_Friends;
    Call(callback, bool(result == 1));
}
void GameCenterPlatform::TriggerUsersCallbackWrapper(script::Object* callback)
{
    if (QueuedForMainThread("TriggerUsersCallbackWrapper", callback))
        return;
    // Unlike the friends answer, this one hands the profile array itself to the callback.
    Call(callback, s_Users.Get());
}
void GameCenterPlatform::ClearAchievementDescriptions(int32_t size)
{
    if (QueuedForMainThread("ClearAchievementDescriptions", size))
        return;
    if (!s_AchievementDescriptions || s_AchievementDescriptions.Length() != size)
        s_AchievementDescriptions = script::ArrayOf<AchievementDescription*>::New(size);
}
void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t index)
{
    if (QueuedForMainThread("SetAchievementDescription", data, index))
        return;
    // A bad index raises here, while SetAchievementDescriptionImage logs and returns for the same
    // case. The array must have been sized by ClearAchievementDescriptions first.
    if (index < 0 || index >= s_AchievementDescriptions.Length())
        script::RaiseIndexOutOfRange();
    script::ArraySetReference(s_AchievementDescriptions.Get(), index, data.ToAchievementDescription());
}
void GameCenterPlatform::SetAchievementDescriptionImage(Texture2D* texture, int32_t index)
{
    if (QueuedForMainThread("SetAchievementDescriptionImage", texture, index))
        return;
    if (index < 0 || index >= s_AchievementDescriptions.Length())
    {
        Log(kDescriptionImageOutOfBounds);
        return;
    }
    if (AchievementDescription* d = s_AchievementDescriptions[index])
        d->m_Image = texture;
}
void GameCenterPlatform::TriggerAchievementDescriptionCallback(script::Object* callback)
{
    if (QueuedForMainThread("TriggerAchievementDescriptionCallback", callback))
        return;
    // If no array was ever prepared the callback is not called at all. An empty array is
    // different: it is logged and still delivered.
    if (callback == nullptr || !s_AchievementDescriptions)
        return;
    if (s_AchievementDescriptions.Length() == 0)
        Log(kNoDescriptions);
    Call(callback, s_AchievementDescriptions.Get());
}
void GameCenterPlatform::AchievementCallbackWrapper(script::Object* callback, script::ArrayOf<GcAchievementData> result)
{
    if (QueuedForMainThread("AchievementCallbackWrapper", callback, result))
        return;
    if (callback == nullptr)
        return;
    if (result.Length() == 0)
        Log(kNoAchievements);
    // The records become Achievement objects in the same order. An empty result still reaches the
    // callback as an empty array.
    auto converted = script::ArrayOf<Achievement*>::New(result.Length());
    for (int32_t i = 0; i < result.Length(); ++i)
        script::ArraySetReference(converted.Get(), i, result[i].ToAchievement());
    Call(callback, converted.Get());
}
void GameCenterPlatform::ProgressCallbackWrapper(script::Object* callback, bool success)
{
    if (QueuedForMainThread("ProgressCallbackWrapper", callback, success))
        return;
    Call(callback, success);
}
void GameCenterPlatform::ScoreCallbackWrapper(script::Object* callback, bool success)
{
    if (QueuedForMainThread("ScoreCallbackWrapper", callback, success))
        return;
    Call(callback, success);
}
void GameCenterPlatform::LeaderboardCallbackWrapper(script::Object* callback, bool success)
{
    if (QueuedForMainThread("LeaderboardCallbackWrapper", callback, success))
        return;
    // LoadScores passes a LeaderboardLoad as its callback so that the request comes back with the
    // answer. Any other object is taken to be a plain delegate and called directly below.
    if (callback != nullptr && script::ObjectGetClass(callback) == script::ClassOf<LeaderboardLoad>())
    {
        auto* load = static_cast<LeaderboardLoad*>(callback);
        // The request is answered: release it whatever the callback does.
        if (GcLeaderboard* request = load->request)
        {
            // Unlinked, removed from the list and disposed before the callback runs, because Call
            // may raise and nothing after it would then be reached. It also means that GetLoading
            // no longer finds this request from inside the callback.
            load->request = nullptr;
            if (s_Leaderboards != nullptr)
                for (int32_t i = 0; i < s_Leaderboards->get_Count(); ++i)
                    if (s_Leaderboards->get_Item(i) == request)
                    {
                        s_Leaderboards->RemoveAt(i);
                        // Stopping right after the removal matters, since the later items have
                        // moved down by one index.
                        break;
                    }
            request->Dispose();
        }
        Call(load->inner, success);
        return;
    }
    Call(callback, success);
}
void GameCenterPlatform::ScoreLoaderCallbackWrapper(script::Object* callback, script::ArrayOf<GcScoreData> result)
{
    if (QueuedForMainThread("ScoreLoaderCallbackWrapper", callback, result))
        return;
    if (callback == nullptr)
        return;
    // Answers LoadScoresById, which has no Leaderboard to fill, so the scores go straight to the
    // callback as a new array.
    auto converted = script::ArrayOf<Score*>::New(result.Length());
    for (int32_t i = 0; i < result.Length(); ++i)
        script::ArraySetReference(converted.Get(), i, result[i].ToScore());
    Call(callback, converted.Get());
}
void GameCenterPlatform::TriggerResetAchievementCallback(bool result)
{
    if (QueuedForMainThread("TriggerResetAchievementCallback", result))
        return;
    Call(s_ResetCallback, result); // stays stored
}

// ---- requests ----

LocalUser* GameCenterPlatform::get_localUser()
{
    // Delivers waiting results first, so a finished authentication is visible in the returned
    // user. Script callbacks can therefore run inside this getter; the g_Delivering test avoids
    // starting over from within one of them.
    if (std::this_thread::get_id() == g_MainThread && !g_Delivering)
        DeliverPendingResults();
    if (s_LocalUser == nullptr)
        s_LocalUser = LocalUser::New();
    // Covers a player who is authenticated without the wrapper having filled in the user. After
    // PopulateLocalUser the id normally differs from the default, so this refresh isn't repeated
    // on each read.
    if (s_Internal_Authenticated() != 0 && Utf8(s_LocalUser->m_ID) == kDefaultUserId)
        PopulateLocalUser();
    return s_LocalUser;
}

// Gate for most of the requests below. It goes through get_localUser, so pending results are
// delivered and the user is refreshed before the flag is read, and callbacks may run before the
// request is sent.
bool GameCenterPlatform::VerifyAuthentication()
{
    if (get_localUser()->m_Authenticated)
        return true;
    Log(kMustAuthenticate);
    return false;
}

void GameCenterPlatform::Authenticate(script::Delegate* callback)
{
    s_AuthenticateCallback = callback; // a pending caller is never answered
    s_Internal_Authenticate();
}

// The platform's answer has two arguments, so the one-argument callback is wrapped in an adapter
// object whose Invoke drops the error text. The lookup by name and count depends on "Invoke" being
// registered for the adapter with two parameters.
void GameCenterPlatform::AuthenticateBool(script::Delegate* callback)
{
    auto* adapter = script::New<AuthenticateAdapter>();
    adapter->inner = callback;
    script::Method* invoke = script::ClassGetMethodFromName(script::ClassOf<AuthenticateAdapter>(), "Invoke", 2);
    Authenticate(script::DelegateNew(g_AuthenticateCallbackClass, adapter, invoke));
}

// Without authentication the callback is answered at once, on the caller's stack, with failure.
// The loads that return a list follow the same pattern with an empty array, so a caller always
// gets an answer of the usual type.
void GameCenterPlatform::LoadFriends(script::Delegate* callback)
{
    if (VerifyAuthentication())
        s_Internal_LoadFriends(callback);
    else
        Call(callback, false);
}
void GameCenterPlatform::LoadUsers(script::ArrayOf<script::String*> ids, script::Delegate* callback)
{
    // The ids go to the engine unchanged; the answer comes back through ClearUsers, SetUser and
    // TriggerUsersCallbackWrapper.
    if (VerifyAuthentication())
        s_Internal_LoadUsers(ids.Get(), callback);
    else
        Call(callback, Empty<UserProfile>().Get());
}
void GameCenterPlatform::LoadAchievementDescriptions(script::Delegate* callback)
{
    if (VerifyAuthentication())
        s_Internal_LoadAchievementDescriptions(callback);
    else
        Call(callback, Empty<AchievementDescription>().Get());
}
void GameCenterPlatform::LoadAchievements(script::Delegate* callback)
{
    if (VerifyAuthentication())
        s_Internal_LoadAchievements(callback);
    else
        Call(callback, Empty<Achievement>().Get());
}
void GameCenterPlatform::ReportProgress(script::String* id, double progress, script::Delegate* callback)
{
    if (VerifyAuthentication())
        s_Internal_ReportProgress(id, progress, callback);
    else
        Call(callback, false);
}
// The answer arrives at ScoreCallbackWrapper with the same callback; there is no stored state to
// overwrite, so several reports can be in progress together.
void GameCenterPlatform::ReportScore(int64_t score, script::String* board, script::Delegate* callback)
{
    if (VerifyAuthentication())
        s_Internal_ReportScore(score, board, callback);
    else
        Call(callback, false);
}
void GameCenterPlatform::LoadScoresById(script::String* board, script::Delegate* callback)
{
    if (VerifyAuthentication())
        s_Internal_LoadScores(board, callback);
    else
        Call(callback, Empty<Score>().Get());
}

void GameCenterPlatform::LoadScores(script::Object* board, script::Delegate* callback)
{
    if (!VerifyAuthentication())
    {
        // Comes before the board is examined: without authentication even a null board gives a
        // false answer and no exception.
        Call(callback, false);
        return;
    }
    // A null board raises before a request exists, so none is left unanswered.
    if (board == nullptr)
        script::RaiseNullReference(nullptr);
    // Compares the exact class, so an object of a class derived from Leaderboard is refused as
    // well. The static cast below relies on this.
    if (script::ObjectGetClass(board) != script::ClassOf<Leaderboard>())
        script::RaiseInvalidCast(script::ObjectGetClass(board), script::ClassOf<Leaderboard>());
    auto* leaderboard = static_cast<Leaderboard*>(board);
    GcLeaderboard* request = GcLeaderboard::New(leaderboard);
    if (s_Leaderboards == nullptr)
        s_Leaderboards = script::List<GcLeaderboard*>::New();
    // Listed before the native load starts, so the request can already be found by GetLoading and
    // removed by LeaderboardCallbackWrapper when the answer comes.
    s_Leaderboards->Add(request);
    auto* load = script::New<LeaderboardLoad>();
    load->inner = callback;
    load->request = request;
    // An empty user list is sent as null, meaning no filter. The two scopes go as integers, so
    // their enum values must agree with what the engine expects.
    script::Array* filter = leaderboard->m_UserIDs.Length() > 0 ? leaderboard->m_UserIDs.Get() : nullptr;
    GcLeaderboard::s_Internal_LoadScores(request, leaderboard->m_ID, leaderboard->m_Range.from,
                                         leaderboard->m_Range.count, filter, int32_t(leaderboard->m_UserScope),
                                         int32_t(leaderboard->m_TimeScope), load);
}

// Searches the open requests for one that belongs to this board and reports that request's state.
// Requests leave the list when they are answered, so a board whose load has finished gives false.
bool GameCenterPlatform::GetLoading(script::Object* board)
{
    if (!VerifyAuthentication())
        return false;
    if (s_Leaderboards == nullptr)
        return false;
    for (int32_t i = 0; i < s_Leaderboards->get_Count(); ++i)
    {
        GcLeaderboard* request = s_Leaderboards->get_Item(i);
        // The check sits inside the loop, so an object of the wrong class raises only while at
        // least one request is open. A null board passes the check and is compared as null.
        if (board != nullptr && script::ObjectGetClass(board) != script::ClassOf<Leaderboard>())
            script::RaiseInvalidCast(script::ObjectGetClass(board), script::ClassOf<Leaderboard>());
        if (request->Contains(static_cast<Leaderboard*>(board)))
            return request->Loading();
    }
    return false;
}

void GameCenterPlatform::ShowAchievementsUI()
{
    if (VerifyAuthentication())
        s_Internal_ShowAchievementsUI();
}
void GameCenterPlatform::ShowLeaderboardUI()
{
    if (VerifyAuthentication())
        s_Internal_ShowLeaderboardUI();
}
void GameCenterPlatform::ResetAllAchievements(script::Delegate* callback)
{
    // The reset answer brings back just a bool, so the callback has to be kept here for
    // TriggerResetAchievementCallback. A second reset replaces it. Unlike the other requests, this
    // one doesn't check authentication first.
    s_ResetCallback = callback;
    s_Internal_ResetAllAchievements();
}
} // namespace ZazavEngine::SocialPlatforms::GameCenter

namespace ZazavEngine
{
using namespace SocialPlatforms;
using namespace SocialPlatforms::GameCenter;

GameCenterPlatform* Social::get_Active()
{
    // Created on first use and kept, so all callers share one platform object. Its registered
    // fields are static, so the object itself carries none of them.
    if (s_Active == nullptr)
        s_Active = script::New<GameCenterPlatform>();
    return s_Active;
}

// ---- registration ----

void RegisterGameCenterClasses(script::ImageBuilder& image)
{
    g_MainThread = std::this_thread::get_id(); // start-up runs on the main thread
    constexpr const char* kNs = "ZazavEngine.SocialPlatforms";
    constexpr const char* kGcNs = "ZazavEngine.SocialPlatforms.GameCenter";
    // Empty local types that give each script interface its own C++ type as a key; they have no
    // other use.
    struct ISocialPlatformTag {};
    struct IUserProfileTag {};
    struct ILocalUserTag {};
    struct IAchievementTag {};
    struct IAchievementDescriptionTag {};
    struct IScoreTag {};
    struct ILeaderboardTag {};
    script::Class* iPlatform = image.Interface<ISocialPlatformTag>(kNs, "ISocialPlatform").Get();
    script::Class* iProfile = image.Interface<IUserProfileTag>(kNs, "IUserProfile").Get();
    // ILocalUser builds on IUserProfile, matching LocalUser, whose class has UserProfile as its
    // parent.
    script::Class* iLocal = image.Interface<ILocalUserTag>(kNs, "ILocalUser").Implements(iProfile).Get();
    script::Class* iAchievement = image.Interface<IAchievementTag>(kNs, "IAchievement").Get();
    script::Class* iDescription = image.Interface<IAchievementDescriptionTag>(kNs, "IAchievementDescription").Get();
    script::Class* iScore = image.Interface<IScoreTag>(kNs, "IScore").Get();
    script::Class* iLeaderboard = image.Interface<ILeaderboardTag>(kNs, "ILeaderboard").Get();

    // These names are what script::EnumName returns in the ToString methods, and the values must
    // stay equal to those of the C++ enums.
    image.Enum<UserState>(kNs, "UserState")
        .Constant("Online", 0)
        .Constant("OnlineAndAway", 1)
        .Constant("OnlineAndBusy", 2)
        .Constant("Offline", 3)
        .Constant("Playing", 4);
    image.Enum<UserScope>(kNs, "UserScope").Constant("Global", 0).Constant("FriendsOnly", 1);
    image.Enum<TimeScope>(kNs, "TimeScope").Constant("Today", 0).Constant("Week", 1).Constant("AllTime", 2);
    image.ValueType<Range>(kNs, "Range")
        .Field("from", &Range::from)
        .Field("count", &Range::count)
        .Method(".ctor", &Range::Construct);
    image.Delegate<void(bool)>(kNs, "BoolCallback");
    // The class is kept because AuthenticateBool creates delegates of this type at run time.
    g_AuthenticateCallbackClass = image.Delegate<void(bool, script::String*)>(kNs, "AuthenticateCallback").Get();
    image.Delegate<void(script::Array*)>(kNs, "ResultsCallback");

    image.Class<UserProfile>(kNs, "UserProfile")
        .Implements(iProfile)
        .Field("m_UserName", &UserProfile::m_UserName, script::kFieldFamily)
        .Field("m_ID", &UserProfile::m_ID, script::kFieldFamily)
        .Field("m_IsFriend", &UserProfile::m_IsFriend, script::kFieldFamily)
        .Field("m_State", &UserProfile::m_State, script::kFieldFamily)
        .Field("m_Image", &UserProfile::m_Image, script::kFieldFamily)
        .Method(".ctor", &UserProfile::Construct);
    // UserProfile is registered just above, before it is named here as the parent.
    image.Class<LocalUser>(kNs, "LocalUser")
        .Parent<UserProfile>()
        .Implements(iLocal)
        .Field("m_Friends", &LocalUser::m_Friends, script::kFieldPrivate)
        .Field("m_Authenticated", &LocalUser::m_Authenticated, script::kFieldPrivate)
        .Field("m_Underage", &LocalUser::m_Underage, script::kFieldPrivate)
        .Method(".ctor", &LocalUser::Construct);
    image.Class<Achievement>(kNs, "Achievement")
        .Implements(iAchievement)
        .Field("m_Completed", &Achievement::m_Completed, script::kFieldPrivate)
        .Field("m_Hidden", &Achievement::m_Hidden, script::kFieldPrivate)
        .Field("m_LastReportedDate", &Achievement::m_LastReportedDate, script::kFieldPrivate)
        .Field("id", &Achievement::m_ID)
        .Field("percentCompleted", &Achievement::m_PercentCompleted);
    image.Class<AchievementDescription>(kNs, "AchievementDescription")
        .Implements(iDescription)
        .Field("m_Title", &AchievementDescription::m_Title, script::kFieldPrivate)
        .Field("m_Image", &AchievementDescription::m_Image, script::kFieldPrivate)
        .Field("m_AchievedDescription", &AchievementDescription::m_AchievedDescription, script::kFieldPrivate)
        .Field("m_UnachievedDescription", &AchievementDescription::m_UnachievedDescription, script::kFieldPrivate)
        .Field("m_Hidden", &AchievementDescription::m_Hidden, script::kFieldPrivate)
        .Field("m_Points", &AchievementDescription::m_Points, script::kFieldPrivate)
        .Field("id", &AchievementDescription::m_ID);
    image.Class<Score>(kNs, "Score")
        .Implements(iScore)
        .Field("m_Date", &Score::m_Date, script::kFieldPrivate)
        .Field("m_FormattedValue", &Score::m_FormattedValue, script::kFieldPrivate)
        .Field("m_UserID", &Score::m_UserID, script::kFieldPrivate)
        .Field("m_Rank", &Score::m_Rank, script::kFieldPrivate)
        .Field("leaderboardID", &Score::m_LeaderboardID)
        .Field("value", &Score::m_Value);
    image.Class<Leaderboard>(kNs, "Leaderboard")
        .Implements(iLeaderboard)
        .Field("m_Loading", &Leaderboard::m_Loading, script::kFieldPrivate)
        .Field("m_LocalUserScore", &Leaderboard::m_LocalUserScore, script::kFieldPrivate)
        .Field("m_MaxRange", &Leaderboard::m_MaxRange, script::kFieldPrivate)
        .Field("m_Scores", &Leaderboard::m_Scores, script::kFieldPrivate)
        .Field("m_Title", &Leaderboard::m_Title, script::kFieldPrivate)
        .Field("m_UserIDs", &Leaderboard::m_UserIDs, script::kFieldPrivate)
        .Field("id", &Leaderboard::m_ID)
        .Field("userScope", &Leaderboard::m_UserScope)
        .Field("range", &Leaderboard::m_Range)
        .Field("timeScope", &Leaderboard::m_TimeScope)
        .Method(".ctor", &Leaderboard::Construct);

    // SetFriends and SetUser box this record when they are called from another thread, so it needs
    // a registered value type; the same goes for the achievement description record.
    image.ValueType<GcUserProfileData>(kGcNs, "GcUserProfileData")
        .Field("userName", &GcUserProfileData::userName)
        .Field("userID", &GcUserProfileData::userID)
        .Field("isFriend", &GcUserProfileData::isFriend)
        .Field("image", &GcUserProfileData::image);
    image.ValueType<GcAchievementDescriptionData>(kGcNs, "GcAchievementDescriptionData")
        .Field("m_Identifier", &GcAchievementDescriptionData::identifier)
        .Field("m_Title", &GcAchievementDescriptionData::title)
        .Field("m_Image", &GcAchievementDescriptionData::image)
        .Field("m_AchievedDescription", &GcAchievementDescriptionData::achievedDescription)
        .Field("m_UnachievedDescription", &GcAchievementDescriptionData::unachievedDescription)
        .Field("m_Hidden", &GcAchievementDescriptionData::hidden)
        .Field("m_Points", &GcAchievementDescriptionData::points);
    image.ValueType<GcAchievementData>(kGcNs, "GcAchievementData")
        .Field("m_Identifier", &GcAchievementData::identifier)
        .Field("m_PercentCompleted", &GcAchievementData::percentCompleted)
        .Field("m_Completed", &GcAchievementData::completed)
        .Field("m_Hidden", &GcAchievementData::hidden)
        .Field("m_LastReportedDate", &GcAchievementData::lastReportedDate);
    image.ValueType<GcScoreData>(kGcNs, "GcScoreData")
        .Field("m_LeaderboardID", &GcScoreData::leaderboardId)
        .Field("m_ValueLow", &GcScoreData::valueLow)
        .Field("m_ValueHigh", &GcScoreData::valueHigh)
        .Field("m_Date", &GcScoreData::date)
        .Field("m_FormattedValue", &GcScoreData::formattedValue)
        .Field("m_PlayerID", &GcScoreData::playerId)
        .Field("m_Rank", &GcScoreData::rank);

    image.Class<GcLeaderboard>(kGcNs, "GcLeaderboard")
        .Field("m_InternalLeaderboard", &GcLeaderboard::m_InternalLeaderboard, script::kFieldPrivate)
        .Field("m_GenericLeaderboard", &GcLeaderboard::m_GenericLeaderboard, script::kFieldPrivate)
        .Method("Contains", &GcLeaderboard::Contains)
        .Method("SetScores", &GcLeaderboard::SetScores)
        .Method("SetLocalScore", &GcLeaderboard::SetLocalScore)
        .Method("SetMaxRange", &GcLeaderboard::SetMaxRange)
        .Method("SetTitle", &GcLeaderboard::SetTitle)
        .Method("Loading", &GcLeaderboard::Loading)
        .Method("Dispose", &GcLeaderboard::Dispose);
    // Registered so that AuthenticateBool can find Invoke by name and bind a delegate to it. The
    // script names differ from the C++ ones.
    image.Class<AuthenticateAdapter>(kGcNs, "GcAuthenticateAdapter")
        .Field("inner", &AuthenticateAdapter::inner, script::kFieldPrivate)
        .Method("Invoke", &AuthenticateAdapter::Invoke);
    image.Class<LeaderboardLoad>(kGcNs, "GcLeaderboardLoad")
        .Field("inner", &LeaderboardLoad::inner, script::kFieldPrivate)
        .Field("request", &LeaderboardLoad::request, script::kFieldPrivate);

    using P = GameCenterPlatform;
    // Built from field flags, unlike the method flags of the same name in GUIWindow.cpp. It is
    // used for the static fields of both GameCenterPlatform and Social.
    constexpr uint32_t kStatic = script::kFieldPrivate | script::kFieldStatic;
    // The result wrappers have to be registered here under the exact names they pass to
    // QueuedForMainThread, because DeliverPendingResults finds them by name. Authenticate,
    // LoadScores and ShowLeaderboardUI each appear twice, as script overloads backed by
    // differently named C++ functions.
    image.Class<P>(kGcNs, "GameCenterPlatform")
        .Implements(iPlatform)
        .Static("s_AuthenticateCallback", &P::s_AuthenticateCallback, kStatic)
        .Static("s_AchievementDescriptions", &P::s_AchievementDescriptions, kStatic)
        .Static("s_Friends", &P::s_Friends, kStatic)
        .Static("s_Users", &P::s_Users, kStatic)
        .Static("s_ResetCallback", &P::s_ResetCallback, kStatic)
        .Static("s_LocalUser", &P::s_LocalUser, kStatic)
        .Static("s_Leaderboards", &P::s_Leaderboards, kStatic)
        .Property("localUser", &P::get_localUser)
        .Method("Authenticate", &P::Authenticate)
        .Method("Authenticate", &P::AuthenticateBool)
        .Method("LoadFriends", &P::LoadFriends)
        .Method("LoadUsers", &P::LoadUsers)
        .Method("LoadAchievementDescriptions", &P::LoadAchievementDescriptions)
        .Method("LoadAchievements", &P::LoadAchievements)
        .Method("ReportProgress", &P::ReportProgress)
        .Method("ReportScore", &P::ReportScore)
        .Method("LoadScores", &P::LoadScoresById)
        .Method("LoadScores", &P::LoadScores)
        .Method("GetLoading", &P::GetLoading)
        .Method("ShowAchievementsUI", &P::ShowAchievementsUI)
        .Method("ShowLeaderboardUI", &P::ShowLeaderboardUI)
        .Method("CreateLeaderboard", &P::CreateLeaderboard)
        .Method("CreateAchievement", &P::CreateAchievement)
        .Method("ResetAllAchievements", &P::ResetAllAchievements)
        .Method("ShowDefaultAchievementCompletionBanner", &P::ShowDefaultAchievementCompletionBanner)
        .Method("ShowLeaderboardUI", &P::ShowLeaderboardUIFor)
        .Method("AuthenticateCallbackWrapper", &P::AuthenticateCallbackWrapper)
        .Method("ClearFriends", &P::ClearFriends)
        .Method("ClearUsers", &P::ClearUsers)
        .Method("SetFriends", &P::SetFriends)
        .Method("SetUser", &P::SetUser)
        .Method("SetFriendImage", &P::SetFriendImage)
        .Method("SetUserImage", &P::SetUserImage)
        .Method("SafeSetUserImage", &P::SafeSetUserImage, script::kMethodPrivate)
        .Method("TriggerFriendsCallbackWrapper", &P::TriggerFriendsCallbackWrapper)
        .Method("TriggerUsersCallbackWrapper", &P::TriggerUsersCallbackWrapper)
        .Method("ClearAchievementDescriptions", &P::ClearAchievementDescriptions)
        .Method("SetAchievementDescription", &P::SetAchievementDescription)
        .Method("SetAchievementDescriptionImage", &P::SetAchievementDescriptionImage)
        .Method("TriggerAchievementDescriptionCallback", &P::TriggerAchievementDescriptionCallback)
        .Method("AchievementCallbackWrapper", &P::AchievementCallbackWrapper)
        .Method("ProgressCallbackWrapper", &P::ProgressCallbackWrapper)
        .Method("ScoreCallbackWrapper", &P::ScoreCallbackWrapper)
        .Method("LeaderboardCallbackWrapper", &P::LeaderboardCallbackWrapper)
        .Method("ScoreLoaderCallbackWrapper", &P::ScoreLoaderCallbackWrapper)
        .Method("TriggerResetAchievementCallback", &P::TriggerResetAchievementCallback)
        .Method("PopulateLocalUser", &P::PopulateLocalUser)
        .Method("DeliverPendingResults", &P::DeliverPendingResults);

    image.Class<Social>("ZazavEngine", "Social")
        .Static("s_Active", &Social::s_Active, kStatic)
        .Property("Active", &Social::get_Active)
        .Property("localUser", &Social::get_localUser);
    // A second way to reach the same platform object as Social.Active.
    image.Class(kNs, "ActivePlatform").Method("get_Instance", &Social::get_Active);
}
} // namespace ZazavEngine
