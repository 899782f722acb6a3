// The Game Center glue against the scripted game-service kit, with the
// engine API's GameCenterPlatform and GcLeaderboard receiving the results:
// answers without the kit, authentication, friends and users with their
// photos, callback delivery across frames and threads, achievements with
// their cache, descriptions, leaderboards and scores, the kit's views, and
// the managed requests reaching the glue through the bindings.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageDecoders.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/iOSPlatform/GameCenterPlatform.h"
#include "Runtime/iOSPlatform/PlatformEvents.h"
#include "engine-api/GameCenter.h"
#include "engine-api/Texture.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/GameKit.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/support/iosscripting/IosScriptingWorld.h"

namespace
{
// What ObserveGcNotice recorded, in order. The observer is a plain function pointer and cannot
// reach the fixture, so the list is global and SetUp clears it for each test.
std::vector<std::pair<std::string, bool>> g_GcNotices;
void ObserveGcNotice(const char* message, bool value)
{
    g_GcNotices.emplace_back(message, value);
}

// The controller on which the glue presents the kit's views. GcRoot hands it out through a
// function pointer, and the fixture makes a new one for each test, so presentation counts start
// afresh.
std::shared_ptr<UIViewController> g_GcRoot;
std::shared_ptr<UIViewController> GcRoot()
{
    return g_GcRoot;
}

// A photo of w x h points whose PNG is w x h pixels.
std::shared_ptr<UIImage> GcPhoto(int w, int h)
{
    // Each byte has the same value, since the tests compare sizes and not pixels. Four bytes per
    // pixel also give the row stride of w * 4 below.
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4, 0x7F);
    ImageReference image(w, h, w * 4, 4 /* RGBA32 */, pixels.data());
    dynamic_array<uint8_t> png(kMemTempAlloc);
    // A failed encoding marks the running test as failed but still returns an image, since an
    // ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(EncodeImageToPng(image, png));
    return std::make_shared<UIImage>(CGSize{double(w), double(h)}, std::vector<uint8_t>(png.begin(), png.end()));
}

// A null photo also sets a photo error, so the photo load for this player fails. The friend tests
// use that to get the placeholder image.
std::shared_ptr<GKPlayer> GcPlayer(const char* alias, const char* id, std::shared_ptr<UIImage> photo)
{
    auto p = std::make_shared<GKPlayer>(alias, id);
    p->photo = std::move(photo);
    if (p->photo == nullptr)
        p->photoError = NSError::errorWithDescription("no photo");
    return p;
}

// The report date and the hidden flag are left at their defaults; a test that checks them sets its
// own.
std::shared_ptr<GKAchievement> GcAchievementOf(const char* id, double percent)
{
    auto a = GKAchievement::initWithIdentifier(id);
    a->percentComplete = percent;
    return a;
}

// The date is derived from the rank, so each rank has its own: rank 1 gives 1001 seconds after
// 1970. The player text serves as both alias and id, and the id is what the managed score shows as
// its user.
std::shared_ptr<GKScore> GcScoreOf(const char* board, int64_t value, int64_t rank, const char* player)
{
    auto s = GKScore::initWithLeaderboardIdentifier(board);
    s->value = value;
    s->rank = rank;
    s->formattedValue = std::make_shared<NSString>(std::to_string(value) + " pts");
    s->date = NSDate::dateWithTimeIntervalSince1970(1000.0 + double(rank));
    s->SetPlayer(std::make_shared<GKPlayer>(player, player));
    return s;
}

ScriptingStringPtr GcText(const char* text)
{
    return ScriptingStringNew(text);
}

namespace Social = ZazavEngine::SocialPlatforms;
using Platform = ZazavEngine::SocialPlatforms::GameCenter::GameCenterPlatform;
using ManagedLeaderboard = ZazavEngine::SocialPlatforms::GameCenter::GcLeaderboard;

// Tells a null string from an empty one, since the glue hands over null for some missing texts and
// "" for others.
std::string Utf8(script::String* s)
{
    if (s == nullptr)
        return "<null>";
    const CoreString t = ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(s));
    return std::string(t.c_str(), t.size());
}

// The texture size of a managed texture, "none" without one.
std::string SizeOf(ZazavEngine::Texture2D* image)
{
    Texture2D* t = IosScriptingWorld::TextureOf(reinterpret_cast<ScriptingObjectPtr>(image));
    return t != nullptr ? std::to_string(t->GetDataWidth()) + "x" + std::to_string(t->GetDataHeight()) : "none";
}

// "name id friend|- WxH" per profile of a managed profile array.
std::vector<std::string> Profiles(const script::ArrayOf<Social::UserProfile*>& profiles)
{
    // A null array gives an empty list, just as an array of length 0 does. Tests that must tell
    // the two apart check bool(array) first.
    std::vector<std::string> out;
    for (int32_t i = 0; profiles && i < profiles.Length(); ++i)
    {
        Social::UserProfile* p = profiles[i];
        out.push_back(p == nullptr ? "<null>"
                                   : Utf8(p->m_UserName) + " " + Utf8(p->m_ID) + " " +
                                         (p->m_IsFriend ? "friend" : "-") + " " + SizeOf(p->m_Image));
    }
    return out;
}

// Reads one entry of the array that a logged callback received. Neither the type nor the index is
// checked here, so callers compare c.count first and pick T to match the callback.
template <class T> T* Element(const ScriptCall& c, int i)
{
    return static_cast<T*>(script::ArrayGetReference(reinterpret_cast<script::Array*>(c.object), i));
}
} // namespace

