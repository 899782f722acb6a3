/*
 * Plays the game service inside the process: one shared GameKitServer holds players, achievements,
 * leaderboards, preset errors and counters, and the requests of the GK classes read or change it.
 * A request picks its result and error when it is called, then passes a closure to
 * GameKitServer::Complete, which runs it at once, holds it for RunDeferred or starts a thread for
 * it. A late closure therefore still delivers what was picked at the call. RegisterGameKitClasses
 * makes the host classes follow the device profile, and Reset clears collections, errors and
 * counters after waiting for the workers.
 */
#include "platform/ios/GameKit.h"

#include <algorithm>

#include "platform/ios/DeviceProfile.h"

namespace
{
const char* const kGameKitClasses[] = {"GKLeaderboardViewController", "GKScore",
                                       "GKAchievement",               "GKAchievementDescription",
                                       "GKLeaderboard",               "GKPlayer",
                                       "GKAchievementViewController", "GKGameCenterViewController",
                                       "GKLocalPlayer"};

GameKitServer& Server()
{
    return GameKitServer::shared();
}

std::shared_ptr<NSArray> ArrayOf(const std::vector<id>& items)
{
    return std::make_shared<NSArray>(items);
}

template <class T>
std::vector<id> Ids(const std::vector<std::shared_ptr<T>>& items)
{
    // Builds the base-pointer vector that NSArray takes; the objects are shared with the source
    // list, not copied, and keep its order.
    return std::vector<id>(items.begin(), items.end());
}

// Searches the players before the friends, so an identifier in both lists gives the entry from
// players. Entries without an identifier are passed over.
std::shared_ptr<GKPlayer> FindPlayer(const std::string& playerID)
{
    GameKitServer& s = Server();
    for (const auto* list : {&s.players, &s.friends})
        for (const auto& p : *list)
            if (p->playerID() != nullptr && p->playerID()->str() == playerID)
                return p;
    return nullptr;
}
} // namespace

std::shared_ptr<NSData> UIImagePNGRepresentation(const std::shared_ptr<UIImage>& image)
{
    if (image == nullptr)
        return nullptr;
    return std::make_shared<NSData>(image->PngBytes());
}

// ---- players ----

void GKPlayer::loadPhotoForSize(int, GKImageHandler handler)
{
    // The members are copied to locals because the closure may run after this player is gone;
    // capturing this would not keep it alive.
    auto photo = this->photo;
    auto error = photoError;
    Server().Complete([handler, photo, error] { handler(error ? nullptr : photo, error); });
}

bool GKPlayer::respondsToLoadPlayersForIdentifiers()
{
    return true;
}

void GKPlayer::loadPlayersForIdentifiers(const std::shared_ptr<NSArray>& identifiers, GKArrayHandler handler)
{
    GameKitServer& s = Server();
    if (s.playersError != nullptr)
    {
        auto error = s.playersError;
        s.Complete([handler, error] { handler(nullptr, error); });
        return;
    }
    std::vector<id> found;
    // The answer follows the order of the identifiers asked for. Unknown ones and items that are
    // not strings are left out, and a repeated identifier gives its player again.
    for (size_t i = 0; identifiers != nullptr && i < identifiers->count(); ++i)
        if (auto text = As<NSString>(identifiers->objectAtIndex(i)))
            if (auto p = FindPlayer(text->str()))
                found.push_back(p);
    // When nobody is found the handler gets a null array and a null error, not an empty array.
    auto result = found.empty() ? nullptr : ArrayOf(found);
    s.Complete([handler, result] { handler(result, nullptr); });
}

std::shared_ptr<GKLocalPlayer> GKLocalPlayer::localPlayer()
{
    return Server().localPlayer;
}

bool GKLocalPlayer::respondsToSetAuthenticateHandler() const
{
    return Server().newerForms;
}

void GKLocalPlayer::setAuthenticateHandler(
    std::function<void(const std::shared_ptr<UIViewController>&, const std::shared_ptr<NSError>&)> handler)
{
    // Setting the handler only stores and counts it; nothing is called until Answer().
    ++authenticateHandlerSets;
    authenticateHandler = std::move(handler);
}

void GKLocalPlayer::authenticateWithCompletionHandler(GKErrorHandler handler)
{
    ++olderAuthenticateCalls;
    olderHandler = std::move(handler);
}

