#pragma once

// The game-service kit (GameKit) and the little of UIKit it needs: images,
// view controllers and modal presentation. The kit is optional: its bundle
// "/System/Library/Frameworks/GameKit.framework" answers only when the
// device profile lists the kit "GameKit", and RegisterGameKitClasses puts its
// nine classes into the class registry only then.
//
// Behind the classes sits a scripted server (GameKitServer), which tests
// fill: the local player, friends and other players with photos,
// achievement descriptions with images, the player's achievements, scores
// and leaderboards, injected errors, the older or newer selector forms, and
// where completion handlers run (at once on the calling thread, deferred
// until the test runs them on the main thread, or each on a new worker
// thread). The server records what it was asked (reports, resets, loads).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ios/CGGeometry.h"
#include "platform/ios/HostObjects.h"
#include "platform/ios/LocalNotifications.h"
#include "platform/ios/UIImage.h"
#include "platform/ios/UIViewController.h"

// ---- UIKit pieces ----

std::shared_ptr<NSData> UIImagePNGRepresentation(const std::shared_ptr<UIImage>& image);

// ---- GameKit ----

enum class GameKitCompletion
{
    Immediate, // on the calling thread, before the request returns
    Deferred,  // held until GameKitServer::RunDeferred (main thread)
    Worker,    // each on a new thread; GameKitServer::JoinWorkers waits
};

class GKPlayer;
class GKLocalPlayer;
class GKAchievement;
class GKAchievementDescription;
class GKScore;
class GKLeaderboard;

typedef std::function<void(const std::shared_ptr<NSError>&)> GKErrorHandler;
typedef std::function<void(const std::shared_ptr<NSArray>&, const std::shared_ptr<NSError>&)> GKArrayHandler;
typedef std::function<void(const std::shared_ptr<UIImage>&, const std::shared_ptr<NSError>&)> GKImageHandler;

class GKPlayer : public NSObject
{
public:
    GKPlayer(std::string alias, std::string playerID) : m_Alias(std::move(alias)), m_PlayerID(std::move(playerID)) {}
    const char* ClassName() const override { return "GKPlayer"; }
    std::shared_ptr<NSString> alias() const { return std::make_shared<NSString>(m_Alias); }
    std::shared_ptr<NSString> playerID() const
    {
        return m_PlayerID.empty() ? nullptr : std::make_shared<NSString>(m_PlayerID);
    }
    // The older kit's friend test (always answers in this stand-in).
    bool isFriend() const { return friendOfLocalPlayer; }
    void loadPhotoForSize(int size, GKImageHandler handler);
    static bool respondsToLoadPlayersForIdentifiers();
    static void loadPlayersForIdentifiers(const std::shared_ptr<NSArray>& identifiers, GKArrayHandler handler);

    // Scripted: the photo or the error its load answers.
    std::shared_ptr<UIImage> photo;
    std::shared_ptr<NSError> photoError;
    bool friendOfLocalPlayer = false;

protected:
    std::string m_Alias;
    std::string m_PlayerID;
};

class GKLocalPlayer final : public GKPlayer
{
public:
    GKLocalPlayer() : GKPlayer("", "") {}
    const char* ClassName() const override { return "GKLocalPlayer"; }
    static std::shared_ptr<GKLocalPlayer> localPlayer();
    bool isAuthenticated() const { return authenticated; }
    bool isUnderage() const { return underage; }
    void SetIdentity(std::string alias, std::string playerID)
    {
        m_Alias = std::move(alias);
        m_PlayerID = std::move(playerID);
    }

    // Newer form: the handler runs each time the kit has news.
    bool respondsToSetAuthenticateHandler() const;
    void setAuthenticateHandler(
        std::function<void(const std::shared_ptr<UIViewController>&, const std::shared_ptr<NSError>&)> handler);
    // Older form.
    void authenticateWithCompletionHandler(GKErrorHandler handler);

    bool respondsToLoadFriendPlayers() const;
    void loadFriendPlayersWithCompletionHandler(GKArrayHandler handler); // GKPlayer objects
    void loadFriendsWithCompletionHandler(GKArrayHandler handler);       // player ids (NSString)

    // The kit's news: runs the stored handler (newer form) or the waiting
    // completion (older form, once) as the server's completion mode says.
    void Answer(const std::shared_ptr<UIViewController>& viewController, const std::shared_ptr<NSError>& error);

    // Identity verification: the server's scripted signature parts, or its
    // error, through the server's completion mode.
    typedef std::function<void(const std::shared_ptr<NSURL>&, const std::shared_ptr<NSData>&,
                               const std::shared_ptr<NSData>&, uint64_t, const std::shared_ptr<NSError>&)>
        VerificationHandler;
    void generateIdentityVerificationSignatureWithCompletionHandler(VerificationHandler handler);