// Runs the glue against the scripted kit and reads its answers from the script call log. A test
// sets up server(), calls an internal function, then checks what was logged at once and what came
// only with Frame(). Kit completions run at once unless server().completion says otherwise, while
// most script callbacks wait in a queue that Frame() empties one at a time.
class GameCenter : public IosScriptingWorld
{
protected:
    void SetUp() override
    {
        IosScriptingWorld::SetUp();
        g_GcRoot = std::make_shared<UIViewController>();
        SetGameCenterRootControllerFunction(&GcRoot);
        g_GcNotices.clear();
        SetApplicationNoticeObserver(&ObserveGcNotice);
    }
    void TearDown() override
    {
        // The hooks go before the root controller and the base world, so nothing torn down later
        // can call into this test's functions.
        SetApplicationNoticeObserver(nullptr);
        SetGameCenterRootControllerFunction(nullptr);
        g_GcRoot.reset();
        IosScriptingWorld::TearDown();
    }
    // The kit is one shared object, so what a test sets here is what the glue sees.
    GameKitServer& server() { return GameKitServer::shared(); }
    std::vector<std::string> Names() { return GetScriptCallLog().Names(); }
    std::vector<ScriptCall> Calls() { return GetScriptCallLog().Calls(); }
    void Clear() { GetScriptCallLog().Clear(); }
    // Installs a default device profile, registers the kit's classes again under it and then
    // resets the glue. The reset comes last so that the glue drops what it found under the earlier
    // profile and looks again.
    void WithoutGameKit()
    {
        SetDeviceProfile(DeviceProfile());
        RegisterGameKitClasses();
        ResetGameCenterState();
    }
    // Adds to the friends already scripted and does not replace them.
    void WithFriends(std::initializer_list<std::shared_ptr<GKPlayer>> friends)
    {
        for (const auto& f : friends)
            server().friends.push_back(f);
    }
    // A managed leaderboard request with its generic leaderboard, as
    // GameCenterPlatform.LoadScores makes it.
    ScriptingObjectPtr NewLeaderboard()
    {
        return reinterpret_cast<ScriptingObjectPtr>(ManagedLeaderboard::New(Social::Leaderboard::New()));
    }
    // Loaded scores, title and range land on the generic leaderboard inside the request, so the
    // tests check this object and not the request itself.
    static Social::Leaderboard* BoardOf(ScriptingObjectPtr request)
    {
        return reinterpret_cast<ManagedLeaderboard*>(request)->m_GenericLeaderboard;
    }
    static Platform* Active() { return ZazavEngine::Social::get_Active(); }
    // The managed local user, made as a first read of localUser makes it.
    static Social::LocalUser* LocalUser() { return Active()->get_localUser(); }
    // An authentication answer reaches the callback the managed side stored.
    ScriptingObjectPtr AwaitAuthentication()
    {
        // GameCenter_Internal_Authenticate takes no callback argument; the answer goes to the one
        // in this static slot. It must therefore be stored before the answer is delivered.
        ScriptingObjectPtr cb = NewAuthenticateCallback();
        Platform::s_AuthenticateCallback = reinterpret_cast<script::Delegate*>(cb);
        return cb;
    }
};

// ---- without the kit ----

TEST_F(GameCenter, WithoutGameKitEverythingAnswersAtOnce)
{
    // Must come before the first call into the glue. Both rounds below store a new callback and
    // get their own answer without a Frame().
    WithoutGameKit();
    for (int i = 0; i < 2; ++i)
    {
        AwaitAuthentication();
        GameCenter_Internal_Authenticate();
    }
    // Taken before any Frame(), so both answers must have come from inside the calls.
    std::vector<ScriptCall> calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    for (const ScriptCall& c : calls)
    {
        EXPECT_EQ(c.method, "Authenticated");
        EXPECT_EQ(c.ints, (std::vector<int64_t>{0}));
        EXPECT_EQ(c.strings, (std::vector<std::string>{"GameCenter is not supported"}));
    }
    EXPECT_EQ(GameCenter_Internal_Authenticated(), 0);
    EXPECT_EQ(ScriptingStringToUTF8(GameCenter_Internal_UserName()).size(), 0u);
    EXPECT_EQ(ScriptingStringToUTF8(GameCenter_Internal_UserID()).size(), 0u);
    EXPECT_EQ(GameCenter_Internal_Underage(), 0);
    // The answer filled the managed local user from the platform.
    ASSERT_NE(Platform::s_LocalUser, nullptr);
    EXPECT_FALSE(Platform::s_LocalUser->m_Authenticated);
    EXPECT_EQ(Utf8(Platform::s_LocalUser->m_UserName), "");

    // Friend and user loads end at once, empty, with their trigger next frame.
    Clear();
    ScriptingObjectPtr cb = NewCallback();
    ScriptingObjectPtr users = NewResultsCallback();
    GameCenter_Internal_LoadFriends(cb);
    ScriptingArrayPtr ids = ScriptingArrayNew(ScriptingClassFromImage(ScriptingGetCorlib(), "System", "String"), 8, 1);
    ScriptingArraySetElement(ids, 0, reinterpret_cast<ScriptingObjectPtr>(GcText("someone")));
    GameCenter_Internal_LoadUsers(ids, users);
    EXPECT_TRUE(Names().empty());
    Frame();
    Frame();
    // One queued callback per frame, in the order of the requests: the friends' Bool first, then
    // the users' Results.
    ASSERT_EQ(Names(), (std::vector<std::string>{"Bool", "Results"}));
    EXPECT_EQ(Calls()[0].callback, cb);
    EXPECT_EQ(Calls()[1].callback, users);
}

// No player is known yet, so each call makes a new 76 x 76 texture and keeps none. After
// authentication the stored photo is returned instead, the same object each time.
TEST_F(GameCenter, UserImageBeforeAuthenticationIsANewPlaceholderEachCall)
{
    ScriptingObjectPtr first = GameCenter_Internal_UserImage();
    ScriptingObjectPtr second = GameCenter_Internal_UserImage();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    Texture2D* t = TextureOf(first);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetDataWidth(), 76);
    EXPECT_EQ(t->GetDataHeight(), 76);
    EXPECT_EQ(t->GetTextureFormat(), 5);
    EXPECT_NE(t->GetInstanceID(), 0);
}

// ---- authentication ----

TEST_F(GameCenter, AnAuthenticatedPlayerIsAnsweredAtOnceWithoutAHandler)
{
    // The player is signed in before the glue asks, so the answer comes within the call. No
    // handler is installed and the kit shows no view.
    server().localPlayer->authenticated = true;
    server().localPlayer->SetIdentity("Me", "G:1");
    ScriptingObjectPtr cb = AwaitAuthentication();
    GameCenter_Internal_Authenticate();
    ASSERT_EQ(Names(), (std::vector<std::string>{"Authenticated"}));
    EXPECT_EQ(Calls()[0].callback, cb);
    EXPECT_EQ(Calls()[0].ints, (std::vector<int64_t>{1}));
    // Success carries a null error text, not an empty one.
    EXPECT_EQ(Calls()[0].strings, (std::vector<std::string>{"<null>"}));
    EXPECT_EQ(server().localPlayer->authenticateHandlerSets, 0);
    ASSERT_NE(Platform::s_LocalUser, nullptr);
    EXPECT_TRUE(Platform::s_LocalUser->m_Authenticated);
    EXPECT_EQ(Utf8(Platform::s_LocalUser->m_ID), "G:1");
}