// Delivers a sign-in outcome to whichever handler is installed, the newer form first. The newer
// handler stays installed and can be answered again, while the older one is used up by a single
// answer and gets no view controller.
void GKLocalPlayer::Answer(const std::shared_ptr<UIViewController>& viewController,
                           const std::shared_ptr<NSError>& error)
{
    if (authenticateHandler)
    {
        // A copy, so the handler may install another one while it runs without destroying itself.
        auto handler = authenticateHandler;
        Server().Complete([handler, viewController, error] { handler(viewController, error); });
    }
    else if (olderHandler)
    {
        auto handler = std::move(olderHandler);
        // A moved-from function has no specified content, so it is emptied explicitly. This comes
        // before Complete, which may run the handler at once; a handler that authenticates again
        // then keeps its new registration.
        olderHandler = nullptr;
        Server().Complete([handler, error] { handler(error); });
    }
}

void GKLocalPlayer::generateIdentityVerificationSignatureWithCompletionHandler(VerificationHandler handler)
{
    GameKitServer& s = Server();
    ++s.verificationRequests;
    auto error = s.verificationError;
    // On an error the URL, signature and salt are null and the timestamp is 0, so the handler gets
    // no partial data.
    auto url = error ? nullptr : std::make_shared<NSURL>(s.verificationPublicKeyUrl);
    auto signature = error ? nullptr : std::make_shared<NSData>(s.verificationSignature);
    auto salt = error ? nullptr : std::make_shared<NSData>(s.verificationSalt);
    uint64_t timestamp = error ? 0 : s.verificationTimestamp;
    s.Complete([handler, url, signature, salt, timestamp, error] { handler(url, signature, salt, timestamp, error); });
}

bool GKLocalPlayer::respondsToLoadFriendPlayers() const
{
    return Server().newerForms;
}

void GKLocalPlayer::loadFriendPlayersWithCompletionHandler(GKArrayHandler handler)
{
    GameKitServer& s = Server();
    auto error = s.friendsError;
    // With no friends and no error this gives an empty array, unlike the older
    // loadFriendsWithCompletionHandler, which gives null.
    auto result = error ? nullptr : ArrayOf(Ids(s.friends));
    s.Complete([handler, result, error] { handler(result, error); });
}

void GKLocalPlayer::loadFriendsWithCompletionHandler(GKArrayHandler handler)
{
    GameKitServer& s = Server();
    auto error = s.friendsError;
    // The older form answers identifiers instead of player objects, and friends without one are
    // dropped.
    std::vector<id> ids;
    for (const auto& f : s.friends)
        if (auto pid = f->playerID())
            ids.push_back(pid);
    auto result = error || ids.empty() ? nullptr : ArrayOf(ids);
    s.Complete([handler, result, error] { handler(result, error); });
}

// ---- achievements ----

void GKAchievementDescription::loadAchievementDescriptionsWithCompletionHandler(GKArrayHandler handler)
{
    GameKitServer& s = Server();
    auto error = s.descriptionsError;
    auto result = error ? nullptr : ArrayOf(Ids(s.descriptions));
    s.Complete([handler, result, error] { handler(result, error); });
}

void GKAchievementDescription::loadImageWithCompletionHandler(GKImageHandler handler)
{
    auto image = this->image;
    auto error = imageError;
    // An error hides the image even when one is set; with neither, the handler gets two nulls.
    Server().Complete([handler, image, error] { handler(error ? nullptr : image, error); });
}

std::shared_ptr<GKAchievement> GKAchievement::initWithIdentifier(const std::string& identifier)
{
    auto a = std::make_shared<GKAchievement>();
    a->identifier = std::make_shared<NSString>(identifier);
    return a;
}

void GKAchievement::loadAchievementsWithCompletionHandler(GKArrayHandler handler)
{
    GameKitServer& s = Server();
    ++s.achievementLoads;
    auto error = s.achievementsError;
    // The player's objects are copies of the server's.
    std::vector<id> copies;
    // A percentComplete changed on a loaded object thus stays with the caller until it is
    // reported.
    for (const auto& a : s.achievements)
        copies.push_back(std::make_shared<GKAchievement>(*a));
    auto result = error ? nullptr : ArrayOf(copies);
    s.Complete([handler, result, error] { handler(result, error); });
}

