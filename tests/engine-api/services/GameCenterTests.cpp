// Game Center: the local user and authentication, requests before
// authentication, record conversions, friends, achievement descriptions,
// leaderboard requests (released once answered) and results that arrive on
// another thread (delivered on the main thread).

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine-api/GameCenter.h"
#include "engine-api/Texture.h"
#include "tests/engine-api/EngineApiFixture.h"

namespace
{
using engine_api_test::ClassNameOf;
using engine_api_test::Raised;
using engine_api_test::Utf8;
using namespace ZazavEngine::SocialPlatforms;
using namespace ZazavEngine::SocialPlatforms::GameCenter;
using P = GameCenterPlatform;

// Width and height of each texture created through the fake, in call order. SetUp empties the
// list, so a test can compare it whole and catch an extra texture.
std::vector<std::pair<int32_t, int32_t>> g_Textures;
// Keeps the size alone and leaves the texture object untouched, so nothing in these tests may rely
// on pixel data behind it.
void FakeTextureCreate(ZazavEngine::Texture2D*, int32_t w, int32_t h, int32_t, int32_t, int32_t, intptr_t)
{
    g_Textures.emplace_back(w, h);
}
int g_AuthenticateCalls = 0;
void FakeAuthenticate()
{
    ++g_AuthenticateCalls;
}
// What the platform answers when asked whether the player is signed in. SignIn raises it and SetUp
// lowers it again.
bool g_Authenticated = false;
int32_t FakeAuthenticated()
{
    return g_Authenticated ? 1 : 0;
}
script::String* FakeUserName()
{
    return script::StringNew("Player One");
}
script::String* FakeUserID()
{
    return script::StringNew("G:42");
}
int32_t FakeUnderage()
{
    return 1;
}
// Answers null on purpose: the placeholder user holds a texture, so a null image after sign-in
// shows that the platform's value replaced it.
ZazavEngine::Texture2D* FakeUserImage()
{
    return nullptr;
}
// Counts friend requests alone. Its address also serves as the non-null handle that
// FakeBoardLoadScores stores in a board; the value behind that handle is never read through it.
int g_PlatformRequests = 0;
void FakeLoadFriends(script::Object*)
{
    ++g_PlatformRequests;
}
// One score request as the platform saw it. The id is copied out as UTF-8, while filter, callback
// and self stay raw pointers, so a test can compare them by identity and pass callback and self
// back when it plays the platform's answer.
struct LoadScoresCall
{
    std::string id;
    int32_t from, count;
    script::Array* filter;
    int32_t userScope, timeScope;
    script::Object* callback;
    GcLeaderboard* self;
};
std::vector<LoadScoresCall> g_LoadScores;
// Records the request without answering it. The handle set here makes FakeBoardLoading report 1
// until FakeBoardDispose clears it, so a request stays pending until the test calls the
// leaderboard callback wrapper itself.
void FakeBoardLoadScores(GcLeaderboard* self, script::String* id, int32_t from, int32_t count, script::Array* filter,
                         int32_t userScope, int32_t timeScope, script::Object* callback)
{
    self->m_InternalLeaderboard = &g_PlatformRequests;
    g_LoadScores.push_back({Utf8(id), from, count, filter, userScope, timeScope, callback, self});
}
int g_Disposed = 0;
// Clears the handle as well as counting, because FakeBoardLoading derives its answer from that
// handle; a released board therefore reads as no longer loading.
void FakeBoardDispose(GcLeaderboard* self)
{
    ++g_Disposed;
    self->m_InternalLeaderboard = nullptr;
}
int32_t FakeBoardLoading(GcLeaderboard* self)
{
    return self->m_InternalLeaderboard != nullptr ? 1 : 0;
}

// What the callbacks received.
std::vector<std::string> g_Answers;
// Filled by OnBool alone, so a thread check is meaningful just for tests that answer through
// BoolCallback.
std::vector<std::thread::id> g_AnswerThreads;
// Joins both arguments into one text, for example "failed:GameCenter is not supported". A missing
// error shows up as "ok:<null>", which keeps it apart from an empty one.
void OnAuthenticated(bool ok, script::String* error)
{
    g_Answers.push_back(std::string(ok ? "ok" : "failed") + ":" + Utf8(error));
}
void OnBool(bool ok)
{
    g_Answers.push_back(ok ? "true" : "false");
    g_AnswerThreads.push_back(std::this_thread::get_id());
}
// Tells a null array ("results:null") from an empty one ("results:0"), since callers may treat the
// two differently.
void OnResults(script::Array* results)
{
    g_Answers.push_back("results:" + (results ? std::to_string(results->Length()) : std::string("null")));
}

class GameCenterTest : public engine_api_test::EngineApiTest
{
protected:
    // Points the engine calls used here at the fakes by their full names. The recording globals
    // outlive a single test, so each one is reset here; a new global needs its own line, or counts
    // leak into the next test.
    void SetUp() override
    {
        EngineApiTest::SetUp();
        const std::string gc = "ZazavEngine.SocialPlatforms.GameCenter.GameCenterPlatform::";
        script::AddInternalCall("ZazavEngine.Texture2D::Internal_Create", &FakeTextureCreate);
        script::AddInternalCall((gc + "Internal_Authenticate").c_str(), &FakeAuthenticate);
        script::AddInternalCall((gc + "Internal_Authenticated").c_str(), &FakeAuthenticated);
        script::AddInternalCall((gc + "Internal_UserName").c_str(), &FakeUserName);
        script::AddInternalCall((gc + "Internal_UserID").c_str(), &FakeUserID);
        script::AddInternalCall((gc + "Internal_Underage").c_str(), &FakeUnderage);
        script::AddInternalCall((gc + "Internal_UserImage").c_str(), &FakeUserImage);
        script::AddInternalCall((gc + "Internal_LoadFriends").c_str(), &FakeLoadFriends);
        const std::string board = "ZazavEngine.SocialPlatforms.GameCenter.GcLeaderboard::";
        script::AddInternalCall((board + "Internal_LoadScores").c_str(), &FakeBoardLoadScores);
        script::AddInternalCall((board + "Dispose").c_str(), &FakeBoardDispose);
        script::AddInternalCall((board + "Loading").c_str(), &FakeBoardLoading);
        g_Textures.clear();
        g_AuthenticateCalls = 0;
        g_Authenticated = false;
        g_PlatformRequests = 0;
        g_LoadScores.clear();
        g_Disposed = 0;
        g_Answers.clear();
        g_AnswerThreads.clear();
    }
    // Wraps a native function in a delegate of the named SocialPlatforms class. The cast to a
    // plain pointer drops the signature, so the function must match what that delegate class
    // passes; the compiler cannot check it.
    script::Delegate* Callback(const char* name, const void* fn)
    {
        return script::DelegateFromFunctionPointer(EngineClass("ZazavEngine.SocialPlatforms", name), fn);
    }
    script::Delegate* BoolCallback() { return Callback("BoolCallback", reinterpret_cast<const void*>(&OnBool)); }
    script::Delegate* ResultsCallback()
    {
        return Callback("ResultsCallback", reinterpret_cast<const void*>(&OnResults));
    }
    // Raises the flag before reporting success, so that a query made while the answer is handled
    // already sees a signed-in player. In the other order the local user could be filled in as not
    // authenticated.
    void SignIn()
    {
        g_Authenticated = true;
        P::AuthenticateCallbackWrapper(1, nullptr);
    }
};

TEST_F(GameCenterTest, TheLocalUserStartsAsPlaceholderAndTakesThePlatformValues)
{
    P* platform = ZazavEngine::Social::get_Active();
    EXPECT_EQ(ZazavEngine::Social::get_Active(), platform);
    LocalUser* user = platform->get_localUser();
    EXPECT_EQ(Utf8(user->m_UserName), kPlaceholderName);
    EXPECT_EQ(Utf8(user->m_ID), kDefaultUserId);
    EXPECT_FALSE(user->m_Authenticated);
    EXPECT_NE(user->m_Image, nullptr);
    // A single 32 by 32 texture, although the platform and its user were fetched through several
    // calls: the placeholder image is made once.
    EXPECT_EQ(g_Textures, (std::vector<std::pair<int32_t, int32_t>>{{32, 32}}));
    EXPECT_EQ(user->m_Friends.Length(), 0);

    platform->Authenticate(Callback("AuthenticateCallback", reinterpret_cast<const void*>(&OnAuthenticated)));
    // The request goes out at once, but nobody is answered until SignIn plays the platform's
    // reply.
    EXPECT_EQ(g_AuthenticateCalls, 1);
    SignIn();
    EXPECT_EQ(g_Answers, std::vector<std::string>{"ok:<null>"});
    EXPECT_EQ(ZazavEngine::Social::get_localUser(), user); // the same object, filled in
    EXPECT_TRUE(user->m_Authenticated);
    EXPECT_EQ(Utf8(user->m_UserName), "Player One");
    EXPECT_EQ(Utf8(user->m_ID), "G:42");
    EXPECT_TRUE(user->m_Underage);
    EXPECT_EQ(user->m_Image, nullptr);
    // Answered once: a later answer reaches nobody.
    P::AuthenticateCallbackWrapper(1, nullptr);
    EXPECT_EQ(g_Answers.size(), 1u);
}

TEST_F(GameCenterTest, OnlyTheLastAuthenticationIsAnsweredWithTheFailureText)
{
    P* platform = ZazavEngine::Social::get_Active();
    platform->AuthenticateBool(BoolCallback());
    // This second request takes the place of the callback registered just above, so OnBool must
    // not add "false" when the failure arrives.
    platform->Authenticate(Callback("AuthenticateCallback", reinterpret_cast<const void*>(&OnAuthenticated)));
    P::AuthenticateCallbackWrapper(0, script::StringNew("GameCenter is not supported"));
    EXPECT_EQ(g_Answers, std::vector<std::string>{"failed:GameCenter is not supported"});
    // The boolean form gets the success alone; without a callback it raises.
    platform->AuthenticateBool(BoolCallback());
    P::AuthenticateCallbackWrapper(1, nullptr);
    EXPECT_EQ(g_Answers.back(), "true");
    // A null callback is accepted when the request is made; the exception comes later, when the
    // answer is delivered.
    platform->AuthenticateBool(nullptr);
    EXPECT_EQ(ClassNameOf(Raised([] { P::AuthenticateCallbackWrapper(1, nullptr); })),
              "System.NullReferenceException");
}

// Each request made before sign-in logs a notice and answers its own callback with an empty or
// negative result instead of calling the platform.
TEST_F(GameCenterTest, RequestsBeforeAuthenticationAnswerAtOnce)
{
    P* platform = ZazavEngine::Social::get_Active();
    platform->LoadFriends(BoolCallback());
    platform->ReportScore(5, script::StringNew("board"), BoolCallback());
    platform->ReportProgress(script::StringNew("a"), 50.0, BoolCallback());
    platform->LoadAchievements(ResultsCallback());
    platform->LoadScoresById(script::StringNew("board"), ResultsCallback());
    platform->LoadScores(Leaderboard::New(), BoolCallback());
    EXPECT_FALSE(platform->GetLoading(Leaderboard::New()));
    platform->ShowAchievementsUI();
    platform->LoadFriends(nullptr); // no callback: nothing to answer
    // Six answers in call order: the list requests yield an empty array rather than null, and the
    // others yield false. GetLoading, ShowAchievementsUI and the request with a null callback add
    // nothing.
    EXPECT_EQ(g_Answers, (std::vector<std::string>{"false", "false", "false", "results:0", "results:0", "false"}));
    EXPECT_EQ(g_PlatformRequests, 0);
    size_t notices = 0;
    for (const auto& entry : engine_api_test::g_EngineLog)
        notices += entry.text == kMustAuthenticate;
    // One notice for each of the nine calls above, including the three that have no callback to
    // answer.
    EXPECT_EQ(notices, 9u);
    SignIn();
    platform->LoadFriends(BoolCallback());
    // The same request now passes the check and reaches the platform, so the zero above was not
    // caused by a fake that is never called.
    EXPECT_EQ(g_PlatformRequests, 1);
}

TEST_F(GameCenterTest, RecordsConvertHalvesDatesAndFlags)
{
    // Pairs of low half, high half and expected value. The low half must be taken as unsigned:
    // {0xFFFFFFFF, 0} gives 4294967295, not -1. The high half carries the sign: {0xFFFFFFFF, -1}
    // is -4294967296 + 4294967295 = -1.
    const std::pair<std::pair<uint32_t, int32_t>, int64_t> values[] = {
        {{0xFFFFFFFFu, 0}, 4294967295}, {{0, 1}, 4294967296}, {{0xFFFFFFFFu, -1}, -1}, {{5, 0}, 5}};
    for (const auto& [halves, expected] : values)
    {
        GcScoreData record{script::StringNew("b"), halves.first, halves.second, 0, script::StringNew("5 pts"),
                           script::StringNew("p"), 3};
        Score* score = record.ToScore();
        EXPECT_EQ(score->m_Value, expected);
        // The record's date is 0 seconds, which lands exactly on the Unix epoch.
        EXPECT_EQ(score->m_Date.get_Ticks(), script::DateTime::kUnixEpochTicks);
        EXPECT_EQ(score->m_Date.get_Kind(), script::DateTimeKind::Unspecified);
        EXPECT_EQ(Utf8(score->m_UserID), "p");
    }
    // The completed flag is 2 here, and that counts as completed; compare the friend flag below,
    // where 2 does not count.
    GcAchievementData achievement{script::StringNew("a"), 12.5, 2, 0, 60};
    Achievement* a = achievement.ToAchievement();
    EXPECT_TRUE(a->m_Completed);
    EXPECT_FALSE(a->m_Hidden);
    // Dates arrive in seconds and a tick is 100 nanoseconds, so 60 seconds become 600,000,000
    // ticks after the epoch.
    EXPECT_EQ(a->m_LastReportedDate.get_Ticks(), script::DateTime::kUnixEpochTicks + 60 * 10000000LL);
    GcUserProfileData friendRecord{script::StringNew("n"), script::StringNew("i"), 2, nullptr};
    UserProfile* profile = friendRecord.ToUserProfile();
    EXPECT_FALSE(profile->m_IsFriend); // only 1 means friend
    EXPECT_EQ(profile->m_State, UserState::Offline);
}

TEST_F(GameCenterTest, FriendsAreStoredEvenWhenTheAnswerIsNotSuccess)
{
    SignIn();
    // Prepares two slots, of which just the first gets filled. Indices 5 and 7 lie outside them
    // and must not raise.
    P::ClearFriends(2);
    P::SetFriends(GcUserProfileData{script::StringNew("a"), script::StringNew("1"), 1, nullptr}, 0);
    P::SetFriends(GcUserProfileData{script::StringNew("x"), script::StringNew("9"), 1, nullptr}, 5); // logged
    P::SetFriendImage(nullptr, 7);                                                                // logged
    // Status 2 is answered as false, yet the prepared list is still handed to the local user,
    // including its empty second slot.
    P::TriggerFriendsCallbackWrapper(BoolCallback(), 2);
    EXPECT_EQ(g_Answers, std::vector<std::string>{"false"});
    LocalUser* user = ZazavEngine::Social::get_localUser();
    ASSERT_EQ(user->m_Friends.Length(), 2);
    EXPECT_EQ(Utf8(user->m_Friends[0]->m_UserName), "a");
    EXPECT_EQ(user->m_Friends[1], nullptr);
    // Preparing the same size keeps the old entries, another size does not.
    P::ClearFriends(2);
    EXPECT_NE(P::s_Friends[0], nullptr);
    P::ClearFriends(3);
    // A new size brings a fresh array, so the entry stored at index 0 is gone.
    EXPECT_EQ(P::s_Friends[0], nullptr);
}

TEST_F(GameCenterTest, AchievementDescriptionsKeepTheirCacheOnlyAtTheSameSize)
{
    GcAchievementDescriptionData d{script::StringNew("id"), script::StringNew("t"), nullptr, script::StringNew("a"),
                                   script::StringNew("u"), 1, 10};
    P::ClearAchievementDescriptions(1);
    P::SetAchievementDescription(d, 0);
    AchievementDescription* first = P::s_AchievementDescriptions[0];
    P::ClearAchievementDescriptions(1);
    // Compares pointers, so the very object stored before the second clearing must still be there.
    EXPECT_EQ(P::s_AchievementDescriptions[0], first);
    // Index 1 is one past the end of a one-element list. The description setter raises here,
    // whereas the image setter below logs a bad index and goes on.
    EXPECT_EQ(ClassNameOf(Raised([&] { P::SetAchievementDescription(d, 1); })), "System.IndexOutOfRangeException");
    P::SetAchievementDescriptionImage(nullptr, 4); // logged and ignored
    P::TriggerAchievementDescriptionCallback(ResultsCallback());
    // Shrinking to zero leaves an empty array, so the callback receives "results:0" and not null.
    P::ClearAchievementDescriptions(0);
    P::TriggerAchievementDescriptionCallback(ResultsCallback());
    EXPECT_EQ(g_Answers, (std::vector<std::string>{"results:1", "results:0"}));
}

TEST_F(GameCenterTest, ALeaderboardRequestIsReleasedOnceItsCallbackRan)
{
    SignIn();
    P* platform = ZazavEngine::Social::get_Active();
    Leaderboard* board = Leaderboard::New();
    board->m_ID = script::StringNew("high");
    // A start and a count, not a start and an end: the platform receives 5 and 20 unchanged.
    board->m_Range = Range{5, 20};
    platform->LoadScores(board, BoolCallback());
    ASSERT_EQ(g_LoadScores.size(), 1u);
    // A reference into g_LoadScores, which may move its elements when another request is recorded.
    // Its last use comes before the second LoadScores below; keep that order.
    const LoadScoresCall& call = g_LoadScores[0];
    EXPECT_EQ(call.id, "high");
    EXPECT_EQ(call.from, 5);
    EXPECT_EQ(call.count, 20);
    EXPECT_EQ(call.filter, nullptr); // an empty filter passes null
    // The test sets neither scope, so 0 and 2 are the values that a new Leaderboard starts with.
    EXPECT_EQ(call.userScope, 0);
    EXPECT_EQ(call.timeScope, 2);
    EXPECT_TRUE(platform->GetLoading(board));
    // A board that was never requested matches no pending request, even while another one is
    // loading.
    EXPECT_FALSE(platform->GetLoading(Leaderboard::New()));

    GcScoreData scores[] = {{script::StringNew("high"), 7, 0, 0, script::StringNew("7"), script::StringNew("p"), 1}};
    auto array = script::ArrayOf<GcScoreData>::New(1);
    array[0] = scores[0];
    // Scores and title go to the platform-side object first; the wrapper then runs the callback
    // and releases that object, so they cannot be delivered afterwards.
    call.self->SetScores(array);
    call.self->SetTitle(script::StringNew("High scores"));
    P::LeaderboardCallbackWrapper(call.callback, true);
    EXPECT_EQ(g_Answers, std::vector<std::string>{"true"});
    EXPECT_EQ(board->m_Scores.Length(), 1);
    EXPECT_EQ(Utf8(board->m_Title), "High scores");
    EXPECT_EQ(g_Disposed, 1);
    // The list of pending requests is empty again, which is why GetLoading below turns false for
    // the same board.
    EXPECT_EQ(P::s_Leaderboards->get_Count(), 0);
    EXPECT_FALSE(platform->GetLoading(board));

    board->m_UserIDs = script::ArrayOf<script::String*>::New(1);
    script::ArraySetReference(board->m_UserIDs.Get(), 0, script::StringNew("p"));
    platform->LoadScores(board, nullptr);
    // A filter with entries is passed on as the same array, not as a copy.
    EXPECT_EQ(g_LoadScores.back().filter, board->m_UserIDs.Get());
    EXPECT_EQ(ClassNameOf(Raised([&] { platform->LoadScores(Score::New(script::StringNew("x"), 1), nullptr); })),
              "System.InvalidCastException");
    EXPECT_EQ(ClassNameOf(Raised([&] { platform->LoadScores(nullptr, nullptr); })), "System.NullReferenceException");
    // One entry remains: the filtered request was never answered, and the two calls that raised
    // left nothing behind.
    EXPECT_EQ(P::s_Leaderboards->get_Count(), 1);
}

TEST_F(GameCenterTest, ResultsFromAnotherThreadAreDeliveredOnTheMainThread)
{
    script::Delegate* callback = BoolCallback();
    // Holds the delegate as a root, so it stays alive through the thread's run and the forced
    // collection below.
    script::Rooted<script::Delegate> keep(callback);
    std::thread platformThread([&] {
        // A foreign thread has to be attached to the domain before it touches the runtime, and it
        // detaches before it ends.
        script::Thread* attached = script::ThreadAttach(script::DomainGet());
        P::ProgressCallbackWrapper(callback, true);
        P::ScoreCallbackWrapper(callback, false);
        script::ThreadDetach(attached);
    });
    platformThread.join();
    // The thread has been joined by now, so an empty list proves that both results were queued and
    // not run there.
    EXPECT_TRUE(g_Answers.empty());
    script::Collect(); // the queued arguments survive a collection
    P::DeliverPendingResults();
    // Delivery keeps the order of arrival: progress first, then score.
    EXPECT_EQ(g_Answers, (std::vector<std::string>{"true", "false"}));
    for (const std::thread::id& id : g_AnswerThreads)
        EXPECT_EQ(id, std::this_thread::get_id());
}
} // namespace