// The kit may answer its handler several times: first with a view to show, then with the outcome,
// and later again when the state changes. Only an outcome reaches the scripts, and it does so in a
// later frame.
TEST_F(GameCenter, AuthenticationPresentsTheKitsViewThenAnswersInALaterFrame)
{
    std::shared_ptr<GKLocalPlayer> player = server().localPlayer;
    player->SetIdentity("Me", "G:1");
    player->photo = GcPhoto(4, 2);
    Social::LocalUser* user = LocalUser(); // the placeholder, filled in by the answer
    EXPECT_EQ(Utf8(user->m_UserName), Social::kPlaceholderName);
    ScriptingObjectPtr cb = AwaitAuthentication();
    GameCenter_Internal_Authenticate();
    EXPECT_EQ(player->authenticateHandlerSets, 1);
    EXPECT_TRUE(Names().empty());

    auto login = std::make_shared<UIViewController>();
    // An answer with a view is not an outcome. The glue presents the view and reports the lost
    // focus, but queues no script callback.
    player->Answer(login, nullptr);
    EXPECT_EQ(g_GcRoot->presentedViewController(), login);
    EXPECT_TRUE(g_GcRoot->lastAnimated);
    ASSERT_EQ(g_GcNotices.size(), 1u);
    EXPECT_EQ(g_GcNotices[0], std::make_pair(std::string("OnApplicationFocus"), false));

    // Set before the answer, since an answer with neither view nor error leaves the outcome to be
    // read from the player.
    player->authenticated = true;
    player->Answer(nullptr, nullptr);
    ASSERT_EQ(g_GcNotices.size(), 2u);
    EXPECT_EQ(g_GcNotices[1], std::make_pair(std::string("OnApplicationFocus"), true));
    // The focus notice came at once, while the script answer still waits for the next frame.
    EXPECT_TRUE(Names().empty());
    Frame();
    ASSERT_EQ(Names(), (std::vector<std::string>{"Authenticated"}));
    EXPECT_EQ(Calls()[0].callback, cb);
    EXPECT_EQ(Calls()[0].ints, (std::vector<int64_t>{1}));
    // The stored photo is now the user image, every time.
    ScriptingObjectPtr image = GameCenter_Internal_UserImage();
    EXPECT_EQ(image, GameCenter_Internal_UserImage());
    ASSERT_NE(TextureOf(image), nullptr);
    EXPECT_EQ(TextureOf(image)->GetDataWidth(), 4);
    EXPECT_EQ(ScriptingStringToUTF8(GameCenter_Internal_UserName()), CoreString("Me"));
    // The same managed user now holds the platform's values.
    EXPECT_EQ(LocalUser(), user);
    EXPECT_TRUE(user->m_Authenticated);
    EXPECT_EQ(Utf8(user->m_UserName), "Me");
    EXPECT_EQ(Utf8(user->m_ID), "G:1");
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(user->m_Image), image);

    Clear();
    // Only a callback is stored here; Authenticate is not called again. The handler from the first
    // call is still installed and takes the next answer.
    AwaitAuthentication();
    player->authenticated = false;
    player->Answer(nullptr, NSError::errorWithDescription("cancelled"));
    Frame();
    ASSERT_EQ(Names(), (std::vector<std::string>{"Authenticated"}));
    EXPECT_EQ(Calls()[0].ints, (std::vector<int64_t>{0}));
    EXPECT_EQ(Calls()[0].strings, (std::vector<std::string>{"cancelled"}));
    // The failed answer updates the same managed user that was signed in before.
    EXPECT_FALSE(user->m_Authenticated);
}

// The older kit has no handler to set and takes a completion with the call. The player stays
// signed out and there is no error, so the answer is 0 with a null text: a missing error alone
// does not mean success.
TEST_F(GameCenter, OlderAuthenticationFormAnswersThroughItsCompletion)
{
    server().newerForms = false;
    AwaitAuthentication();
    GameCenter_Internal_Authenticate();
    EXPECT_EQ(server().localPlayer->olderAuthenticateCalls, 1);
    server().localPlayer->Answer(nullptr, nullptr);
    Frame();
    ASSERT_EQ(Names(), (std::vector<std::string>{"Authenticated"}));
    EXPECT_EQ(Calls()[0].ints, (std::vector<int64_t>{0}));
    EXPECT_EQ(Calls()[0].strings, (std::vector<std::string>{"<null>"}));
}

// ---- friends and users ----

TEST_F(GameCenter, ThreeFriendsArriveWithTheirPhotosInCompletionOrder)
{
    // Made before the load, so that there is a local user whose friend list the answer can fill.
    Social::LocalUser* user = LocalUser();
    WithFriends(
        {GcPlayer("Ann", "G:a", GcPhoto(8, 8)), GcPlayer("Bob", "G:b", nullptr), GcPlayer("Cy", "G:c", GcPhoto(2, 3))});
    // Holds each kit completion until RunDeferred, which lets the test look at the state between
    // the list and the photos.
    server().completion = GameKitCompletion::Deferred;
    ScriptingObjectPtr cb = NewCallback();
    GameCenter_Internal_LoadFriends(cb);
    server().RunDeferred(); // the friend list: records with the placeholder image
    EXPECT_EQ(Profiles(Platform::s_Friends),
              (std::vector<std::string>{"Ann G:a friend 76x76", "Bob G:b friend 76x76", "Cy G:c friend 76x76"}));
    EXPECT_TRUE(Names().empty());

    // The numbers are positions among the held photo loads: Cy's first, then Ann's, then Bob's
    // failed one. The array keeps the order of the friend list whatever order the photos finish
    // in.
    server().RunDeferred({2, 0, 1}); // the photos, a failed one giving the placeholder
    EXPECT_EQ(Profiles(Platform::s_Friends),
              (std::vector<std::string>{"Ann G:a friend 8x8", "Bob G:b friend 76x76", "Cy G:c friend 2x3"}));
    // The three photos, the failed one included, lead to a single callback, queued once the last
    // has finished.
    EXPECT_EQ(GameCenterQueuedCallbackCount(), 1u);
    EXPECT_EQ(user->m_Friends.Length(), 0); // not before the answer

    Frame();
    ASSERT_EQ(Names(), (std::vector<std::string>{"Bool"}));
    EXPECT_EQ(Calls()[0].callback, cb);
    EXPECT_EQ(Calls()[0].ints, (std::vector<int64_t>{1}));
    EXPECT_EQ(Profiles(user->m_Friends), Profiles(Platform::s_Friends));
}

// An empty friend list stores an empty array with the newer form and stores nothing with the older
// one. The callback comes in both cases.
TEST_F(GameCenter, NoFriendsClearsOnlyWithTheNewerForm)
{
    for (bool newer : {true, false})
    {
        SCOPED_TRACE(newer ? "newer" : "older");
        Clear();
        // Back to null for each round; the array from the newer form would otherwise still be
        // there in the older round.
        Platform::s_Friends = script::ArrayOf<Social::UserProfile*>();
        server().newerForms = newer;
        GameCenter_Internal_LoadFriends(NewCallback());
        EXPECT_EQ(bool(Platform::s_Friends), newer);
        if (newer)
        {
            EXPECT_EQ(Platform::s_Friends.Length(), 0);
        }
        Frame();
        EXPECT_EQ(Names(), (std::vector<std::string>{"Bool"}));
    }
}

// The older form gets ids first and has to load the players for them, yet the managed profiles
// come out the same, friend marks included.
TEST_F(GameCenter, TheOlderKitLoadsFriendsThroughTheirIds)
{
    server().newerForms = false;
    WithFriends({GcPlayer("Ann", "G:a", GcPhoto(1, 1)), GcPlayer("Bob", "G:b", GcPhoto(1, 1))});
    GameCenter_Internal_LoadFriends(NewCallback());
    EXPECT_EQ(Profiles(Platform::s_Friends), (std::vector<std::string>{"Ann G:a friend 1x1", "Bob G:b friend 1x1"}));
    Frame();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bool"}));
}