bool GKAchievement::respondsToReportAchievements()
{
    return Server().newerForms;
}

void GKAchievement::reportAchievements(const std::shared_ptr<NSArray>& achievements, GKErrorHandler handler)
{
    GameKitServer& s = Server();
    auto error = s.reportError;
    // A null array reports nothing, and items of another class are skipped; the handler is called
    // either way.
    for (size_t i = 0; achievements != nullptr && i < achievements->count(); ++i)
        if (auto a = As<GKAchievement>(achievements->objectAtIndex(i)))
        {
            // The attempt is logged even when an error is set, with "" for a missing identifier.
            // Only the stored achievements depend on success.
            s.reportedAchievements.push_back(
                {a->identifier ? a->identifier->str() : "", a->percentComplete, a->showsCompletionBanner});
            if (error == nullptr)
            {
                // Matches by identifier and replaces the stored entry whatever its progress, so a
                // report of 50 over a stored 80 leaves 50. An achievement without an identifier
                // matches nothing and is added each time.
                auto stored = std::find_if(s.achievements.begin(), s.achievements.end(), [&](const auto& x) {
                    return x->identifier && a->identifier && x->identifier->str() == a->identifier->str();
                });
                // Stores a copy, so that the caller's later changes to its object do not reach the
                // server unreported.
                auto copy = std::make_shared<GKAchievement>(*a);
                if (stored != s.achievements.end())
                    *stored = copy;
                else
                    s.achievements.push_back(copy);
            }
        }
    s.Complete([handler, error] { handler(error); });
}

void GKAchievement::reportAchievementWithCompletionHandler(GKErrorHandler handler)
{
    // shared_from_this needs an object already owned by a shared_ptr, as initWithIdentifier makes
    // it; on a plain stack object it throws.
    auto self = std::static_pointer_cast<GKAchievement>(shared_from_this());
    // The older form reports one; the server treats it as a list of one.
    const bool newer = Server().newerForms;
    Server().newerForms = true;
    reportAchievements(ArrayOf({self}), std::move(handler));
    Server().newerForms = newer;
}

void GKAchievement::resetAchievementsWithCompletionHandler(GKErrorHandler handler)
{
    GameKitServer& s = Server();
    // Counts the attempts, failed ones included; the achievements are cleared only when no error
    // is set.
    ++s.resets;
    auto error = s.resetError;
    if (error == nullptr)
        s.achievements.clear();
    s.Complete([handler, error] { handler(error); });
}

// ---- scores and leaderboards ----

bool GKScore::respondsToLeaderboardIdentifier() const
{
    return Server().newerForms;
}

std::shared_ptr<GKScore> GKScore::initWithLeaderboardIdentifier(const std::string& identifier)
{
    auto score = std::make_shared<GKScore>();
    score->SetLeaderboard(identifier);
    return score;
}

std::shared_ptr<GKScore> GKScore::initWithCategory(const std::string& category)
{
    // Category and leaderboard identifier are the same string here, so scores made either way are
    // logged alike.
    return initWithLeaderboardIdentifier(category);
}

bool GKScore::respondsToReportScores()
{
    return Server().newerForms;
}

void GKScore::reportScores(const std::shared_ptr<NSArray>& scores, GKErrorHandler handler)
{
    GameKitServer& s = Server();
    auto error = s.scoreReportError;
    // Reported scores only go to the log. The leaderboard data that
    // loadScoresWithCompletionHandler reads is not changed, so a reported score does not appear on
    // a board by itself.
    for (size_t i = 0; scores != nullptr && i < scores->count(); ++i)
        if (auto score = As<GKScore>(scores->objectAtIndex(i)))
            s.reportedScores.push_back({score->leaderboardIdentifier() ? score->leaderboardIdentifier()->str() : "",
                                        score->value});
    s.Complete([handler, error] { handler(error); });
}

void GKScore::reportScoreWithCompletionHandler(GKErrorHandler handler)
{
    auto self = std::static_pointer_cast<GKScore>(shared_from_this());
    reportScores(ArrayOf({self}), std::move(handler));
}

std::shared_ptr<GKLeaderboard> GKLeaderboard::init()
{
    return std::make_shared<GKLeaderboard>();
}