    std::function<void(const std::shared_ptr<UIViewController>&, const std::shared_ptr<NSError>&)>
        authenticateHandler;
    GKErrorHandler olderHandler;
    bool authenticated = false;
    bool underage = false;
    int authenticateHandlerSets = 0;
    int olderAuthenticateCalls = 0;
};

class GKAchievementDescription final : public NSObject
{
public:
    const char* ClassName() const override { return "GKAchievementDescription"; }
    static void loadAchievementDescriptionsWithCompletionHandler(GKArrayHandler handler);
    void loadImageWithCompletionHandler(GKImageHandler handler);

    std::shared_ptr<NSString> identifier, title, achievedDescription, unachievedDescription;
    bool isHidden = false;
    int64_t maximumPoints = 0;
    // Scripted image load.
    std::shared_ptr<UIImage> image;
    std::shared_ptr<NSError> imageError;
};

class GKAchievement final : public NSObject
{
public:
    const char* ClassName() const override { return "GKAchievement"; }
    static std::shared_ptr<GKAchievement> initWithIdentifier(const std::string& identifier);
    static void loadAchievementsWithCompletionHandler(GKArrayHandler handler);
    static bool respondsToReportAchievements();
    static void reportAchievements(const std::shared_ptr<NSArray>& achievements, GKErrorHandler handler);
    void reportAchievementWithCompletionHandler(GKErrorHandler handler);
    static void resetAchievementsWithCompletionHandler(GKErrorHandler handler);

    std::shared_ptr<NSString> identifier;
    double percentComplete = 0.0;
    bool isCompleted() const { return percentComplete >= 100.0; }
    bool isHidden = false;
    std::shared_ptr<NSDate> lastReportedDate;
    bool showsCompletionBanner = false;
};

class GKScore final : public NSObject
{
public:
    const char* ClassName() const override { return "GKScore"; }
    bool respondsToLeaderboardIdentifier() const;
    static std::shared_ptr<GKScore> initWithLeaderboardIdentifier(const std::string& identifier);
    static std::shared_ptr<GKScore> initWithCategory(const std::string& category);
    static bool respondsToReportScores();
    static void reportScores(const std::shared_ptr<NSArray>& scores, GKErrorHandler handler);
    void reportScoreWithCompletionHandler(GKErrorHandler handler);

    // The newer kit names the leaderboard identifier and a player object,
    // the older one the category and a player id; both read the same fields.
    std::shared_ptr<NSString> leaderboardIdentifier() const { return m_Leaderboard; }
    std::shared_ptr<NSString> category() const { return m_Leaderboard; }
    std::shared_ptr<GKPlayer> player() const { return m_Player; }
    std::shared_ptr<NSString> playerID() const { return m_Player ? m_Player->playerID() : nullptr; }
    void SetLeaderboard(const std::string& id) { m_Leaderboard = std::make_shared<NSString>(id); }
    void SetPlayer(std::shared_ptr<GKPlayer> player) { m_Player = std::move(player); }

    int64_t value = 0;
    std::shared_ptr<NSDate> date;
    std::shared_ptr<NSString> formattedValue;
    int64_t rank = 0;

private:
    std::shared_ptr<NSString> m_Leaderboard;
    std::shared_ptr<GKPlayer> m_Player;
};

struct NSRange
{
    uint64_t location;
    uint64_t length;
};

class GKLeaderboard final : public NSObject
{
public:
    const char* ClassName() const override { return "GKLeaderboard"; }
    static std::shared_ptr<GKLeaderboard> init();
    static std::shared_ptr<GKLeaderboard> initWithPlayerIDs(const std::shared_ptr<NSArray>& ids);
    static std::shared_ptr<GKLeaderboard> initWithPlayers(const std::shared_ptr<NSArray>& players);
    bool respondsToIdentifier() const;
    void setIdentifier(const std::string& id) { m_Identifier = id; ++identifierSets; }
    void setCategory(const std::string& id) { m_Identifier = id; ++categorySets; }
    const std::string& Identifier() const { return m_Identifier; }
    void setTimeScope(int64_t scope) { timeScope = scope; }
    void setPlayerScope(int64_t scope) { playerScope = scope; }
    void setRange(NSRange r) { range = r; }
    bool isLoading() const;
    // GKScore objects of the range, best rank first.
    void loadScoresWithCompletionHandler(GKArrayHandler handler);
    std::shared_ptr<GKScore> localPlayerScore() const { return m_LocalScore; }
    uint64_t maxRange() const { return m_MaxRange; }
    std::shared_ptr<NSString> title() const { return m_Title; }