// Two loads overlap, each with two photos. A counter shared between them would reach its end too
// early or too late and fire the wrong callback.
TEST_F(GameCenter, EachRequestCountsItsOwnPhotos)
{
    WithFriends({GcPlayer("Ann", "G:a", GcPhoto(1, 1)), GcPlayer("Bob", "G:b", GcPhoto(1, 1))});
    server().completion = GameKitCompletion::Deferred;
    GameCenter_Internal_LoadFriends(NewCallback());
    GameCenter_Internal_LoadFriends(NewCallback());
    server().RunDeferred(); // both friend lists: four photo loads held, two per request
    ASSERT_EQ(server().DeferredCount(), 4u);
    // Positions 0 and 1 belong to the first request, 2 and 3 to the second. Each request now has
    // one of its two photos, so neither may answer yet.
    server().RunDeferred({0, 2}); // the first photo of each request
    EXPECT_EQ(GameCenterQueuedCallbackCount(), 0u);
    server().RunDeferred();
    EXPECT_EQ(GameCenterQueuedCallbackCount(), 2u);
}

// The profiles follow the order of the ids asked for, Zed before Ann. Ann is scripted only as a
// friend and Zed only as a player, and the kit finds both by id.
TEST_F(GameCenter, UsersAreMarkedByTheFriendList)
{
    auto ann = GcPlayer("Ann", "G:a", GcPhoto(1, 1));
    WithFriends({ann});
    server().players.push_back(GcPlayer("Zed", "G:z", GcPhoto(2, 2)));
    ScriptingArrayPtr ids = ScriptingArrayNew(ScriptingClassFromImage(ScriptingGetCorlib(), "System", "String"), 8, 2);
    ScriptingArraySetElement(ids, 0, reinterpret_cast<ScriptingObjectPtr>(GcText("G:z")));
    ScriptingArraySetElement(ids, 1, reinterpret_cast<ScriptingObjectPtr>(GcText("G:a")));
    GameCenter_Internal_LoadUsers(ids, NewResultsCallback());
    // Photos answer at once here, so each user has its image already.
    const std::vector<std::string> expected{"Zed G:z - 2x2", "Ann G:a friend 1x1"};
    EXPECT_EQ(Profiles(Platform::s_Users), expected);
    Frame();
    ASSERT_EQ(Names(), (std::vector<std::string>{"Results"}));
    // The callback receives the very array kept in s_Users, not a copy.
    EXPECT_EQ(Calls()[0].object, reinterpret_cast<ScriptingObjectPtr>(Platform::s_Users.Get()));

    // The older kit asks each player.
    Clear();
    Platform::s_Users = script::ArrayOf<Social::UserProfile*>();
    server().newerForms = false;
    // The older form takes the mark from this flag of the player. Zed's is left at its default,
    // and he is expected unmarked.
    ann->friendOfLocalPlayer = true;
    GameCenter_Internal_LoadUsers(ids, NewResultsCallback());
    EXPECT_EQ(Profiles(Platform::s_Users), expected);
    // Empties the queue, so that the next part sees only its own trigger.
    Frame();
    Frame();

    // No ids: only the trigger, in a later frame.
    Clear();
    ScriptingObjectPtr cb = NewResultsCallback();
    // A null id array is accepted and leads to the same queued callback as a load that finds
    // users.
    GameCenter_Internal_LoadUsers(nullptr, cb);
    EXPECT_TRUE(Names().empty());
    Frame();
    ASSERT_EQ(Names(), (std::vector<std::string>{"Results"}));
    EXPECT_EQ(Calls()[0].callback, cb);
}

// The queue gives out one callback per frame, first in, first out. The third frame shows that a
// delivered callback is not sent again.
TEST_F(GameCenter, QueuedCallbacksArriveOneFrameEachInOrder)
{
    ScriptingObjectPtr first = NewResultsCallback();
    ScriptingObjectPtr second = NewResultsCallback();
    GameCenter_Internal_LoadUsers(nullptr, first);
    GameCenter_Internal_LoadUsers(nullptr, second);
    EXPECT_TRUE(Names().empty());
    Frame();
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].callback, first);
    Frame();
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[1].callback, second);
    EXPECT_EQ(Calls()[1].method, "Results");
    Frame();
    EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(GameCenter, CompletionsOnAWorkerReachScriptsOnTheMainThread)
{
    // The answer copies the friends to the local user, which the last check reads through
    // s_LocalUser, so that user has to exist before the load.
    LocalUser();
    WithFriends({GcPlayer("Ann", "G:a", GcPhoto(1, 1))});
    server().completion = GameKitCompletion::Worker;
    GameCenter_Internal_LoadFriends(NewCallback());
    // After the join no kit thread is running, so the checks below cannot race with one. What is
    // still missing can then come only from the main thread's queue.
    server().JoinWorkers();
    // The worker called in attached; the managed side held its results for
    // the main thread.
    EXPECT_FALSE(bool(Platform::s_Friends));
    EXPECT_TRUE(Names().empty());
    Frame();
    ASSERT_EQ(Names(), (std::vector<std::string>{"Bool"}));
    EXPECT_TRUE(Calls()[0].onMainThread);
    EXPECT_EQ(Calls()[0].ints, (std::vector<int64_t>{1}));
    // Delivered before the answer, in their order.
    EXPECT_EQ(Profiles(Platform::s_Friends), (std::vector<std::string>{"Ann G:a friend 1x1"}));
    EXPECT_EQ(Profiles(Platform::s_LocalUser->m_Friends), Profiles(Platform::s_Friends));
}

// Foreign threads attach to the script runtime through four slots. With all of them taken, the
// kit's worker cannot create managed objects, so its whole completion is queued for the main
// thread. That costs one frame more than the attached case above.
TEST_F(GameCenter, AFifthForeignThreadHandsItsWorkToTheMainThread)
{
    // Four other threads hold every attachment slot.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    int attached = 0;
    std::vector<std::thread> holders;
    for (int i = 0; i < 4; ++i)
        holders.emplace_back(
            [&]
            {
                // Attaches before taking the lock. Each holder then reports itself and waits while
                // still attached, which is what keeps its slot occupied.
                const bool ok = AttachCurrentThread() != nullptr;
                std::unique_lock<std::mutex> lock(m);
                attached += ok ? 1 : 0;
                cv.notify_all();
                cv.wait(lock, [&] { return release; });
                lock.unlock();
                // Detaching belongs on the thread that attached, and only if the attachment
                // worked.
                if (ok)
                    DetachCurrentThread();
            });
    {
        // The load may start only once all four slots are held. With one still free, the kit's
        // worker could attach and the test would no longer cover the queued path.
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return attached == 4; });
    }
    server().completion = GameKitCompletion::Worker;
    GameCenter_Internal_LoadFriends(NewCallback());
    // The worker is joined while the holders still wait, so no slot could become free for it. Only
    // then are they released.
    server().JoinWorkers();
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
        cv.notify_all();
    }
    for (auto& t : holders)
        t.join();
    EXPECT_TRUE(Names().empty());
    EXPECT_FALSE(bool(Platform::s_Friends));
    // This entry is the friend list itself, not yet the script callback. The first frame handles
    // it and queues the callback, and the second delivers that one.
    EXPECT_EQ(GameCenterQueuedCallbackCount(), 1u);
    Frame(); // the friend list, handled on the main thread
    ASSERT_TRUE(bool(Platform::s_Friends));
    // No friends were scripted, so an empty array in place of null shows that the list was
    // handled.
    EXPECT_EQ(Platform::s_Friends.Length(), 0);
    EXPECT_TRUE(Names().empty());
    Frame();
    ASSERT_EQ(Names(), (std::vector<std::string>{"Bool"}));
    EXPECT_TRUE(Calls()[0].onMainThread);
}