namespace
{
TEST_F(GameCenterTest, OnlyRecordsWithoutTexturesHaveANativeForm)
{
    // The halves 0xFFFFFFFF and 1 make 4294967296 + 4294967295 = 8589934591, so a swapped or
    // truncated half shows in the comparison below. The player id is null to check that null
    // survives both directions.
    GcScoreData score{script::StringNew("b"), 0xFFFFFFFFu, 1, 9, script::StringNew("x"), nullptr, 4};
    GcScoreDataNative native{};
    score.ToNative(native);
    EXPECT_STREQ(native.leaderboardId, "b");
    EXPECT_EQ(native.playerId, nullptr);
    GcScoreData back{};
    // Reads the native form before Cleanup releases it; the checks after Cleanup use the managed
    // copy and leave the native strings alone.
    back.FromNative(native);
    GcScoreData::Cleanup(native);
    EXPECT_EQ(back.Value(), score.Value());
    EXPECT_EQ(Utf8(back.formattedValue), "x");
    EXPECT_EQ(back.playerId, nullptr);

    // Each record refuses conversion because of a field that refers to an object. The message
    // names the field and its type, so renaming either one changes the text expected here.
    const std::pair<void (*)(), const char*> refused[] = {
        {&GcUserProfileData::RaiseNoNativeForm,
         "Cannot marshal field 'image' of type 'GcUserProfileData': Reference type field marshaling is not supported."},
        {&GcAchievementDescriptionData::RaiseNoNativeForm,
         "Cannot marshal field 'm_Image' of type 'GcAchievementDescriptionData': Reference type field marshaling is "
         "not supported."},
        {&GcLeaderboard::RaiseNoNativeForm,
         "Cannot marshal field 'm_GenericLeaderboard' of type 'GcLeaderboard': Reference type field marshaling is not "
         "supported."},
    };
    for (const auto& [raise, message] : refused)
    {
        script::Object* e = Raised(raise);
        EXPECT_EQ(ClassNameOf(e), "System.Runtime.InteropServices.MarshalDirectiveException");
        EXPECT_EQ(engine_api_test::MessageOf(e), message);
    }
}
} // namespace