std::shared_ptr<GKLeaderboard> GKLeaderboard::initWithPlayerIDs(const std::shared_ptr<NSArray>& ids)
{
    // The identifiers become the board's filter. An empty filter means no restriction when scores
    // load, so a null or empty list selects the scores of everyone.
    auto board = init();
    for (size_t i = 0; ids != nullptr && i < ids->count(); ++i)
        if (auto text = As<NSString>(ids->objectAtIndex(i)))
            board->playerFilter.push_back(text->str());
    return board;
}

std::shared_ptr<GKLeaderboard> GKLeaderboard::initWithPlayers(const std::shared_ptr<NSArray>& players)
{
    auto board = init();
    for (size_t i = 0; players != nullptr && i < players->count(); ++i)
        if (auto p = As<GKPlayer>(players->objectAtIndex(i)))
            if (p->playerID() != nullptr)
                board->playerFilter.push_back(p->playerID()->str());
    return board;
}

bool GKLeaderboard::respondsToIdentifier() const
{
    return Server().newerForms;
}

bool GKLeaderboard::isLoading() const
{
    // A count and not a flag, since several loads may overlap; it is read atomically because
    // worker threads lower it.
    return m_LoadsInFlight.load() > 0;
}

void GKLeaderboard::loadScoresWithCompletionHandler(GKArrayHandler handler)
{
    GameKitServer& s = Server();
    ++s.scoreLoads;
    // Raised before Complete, which in Immediate mode runs the closure, and so lowers the count,
    // before it returns.
    ++m_LoadsInFlight;
    auto self = std::static_pointer_cast<GKLeaderboard>(shared_from_this());
    std::shared_ptr<NSError> error = s.scoresError;
    std::shared_ptr<NSArray> result;
    if (error == nullptr)
    {
        // An unknown leaderboard is not an error: the handler gets two nulls, and the title, local
        // score and maximum range keep their earlier values.
        GameKitLeaderboardData* data = s.FindLeaderboard(m_Identifier);
        std::vector<id> picked;
        if (data != nullptr)
        {
            std::vector<std::shared_ptr<GKScore>> eligible;
            for (const auto& score : data->scores)
            {
                const auto pid = score->playerID();
                if (playerFilter.empty() ||
                    (pid && std::find(playerFilter.begin(), playerFilter.end(), pid->str()) != playerFilter.end()))
                    eligible.push_back(score);
            }
            // The range counts from 1 and applies after the filter. Location 3 with length 2
            // starts at index 2 and picks indexes 2 and 3, the third and fourth eligible scores;
            // location 0 is treated like 1.
            const uint64_t first = range.location > 0 ? range.location - 1 : 0;
            // Comparing the distance from the start avoids first + length, which could overflow
            // for a very large length.
            for (uint64_t i = first; i < eligible.size() && i - first < range.length; ++i)
                picked.push_back(eligible[i]);
            // These change during the call itself, before the handler runs, even when completion
            // is deferred.
            m_LocalScore = data->localPlayerScore;
            m_MaxRange = data->maxRange;
            m_Title = data->hasTitle ? std::make_shared<NSString>(data->title) : nullptr;
        }
        result = picked.empty() ? nullptr : ArrayOf(picked);
    }
    // Holding self keeps the board alive until the answer. The count drops before the handler is
    // called, so isLoading() is already false inside it unless another load is pending.
    s.Complete([self, handler, result, error] {
        --self->m_LoadsInFlight;
        handler(result, error);
    });
}

std::shared_ptr<GKGameCenterViewController> GKGameCenterViewController::New()
{
    // Goes through the class registry, so the object comes from the factory that
    // RegisterGameKitClasses installed under this name.
    return As<GKGameCenterViewController>(MakeHostObject("GKGameCenterViewController"));
}

bool GKGameCenterViewController::respondsToLeaderboardIdentifier() const
{
    return Server().newerForms;
}

void GKGameCenterViewController::Finish()
{
    // Passes the delegate an owning pointer, which also keeps the controller alive if the delegate
    // drops its own reference during the call.
    auto self = std::static_pointer_cast<GKGameCenterViewController>(shared_from_this());
    if (auto d = gameCenterDelegate())
        d->gameCenterViewControllerDidFinish(self);
}