// ---- achievements ----

TEST_F(GameCenter, ProgressReportsGoThroughTheCache)
{
    server().achievements = {GcAchievementOf("half", 50.0), GcAchievementOf("done", 100.0)};
    GameCenter_Internal_LoadAchievements(NewResultsCallback());
    ASSERT_TRUE(GameCenterAchievementCacheExists());
    struct Case
    {
        const char* id;
        double progress;
        int answer;
        // The total sent so far, not the number for this case: "done" sends nothing and leaves it
        // at 1, and "new" raises it to 2.
        size_t reports;
    };
    // "half" is cached at 50, so 50 is no progress but 60 is. "done" already stands at 100. "new"
    // has no entry in the cache, so any progress counts.
    const Case cases[] = {
        {"half", 50.0, 0, 0},
        {"half", 60.0, 1, 1},
        {"done", 100.0, 0, 1},
        {"new", 30.0, 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.progress));
        Clear();
        GameCenter_Internal_ReportProgress(GcText(c.id), c.progress, NewCallback());
        Frame();
        ASSERT_EQ(Names(), (std::vector<std::string>{"Bool"}));
        EXPECT_EQ(Calls()[0].ints, (std::vector<int64_t>{c.answer}));
        EXPECT_EQ(server().reportedAchievements.size(), c.reports);
    }
    // Accepted reports raise the cache, so the next report is compared with 60 and not with the 50
    // first loaded.
    EXPECT_EQ(GameCenterCachedPercent("half"), 60.0);
    EXPECT_EQ(GameCenterCachedPercent("new"), 30.0);
    EXPECT_EQ(server().reportedAchievements.back().identifier, "new");
}

// Without a cache the first report loads the achievements before it decides. 40 is below the
// loaded 50 and is not sent; 70 is sent, and the cache is not loaded a second time.
TEST_F(GameCenter, TheFirstReportLoadsTheCacheAndTheBannerSwitchIsApplied)
{
    server().achievements = {GcAchievementOf("half", 50.0)};
    GameCenter_Internal_ShowDefaultAchievementBanner(1);
    GameCenter_Internal_ReportProgress(GcText("half"), 40.0, NewCallback());
    EXPECT_EQ(server().achievementLoads, 1);
    EXPECT_TRUE(server().reportedAchievements.empty());
    GameCenter_Internal_ReportProgress(GcText("half"), 70.0, NewCallback());
    EXPECT_EQ(server().achievementLoads, 1);
    ASSERT_EQ(server().reportedAchievements.size(), 1u);
    EXPECT_TRUE(server().reportedAchievements[0].banner);
    // The older form also sends the report, which the count of 2 shows. Its 80 lies above the 70
    // sent just before, so the cache lets it through.
    server().newerForms = false; // the older single report
    GameCenter_Internal_ReportProgress(GcText("half"), 80.0, NewCallback());
    EXPECT_EQ(server().reportedAchievements.size(), 2u);
}

// A report that fails must leave the cache as it was. Otherwise the percentage would count as
// reached though the service never took it.
TEST_F(GameCenter, AFailedReportRestoresTheCachedPercentage)
{
    server().achievements = {GcAchievementOf("half", 50.0)};
    GameCenter_Internal_LoadAchievements(NewResultsCallback());
    Clear();
    server().reportError = NSError::errorWithDescription("offline");
    GameCenter_Internal_ReportProgress(GcText("half"), 70.0, NewCallback());
    GameCenter_Internal_ReportProgress(GcText("fresh"), 10.0, NewCallback());
    Frame();
    Frame();
    EXPECT_EQ(GameCenterCachedPercent("half"), 50.0);
    // -1 means that the cache has no entry: "fresh" was not there before its failed report and is
    // not there after it.
    EXPECT_EQ(GameCenterCachedPercent("fresh"), -1.0);
    ASSERT_EQ(Calls().size(), 2u);
    for (const ScriptCall& c : Calls())
        EXPECT_EQ(c.ints, (std::vector<int64_t>{0}));

    // Back online, the same report goes out.
    server().reportError = nullptr;
    Clear();
    // The retry has the same 70. Had the failed report left 70 in the cache, this one would be no
    // progress and would answer 0.
    GameCenter_Internal_ReportProgress(GcText("half"), 70.0, NewCallback());
    Frame();
    EXPECT_EQ(Calls()[0].ints, (std::vector<int64_t>{1}));
    EXPECT_EQ(server().reportedAchievements.back().percent, 70.0);
}

// Reset has no callback argument and answers through the one stored in s_ResetCallback. The cache
// is dropped only when the kit confirms the reset, because after a failure the service still holds
// the old percentages.
TEST_F(GameCenter, ASuccessfulResetClearsTheCache)
{
    server().achievements = {GcAchievementOf("half", 60.0)};
    GameCenter_Internal_LoadAchievements(NewResultsCallback());
    ScriptingObjectPtr reset = NewCallback();
    Platform::s_ResetCallback = reinterpret_cast<script::Delegate*>(reset);
    server().resetError = NSError::errorWithDescription("no");
    GameCenter_Internal_ResetAllAchievements();
    EXPECT_TRUE(GameCenterAchievementCacheExists()); // a failed reset keeps it
    server().resetError = nullptr;
    GameCenter_Internal_ResetAllAchievements();
    EXPECT_FALSE(GameCenterAchievementCacheExists());
    // Removes what is already logged, here the result of the load. The two reset answers are still
    // queued and arrive with the frames below.
    Clear();
    Frame();
    Frame();
    // The stored reset callback answers both, and stays stored.
    ASSERT_EQ(Names(), (std::vector<std::string>{"Bool", "Bool"}));
    EXPECT_EQ(Calls()[0].callback, reset);
    EXPECT_EQ(Calls()[0].ints, (std::vector<int64_t>{0}));
    EXPECT_EQ(Calls()[1].ints, (std::vector<int64_t>{1}));

    // Progress below the old percentage is reported again.
    Clear();
    // 10 is below the 60 cached before the reset, so it goes out only because that entry is gone.
    GameCenter_Internal_ReportProgress(GcText("half"), 10.0, NewCallback());
    Frame();
    EXPECT_EQ(Calls()[0].ints, (std::vector<int64_t>{1}));
    EXPECT_EQ(server().reportedAchievements.back().percent, 10.0);
}