    int64_t timeScope = 1;
    int64_t playerScope = 0;
    NSRange range = {1, 25};
    std::vector<std::string> playerFilter; // ids, empty for all
    int identifierSets = 0, categorySets = 0;

private:
    friend class GameKitServer;
    std::string m_Identifier;
    std::shared_ptr<GKScore> m_LocalScore;
    uint64_t m_MaxRange = 0;
    std::shared_ptr<NSString> m_Title;
    std::atomic<int> m_LoadsInFlight{0};
};

class GKGameCenterViewController;
class GKGameCenterControllerDelegate
{
public:
    virtual ~GKGameCenterControllerDelegate() = default;
    virtual void gameCenterViewControllerDidFinish(const std::shared_ptr<GKGameCenterViewController>& controller) = 0;
};

class GKGameCenterViewController final : public UIViewController
{
public:
    const char* ClassName() const override { return "GKGameCenterViewController"; }
    // Null when the class is absent.
    static std::shared_ptr<GKGameCenterViewController> New();
    void setGameCenterDelegate(const std::shared_ptr<GKGameCenterControllerDelegate>& d) { m_Delegate = d; }
    std::shared_ptr<GKGameCenterControllerDelegate> gameCenterDelegate() const { return m_Delegate.lock(); }
    void setViewState(int64_t state) { viewState = state; }
    bool respondsToLeaderboardIdentifier() const;
    void setLeaderboardIdentifier(const std::string& id) { leaderboardId = id; leaderboardIdSet = true; }
    void setLeaderboardCategory(const std::string& id) { leaderboardId = id; leaderboardCategorySet = true; }
    void setLeaderboardTimeScope(int64_t scope) { timeScope = scope; timeScopeSet = true; }
    // The user closes the view: the delegate hears of it.
    void Finish();

    int64_t viewState = -1;
    std::string leaderboardId;
    bool leaderboardIdSet = false, leaderboardCategorySet = false, timeScopeSet = false;
    int64_t timeScope = 0;

private:
    std::weak_ptr<GKGameCenterControllerDelegate> m_Delegate;
};

// Registers the nine classes when the profile has the kit, removes them
// otherwise (host start-up, and tests after changing the profile).
void RegisterGameKitClasses();

struct GameKitLeaderboardData
{
    std::string title;
    bool hasTitle = true;
    uint64_t maxRange = 0;
    std::shared_ptr<GKScore> localPlayerScore;
    std::vector<std::shared_ptr<GKScore>> scores; // in rank order
};

// The scripted server behind the classes.
class GameKitServer
{
public:
    static GameKitServer& shared();
    GameKitServer() { localPlayer = std::make_shared<GKLocalPlayer>(); }
    void Reset();

    // Older or newer selector forms (newer by default).
    bool newerForms = true;
    GameKitCompletion completion = GameKitCompletion::Immediate;

    std::shared_ptr<GKLocalPlayer> localPlayer;
    std::vector<std::shared_ptr<GKPlayer>> friends;
    std::vector<std::shared_ptr<GKPlayer>> players; // found by id (friends are too)
    std::vector<std::shared_ptr<GKAchievementDescription>> descriptions;
    std::vector<std::shared_ptr<GKAchievement>> achievements; // the player's, on the server
    std::vector<std::pair<std::string, GameKitLeaderboardData>> leaderboards;

    // Errors the next requests of a kind answer with (kept until cleared).
    std::shared_ptr<NSError> friendsError, playersError, descriptionsError, achievementsError, reportError,
        resetError, scoresError, scoreReportError;

    // What was asked.
    struct ReportedAchievement
    {
        std::string identifier;
        double percent;
        bool banner;
    };
    std::vector<ReportedAchievement> reportedAchievements;
    struct ReportedScore
    {
        std::string leaderboard;
        int64_t value;
    };
    std::vector<ReportedScore> reportedScores;
    int resets = 0;
    // Identity verification answers and the requests made.
    std::string verificationPublicKeyUrl = "https://static.gc.apple.com/public-key/gc-prod-4.cer";
    std::vector<uint8_t> verificationSignature, verificationSalt;
    uint64_t verificationTimestamp = 0;
    std::shared_ptr<NSError> verificationError;
    int verificationRequests = 0;
    int achievementLoads = 0;
    int scoreLoads = 0;

    GameKitLeaderboardData* FindLeaderboard(const std::string& id);

    // Runs a completion as `completion` says.
    void Complete(std::function<void()> handler);
    // Runs held completions in the given order of their indices (all, in
    // order, when empty); those they add stay held. Main thread.
    size_t DeferredCount();
    void RunDeferred(const std::vector<size_t>& order = {});
    // Waits for every worker, including those started by workers.
    void JoinWorkers();

private:
    friend class GKLeaderboard;
    std::recursive_mutex m_Mutex;
    std::vector<std::function<void()>> m_Deferred;
    std::vector<std::thread> m_Workers;
};