void RegisterGameKitClasses()
{
    // Reads the profile at the time of the call, so it has to be called again after the profile
    // changes. Without the kit the names are unregistered, which undoes an earlier registration.
    const bool present = GetDeviceProfile().HasKit("GameKit");
    for (const char* name : kGameKitClasses)
    {
        if (!present)
        {
            UnregisterHostClass(name);
            continue;
        }
        if (std::string(name) == "GKGameCenterViewController")
            RegisterHostClass(name, [] { return id(std::make_shared<GKGameCenterViewController>()); });
        else
            RegisterHostClass(name, [] { return id(std::make_shared<NSObject>()); });
    }
}

// ---- the server ----

GameKitServer& GameKitServer::shared()
{
    static GameKitServer server;
    return server;
}

void GameKitServer::Reset()
{
    // The workers are joined first because their handlers may still use the state cleared below.
    JoinWorkers();
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        // Held handlers are dropped without being called, so their requests get no answer.
        m_Deferred.clear();
    }
    newerForms = true;
    completion = GameKitCompletion::Immediate;
    // A new object, which drops the old player's handlers and counts; a pointer obtained before
    // the reset still refers to the old player.
    localPlayer = std::make_shared<GKLocalPlayer>();
    friends.clear();
    players.clear();
    descriptions.clear();
    achievements.clear();
    leaderboards.clear();
    friendsError = playersError = descriptionsError = achievementsError = reportError = resetError = scoresError =
        scoreReportError = nullptr;
    reportedAchievements.clear();
    reportedScores.clear();
    resets = achievementLoads = scoreLoads = 0;
    verificationSignature.clear();
    verificationSalt.clear();
    verificationTimestamp = 0;
    verificationError = nullptr;
    verificationRequests = 0;
}

// The result points into the leaderboards collection, so it must not be kept across Reset(), which
// clears that collection.
GameKitLeaderboardData* GameKitServer::FindLeaderboard(const std::string& id)
{
    for (auto& entry : leaderboards)
        if (entry.first == id)
            return &entry.second;
    return nullptr;
}

void GameKitServer::Complete(std::function<void()> handler)
{
    switch (completion)
    {
    case GameKitCompletion::Immediate:
        // Runs on the caller's stack before the request returns, and with no lock held, so the
        // handler is free to make further requests.
        handler();
        break;
    case GameKitCompletion::Deferred: {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        m_Deferred.push_back(std::move(handler));
        break;
    }
    case GameKitCompletion::Worker: {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        // The thread starts at once and may finish before this returns. Its handle is kept so that
        // JoinWorkers can wait for it.
        m_Workers.emplace_back(std::move(handler));
        break;
    }
    }
}

size_t GameKitServer::DeferredCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Deferred.size();
}

// Runs held handlers, all of them in arrival order when the order is empty, else those named by
// index. With A, B and C held, {2, 0} runs C and then A, and B stays held.
void GameKitServer::RunDeferred(const std::vector<size_t>& order)
{
    std::vector<std::function<void()>> held;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        // Taking the list out lets the handlers run without the lock. Whatever they defer goes
        // into the emptied m_Deferred and waits for a later call.
        held.swap(m_Deferred);
    }
    if (order.empty())
    {
        for (auto& h : held)
            h();
        return;
    }
    for (size_t index : order)
        if (index < held.size() && held[index])
        {
            // Emptying the slot before the call makes a repeated index harmless; an index beyond
            // the list is skipped as well.
            auto h = std::move(held[index]);
            held[index] = nullptr;
            h();
        }
    // Those not named stay held, before any added meanwhile.
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // In the example above, B comes first in the new list and is index 0 in the next call,
    // followed by anything deferred while C and A ran.
    std::vector<std::function<void()>> rest;
    for (auto& h : held)
        if (h)
            rest.push_back(std::move(h));
    for (auto& h : m_Deferred)
        rest.push_back(std::move(h));
    m_Deferred.swap(rest);
}

void GameKitServer::JoinWorkers()
{
    // Repeats until no worker is left, since a handler being joined may make a request that starts
    // another.
    for (;;)
    {
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::recursive_mutex> lock(m_Mutex);
            // The handles are swapped out so that joining happens without the lock: a worker that
            // needs it in Complete would otherwise block for good. A worker's handler must not
            // call this or Reset(), as a thread cannot join itself.
            workers.swap(m_Workers);
        }
        if (workers.empty())
            return;
        for (auto& t : workers)
            t.join();
    }
}