TEST_F(GameCenter, LoadedAchievementsCarryTheirDates)
{
    auto a = GcAchievementOf("early", 100.0);
    a->isHidden = true;
    a->lastReportedDate = NSDate::dateWithTimeIntervalSince1970(100.0); // 1970-01-01 00:01:40
    server().achievements = {a, GcAchievementOf("later", 20.0)};
    ScriptingObjectPtr cb = NewResultsCallback();
    // This load answers inside the call, without a Frame(), unlike the loads of friends and
    // descriptions.
    GameCenter_Internal_LoadAchievements(cb);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Results"}));
    ScriptCall c = Calls()[0];
    EXPECT_EQ(c.callback, cb);
    ASSERT_EQ(c.count, 2);
    struct Expected
    {
        const char* id;
        double percent;
        bool completed, hidden;
        int64_t seconds;
    };
    // Completed follows from the percentage: 100 gives true, 20 false. The second achievement has
    // no report date, and its managed date is then the Unix epoch itself, 0 seconds.
    const Expected expected[] = {{"early", 100.0, true, true, 100}, {"later", 20.0, false, false, 0}};
    for (int i = 0; i < 2; ++i)
    {
        auto* got = Element<Social::Achievement>(c, i);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(Utf8(got->m_ID), expected[i].id);
        EXPECT_EQ(got->m_PercentCompleted, expected[i].percent);
        EXPECT_EQ(got->m_Completed, expected[i].completed);
        EXPECT_EQ(got->m_Hidden, expected[i].hidden);
        // Managed dates count ticks from their own origin, so the seconds since 1970 are scaled to
        // ticks and added to the epoch's tick value.
        EXPECT_EQ(got->m_LastReportedDate.get_Ticks(),
                  script::DateTime::kUnixEpochTicks + expected[i].seconds * script::TimeSpan::kTicksPerSecond);
    }

    Clear();
    server().achievementsError = NSError::errorWithDescription("down");
    // An error still answers the callback, with an array of length 0, so a script waiting for it
    // is not left without an answer.
    GameCenter_Internal_LoadAchievements(cb);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Results"}));
    EXPECT_EQ(Calls()[0].count, 0);
}

// Each description loads its own image, and a failed image counts as finished just as a good one
// does. If failures did not count, the callback would never come; if each image triggered it, it
// would come five times.
TEST_F(GameCenter, DescriptionsWithFailingImagesTriggerOnce)
{
    for (int i = 0; i < 5; ++i)
    {
        auto d = std::make_shared<GKAchievementDescription>();
        d->identifier = std::make_shared<NSString>("ach" + std::to_string(i));
        d->title = std::make_shared<NSString>("Title " + std::to_string(i));
        d->maximumPoints = 10 * i;
        d->isHidden = i == 4;
        // Two failures among three good images, placed so that a good image comes before, between
        // and after them.
        if (i == 1 || i == 3)
            d->imageError = NSError::errorWithDescription("no image");
        else
            d->image = GcPhoto(3, 3);
        server().descriptions.push_back(d);
    }
    ScriptingObjectPtr cb = NewResultsCallback();
    GameCenter_Internal_LoadAchievementDescriptions(cb);
    ASSERT_EQ(Platform::s_AchievementDescriptions.Length(), 5);
    std::vector<std::string> images;
    for (int i = 0; i < 5; ++i)
        images.push_back(SizeOf(Platform::s_AchievementDescriptions[i]->m_Image));
    // A failed image stays empty here, whereas a friend's failed photo is replaced by the
    // placeholder.
    EXPECT_EQ(images, (std::vector<std::string>{"3x3", "none", "3x3", "none", "3x3"}));
    Social::AchievementDescription* fifth = Platform::s_AchievementDescriptions[4];
    EXPECT_EQ(Utf8(fifth->m_ID), "ach4");
    EXPECT_EQ(Utf8(fifth->m_Title), "Title 4");
    EXPECT_EQ(Utf8(fifth->m_AchievedDescription), "<null>"); // none on the platform side
    EXPECT_TRUE(fifth->m_Hidden);
    EXPECT_EQ(fifth->m_Points, 40);
    EXPECT_TRUE(Names().empty());
    Frame();
    // A second frame, to show that no further trigger was queued behind the first.
    Frame();
    ASSERT_EQ(Names(), (std::vector<std::string>{"Results"}));
    EXPECT_EQ(Calls()[0].callback, cb);
    EXPECT_EQ(Calls()[0].count, 5);
}

// The same check as for the friends' photos, with two overlapping description loads.
TEST_F(GameCenter, EachDescriptionLoadCountsItsOwnImages)
{
    for (int i = 0; i < 2; ++i)
    {
        auto d = std::make_shared<GKAchievementDescription>();
        d->identifier = std::make_shared<NSString>("a" + std::to_string(i));
        d->image = GcPhoto(1, 1);
        server().descriptions.push_back(d);
    }
    server().completion = GameKitCompletion::Deferred;
    GameCenter_Internal_LoadAchievementDescriptions(NewResultsCallback());
    GameCenter_Internal_LoadAchievementDescriptions(NewResultsCallback());
    server().RunDeferred(); // both lists: four image loads held, two per load
    ASSERT_EQ(server().DeferredCount(), 4u);
    // Positions 0 and 2 are the first image of the first and of the second load, so each still
    // waits for one more.
    server().RunDeferred({0, 2}); // the first image of each load
    EXPECT_EQ(GameCenterQueuedCallbackCount(), 0u);
    server().RunDeferred();
    EXPECT_EQ(GameCenterQueuedCallbackCount(), 2u);
}

// On an error the empty array is stored in the first frame and the callback follows in the second.
// Scripts therefore find the array in place when they are answered.
TEST_F(GameCenter, AFailedDescriptionLoadAnswersInTwoFrames)
{
    server().descriptionsError = NSError::errorWithDescription("nope");
    GameCenter_Internal_LoadAchievementDescriptions(NewResultsCallback());
    EXPECT_FALSE(bool(Platform::s_AchievementDescriptions));
    Frame();
    ASSERT_TRUE(bool(Platform::s_AchievementDescriptions));
    EXPECT_EQ(Platform::s_AchievementDescriptions.Length(), 0);
    EXPECT_TRUE(Names().empty());
    Frame();
    ASSERT_EQ(Names(), (std::vector<std::string>{"Results"}));
    EXPECT_EQ(Calls()[0].count, 0);
}

// The glue presents one kind of kit view and sets it up in different ways: state 1 shows the
// achievements, state 0 the leaderboards. Finish() plays the user closing it, which takes the view
// off the root and gives the focus back.
TEST_F(GameCenter, TheKitsViewsArePresentedAndDismissed)
{
    GameCenter_Internal_ShowAchievementsUI();
    auto view = std::dynamic_pointer_cast<GKGameCenterViewController>(g_GcRoot->presentedViewController());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->viewState, 1);
    view->Finish();
    EXPECT_EQ(g_GcRoot->presentedViewController(), nullptr);
    // One notice for each direction: false when the view appears, true when it has gone.
    EXPECT_EQ(g_GcNotices,
              (std::vector<std::pair<std::string, bool>>{{"OnApplicationFocus", false}, {"OnApplicationFocus", true}}));

    GameCenter_Internal_ShowLeaderboardUI();
    view = std::dynamic_pointer_cast<GKGameCenterViewController>(g_GcRoot->presentedViewController());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->viewState, 0);
    // The general call leaves the board and the time scope unset. The specific call below sets
    // both.
    EXPECT_FALSE(view->leaderboardIdSet);
    EXPECT_FALSE(view->timeScopeSet);
    view->Finish();

    // A null board id is passed on as an empty string and still counts as set.
    GameCenter_Internal_ShowSpecificLeaderboardUI(nullptr, 1);
    view = std::dynamic_pointer_cast<GKGameCenterViewController>(g_GcRoot->presentedViewController());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->leaderboardIdSet);
    EXPECT_EQ(view->leaderboardId, "");
    EXPECT_TRUE(view->timeScopeSet);
    EXPECT_EQ(view->timeScope, 1);
    view->Finish();

    // Without the view controller's class nothing is shown.
    UnregisterHostClass("GKGameCenterViewController");
    ResetGameCenterState();
    // Views were already presented in this test, so the check compares with the count so far and
    // not with 0.
    const int presented = g_GcRoot->presentCount;
    GameCenter_Internal_ShowAchievementsUI();
    EXPECT_EQ(g_GcRoot->presentCount, presented);
}

// ---- scores and leaderboards ----

TEST_F(GameCenter, ThePlatformScoreLoadDeliversTheTopScoreOnly)
{
    GameKitLeaderboardData board;
    // 5000000000 does not fit in 32 bits: with its high half lost it would arrive as 705032704.
    // The other two scores are there to show that they are left out.
    board.scores = {GcScoreOf("hi", 5000000000LL, 1, "G:a"), GcScoreOf("hi", 900, 2, "G:b"),
                    GcScoreOf("hi", 800, 3, "G:c")};
    server().leaderboards.push_back({"hi", board});
    ScriptingObjectPtr cb = NewResultsCallback();
    GameCenter_Internal_LoadScores(GcText("hi"), cb);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Results"}));
    ScriptCall c = Calls()[0];
    EXPECT_EQ(c.callback, cb);
    // Also guards the element read below, which does not check its index.
    ASSERT_EQ(c.count, 1);
    auto* score = Element<Social::Score>(c, 0);
    ASSERT_NE(score, nullptr);
    // Both halves of the 64-bit value survive the record.
    EXPECT_EQ(score->m_Value, 5000000000LL);
    EXPECT_EQ(score->m_Rank, 1);
    EXPECT_EQ(score->m_Date.get_Ticks(), script::DateTime::kUnixEpochTicks + 1001 * script::TimeSpan::kTicksPerSecond);
    EXPECT_EQ(Utf8(score->m_LeaderboardID), "hi");
    EXPECT_EQ(Utf8(score->m_FormattedValue), "5000000000 pts");
    EXPECT_EQ(Utf8(score->m_UserID), "G:a");

    Clear();
    server().scoresError = NSError::errorWithDescription("down");
    GameCenter_Internal_LoadScores(GcText("hi"), cb);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Results"}));
    // A failed load answers at once with an empty array, not with silence.
    EXPECT_EQ(Calls()[0].count, 0);
}

TEST_F(GameCenter, ScriptLeaderboardLoads)
{
    GameKitLeaderboardData data;
    data.title = "Weekly";
    // One bit above the low 32, so the value is cut on its way to the 32-bit managed field and
    // arrives as 5.
    data.maxRange = 0x100000005ull;
    data.scores = {GcScoreOf("wk", 30, 1, "G:a"), GcScoreOf("wk", 20, 2, "G:b"), GcScoreOf("wk", 10, 3, "G:c")};
    server().leaderboards.push_back({"wk", data});

    ScriptingObjectPtr board = NewLeaderboard();
    Social::Leaderboard* generic = BoardOf(board);
    EXPECT_EQ(GcLeaderboard_Loading(board), 0); // no load started
    ScriptingObjectPtr cb = NewCallback();
    // Asks for up to 5 scores from rank 2. Only ranks 2 and 3 exist from there on, so 2 arrive; a
    // range that runs past the end is not an error. A null id array means no filter by player.
    GcLeaderboard_Internal_LoadScores(board, GcText("wk"), 2, 5, nullptr, 0, 2, cb);
    ASSERT_EQ(generic->m_Scores.Length(), 2); // from rank 2
    EXPECT_EQ(generic->m_Scores[0]->m_Value, 20);
    EXPECT_EQ(generic->m_Scores[1]->m_Rank, 3);
    EXPECT_EQ(generic->m_MaxRange, 5u); // the low 32 bits
    EXPECT_EQ(Utf8(generic->m_Title), "Weekly");
    // The scores are already on the board here; only the script callback waits for the frame.
    EXPECT_TRUE(Names().empty());
    Frame();
    ASSERT_EQ(Names(), (std::vector<std::string>{"Bool"}));
    EXPECT_EQ(Calls().back().ints, (std::vector<int64_t>{1}));
    EXPECT_EQ(Calls().back().callback, cb);

    // With the local player's score.
    Clear();
    // Rank 9 lies outside the requested range of one score. The local player's score comes apart
    // from the list and is not limited by that range.
    server().leaderboards[0].second.localPlayerScore = GcScoreOf("wk", 7, 9, "G:me");
    GcLeaderboard_Internal_LoadScores(board, GcText("wk"), 1, 1, nullptr, 0, 2, cb);
    EXPECT_EQ(generic->m_Scores.Length(), 1);
    ASSERT_NE(generic->m_LocalUserScore, nullptr);
    EXPECT_EQ(generic->m_LocalUserScore->m_Value, 7);
    EXPECT_EQ(generic->m_LocalUserScore->m_Rank, 9);
    EXPECT_EQ(Utf8(generic->m_LocalUserScore->m_UserID), "G:me");

    // An error: the scores stay, and the answer 0 comes next frame.
    Frame();
    Clear();
    server().scoresError = NSError::errorWithDescription("down");
    GcLeaderboard_Internal_LoadScores(board, GcText("wk"), 1, 1, nullptr, 0, 2, cb);
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(generic->m_Scores.Length(), 1);
    Frame();
    ASSERT_EQ(Names(), (std::vector<std::string>{"Bool"}));
    EXPECT_EQ(Calls()[0].ints, (std::vector<int64_t>{0}));
    GcLeaderboard_Dispose(board);
    // The first Dispose has cleared the cached pointer, and the second must accept finding none,
    // since scripts may dispose a request more than once.
    GcLeaderboard_Dispose(board);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(board), nullptr);
}

// The ids are first turned into players by the kit, and the scores are then loaded for those
// players only. One id out of three ranked players gives one score.
TEST_F(GameCenter, PlayerFilteredLeaderboards)
{
    GameKitLeaderboardData data;
    data.scores = {GcScoreOf("f", 3, 1, "G:a"), GcScoreOf("f", 2, 2, "G:b"), GcScoreOf("f", 1, 3, "G:c")};
    server().leaderboards.push_back({"f", data});
    server().players = {std::make_shared<GKPlayer>("C", "G:c")};
    ScriptingArrayPtr ids = ScriptingArrayNew(ScriptingClassFromImage(ScriptingGetCorlib(), "System", "String"), 8, 1);
    ScriptingArraySetElement(ids, 0, reinterpret_cast<ScriptingObjectPtr>(GcText("G:c")));
    ScriptingObjectPtr board = NewLeaderboard();
    GcLeaderboard_Internal_LoadScores(board, GcText("f"), 1, 10, ids, 0, 2, NewCallback());
    ASSERT_EQ(BoardOf(board)->m_Scores.Length(), 1);
    EXPECT_EQ(Utf8(BoardOf(board)->m_Scores[0]->m_UserID), "G:c");

    // A failed player load falls back to every player.
    server().playersError = NSError::errorWithDescription("who");
    GcLeaderboard_Internal_LoadScores(board, GcText("f"), 1, 10, ids, 0, 2, NewCallback());
    EXPECT_EQ(BoardOf(board)->m_Scores.Length(), 3);
    GcLeaderboard_Dispose(board);
}

TEST_F(GameCenter, DisposeDuringALoadKeepsThePartnerUntilTheCompletion)
{
    GameKitLeaderboardData data;
    data.scores = {GcScoreOf("d", 1, 1, "G:a")};
    server().leaderboards.push_back({"d", data});
    // Held back so that Dispose can come between the start of the load and its completion.
    server().completion = GameKitCompletion::Deferred;
    ScriptingObjectPtr board = NewLeaderboard();
    GcLeaderboard_Internal_LoadScores(board, GcText("d"), 1, 1, nullptr, 0, 2, NewCallback());
    EXPECT_EQ(GcLeaderboard_Loading(board), 1);
    GcLeaderboard_Dispose(board);
    // The request has let go of its native partner, so it no longer reports a load, though the kit
    // still has one open.
    EXPECT_EQ(GcLeaderboard_Loading(board), 0);
    server().RunDeferred(); // reads the partner: ASan would see a freed one
    // The completion still fills the board and queues its answer after the dispose.
    EXPECT_EQ(BoardOf(board)->m_Scores.Length(), 1);
    Frame();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bool"}));

    // A second load on one object replaces its partner without a leak.
    ScriptingObjectPtr again = NewLeaderboard();
    GcLeaderboard_Internal_LoadScores(again, GcText("d"), 1, 1, nullptr, 0, 2, NewCallback());
    // Starts while the first load is still held. Both completions then run below, the first of
    // them for a partner that the request no longer refers to.
    GcLeaderboard_Internal_LoadScores(again, GcText("d"), 1, 1, nullptr, 0, 2, NewCallback());
    server().RunDeferred();
    GcLeaderboard_Dispose(again);
}

// Both kit forms have to carry the full 64-bit value and the board name. The report reaches the
// kit within the call, and the script answer follows in the next frame.
TEST_F(GameCenter, ScoreReports)
{
    for (bool newer : {true, false})
    {
        SCOPED_TRACE(newer ? "newer" : "older");
        Clear();
        server().newerForms = newer;
        // Emptied for each round, so that a size of 1 means this form sent exactly one report.
        server().reportedScores.clear();
        GameCenter_Internal_ReportScore(5000000000LL, GcText("hi"), NewCallback());
        ASSERT_EQ(server().reportedScores.size(), 1u);
        EXPECT_EQ(server().reportedScores[0].leaderboard, "hi");
        EXPECT_EQ(server().reportedScores[0].value, 5000000000LL);
        Frame();
        EXPECT_EQ(Calls().back().ints, (std::vector<int64_t>{1}));
    }
    server().scoreReportError = NSError::errorWithDescription("x");
    GameCenter_Internal_ReportScore(1, GcText("hi"), NewCallback());
    Frame();
    EXPECT_EQ(Names().back(), "Bool");
    EXPECT_EQ(Calls().back().ints, (std::vector<int64_t>{0}));
}

// ---- the managed requests, through the bindings ----

TEST_F(GameCenter, EveryBindingIsRegistered)
{
    size_t tableCount = 0;
    const BindingTable* const* tables = GetBindingTables(&tableCount);
    int count = 0;
    for (size_t t = 0; t < tableCount; ++t)
        for (size_t r = 0; r < tables[t]->count; ++r)
        {
            const char* name = tables[t]->rows[r].name;
            // rfind with start position 0 can match only at the beginning, so this is a test for
            // the prefix.
            if (std::string(name).rfind("ZazavEngine.SocialPlatforms.GameCenter.", 0) != 0)
                continue;
            ++count;
            EXPECT_EQ(script::ResolveInternalCall(name), tables[t]->rows[r].function) << name;
        }
    // The loop cannot notice a row that is absent, so the total is fixed here. Adding or removing
    // a binding in this namespace means changing this number.
    EXPECT_EQ(count, 21);
}

// Goes through the managed platform and not the glue's functions, so the managed checks, the
// bindings and the glue are covered together.
TEST_F(GameCenter, TheManagedPlatformDrivesTheGlue)
{
    std::shared_ptr<GKLocalPlayer> player = server().localPlayer;
    player->SetIdentity("Me", "G:1");
    WithFriends({GcPlayer("Ann", "G:a", GcPhoto(1, 1))});
    Platform* platform = Active();

    // Before authentication the managed side answers false itself.
    platform->LoadFriends(reinterpret_cast<script::Delegate*>(NewCallback()));
    // Logged without a Frame(), because the refusal comes from the managed side and does not pass
    // through the glue's queue.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bool"}));
    EXPECT_EQ(Calls()[0].ints, (std::vector<int64_t>{0}));
    EXPECT_FALSE(bool(Platform::s_Friends)); // the platform was not asked

    Clear();
    platform->Authenticate(reinterpret_cast<script::Delegate*>(NewAuthenticateCallback()));
    // Shows that the managed call got through the binding to the kit: a handler is now installed,
    // and the answer below goes to it.
    EXPECT_EQ(player->authenticateHandlerSets, 1);
    player->authenticated = true;
    player->Answer(nullptr, nullptr);
    Frame();
    ASSERT_EQ(Names(), (std::vector<std::string>{"Authenticated"}));
    EXPECT_EQ(Calls()[0].ints, (std::vector<int64_t>{1}));
    EXPECT_TRUE(platform->get_localUser()->m_Authenticated);
    EXPECT_EQ(Utf8(platform->get_localUser()->m_UserName), "Me");

    Clear();
    // The same call as before, but the local user is now authenticated, so it reaches the glue and
    // its answer takes a frame.
    platform->LoadFriends(reinterpret_cast<script::Delegate*>(NewCallback()));
    Frame();
    ASSERT_EQ(Names(), (std::vector<std::string>{"Bool"}));
    EXPECT_EQ(Calls()[0].ints, (std::vector<int64_t>{1}));
    EXPECT_EQ(Profiles(platform->get_localUser()->m_Friends), (std::vector<std::string>{"Ann G:a friend 1x1"}));
}
