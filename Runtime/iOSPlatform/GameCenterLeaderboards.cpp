// Game Center scores and leaderboards: reporting a score, the platform's
// top-score load, the script leaderboard's load with its native partner,
// and the leaderboard view.

#include <atomic>
#include <cmath>
#include <mutex>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/iOSPlatform/GameCenterPlatform.h"
#include "platform/ios/GameKit.h"
#include "platform/ios/HostApplication.h"

namespace
{
// The native partner of one script GcLeaderboard. The script object holds one
// reference and each load in flight another, so a Dispose during a load
// leaves the partner alive until the load's completion has run.
struct NativeLeaderboard
{
    // Guards the leaderboard pointer below, which a completion on another thread may set while
    // script calls read or clear it.
    std::mutex mutex;
    std::shared_ptr<GKLeaderboard> leaderboard;
    // A plain pointer that roots nothing. GameCenterLoadScores makes a GC handle from it, so that
    // the script object stays alive until ScoresLoaded has filled it.
    ScriptingObjectPtr scriptLeaderboard = nullptr;
    // Starts at one for the script object's own reference. In a load without user ids whose answer
    // comes later, the count goes to 2 for the creation, 3 when GameCenterLoadScores retains, 2
    // when the creation lets go, 1 after ScoresLoaded and 0 on Dispose, which deletes the partner.
    std::atomic<int> references{1};

    void Retain() { ++references; }
    void Release()
    {
        // Decrement and test are one atomic step, so a single caller sees zero and deletes. Nobody
        // may touch the partner after giving up their own reference.
        if (--references == 0)
            DeleteObjectWithLabel(this, kMemNewDelete);
    }
    std::shared_ptr<GKLeaderboard> Get()
    {
        // Returns a copy of the shared pointer, so the caller can go on using the board after the
        // lock is gone, even if Dispose clears the field meanwhile.
        std::lock_guard<std::mutex> lock(mutex);
        return leaderboard;
    }
};

NativeLeaderboard* PartnerOf(ScriptingObjectPtr self)
{
    // Reads the pointer that LoadScores stored in the script object. It is null again after
    // Dispose, so callers must test it.
    return static_cast<NativeLeaderboard*>(ScriptingObjectGetCachedPtr(self));
}

// The leaderboard view's delegate: lives from showing to finishing.
class LeaderboardWrapper final : public UIViewController, public GKGameCenterControllerDelegate
{
public:
    const char* ClassName() const override { return "LeaderboardWrapper"; }
    void gameCenterViewControllerDidFinish(const std::shared_ptr<GKGameCenterViewController>&) override
    {
        // s_Instance may hold the last strong reference to this object. The local copy keeps it
        // alive until the method returns, while clearing s_Instance first lets the next show start
        // with a fresh wrapper.
        std::shared_ptr<LeaderboardWrapper> keep = s_Instance;
        s_Instance.reset();
        if (std::shared_ptr<UIViewController> root = GameCenterRootViewController())
            root->dismissViewControllerAnimated(true, nullptr);
        // Gives back the focus that ShowLeaderboardView took away when it presented the view.
        GameCenterBroadcastFocus(true);
    }
    // Keeps the shown controller alive as long as the wrapper; each call of ShowLeaderboardView
    // replaces it.
    std::shared_ptr<GKGameCenterViewController> m_LeaderboardController;
    static std::shared_ptr<LeaderboardWrapper> s_Instance;
};
std::shared_ptr<LeaderboardWrapper> LeaderboardWrapper::s_Instance;

std::string Utf8(ScriptingStringPtr string)
{
    // The copy is made by length, so it doesn't depend on a terminating zero and outlives the
    // temporary script text.
    const CoreString text = ScriptingStringToUTF8(string);
    return std::string(text.c_str(), text.size());
}

void FillScoreData(GcScoreData& data, const std::shared_ptr<GKScore>& score)
{
    // Chooses between the newer and older selectors by asking the score itself. The same answer
    // decides below whether the player id comes from the player object or straight from the score.
    const bool newer = score->respondsToLeaderboardIdentifier();
    data.leaderboardID = GameCenterScriptText(newer ? score->leaderboardIdentifier() : score->category());
    // The script struct carries the 64-bit score as two 32-bit halves. A value of 4294967298 gives
    // low 2 and high 1; a value of -1 gives -1 in both halves.
    const uint64_t value = uint64_t(score->value);
    data.valueLow = int32_t(uint32_t(value & 0xFFFFFFFFu));
    data.valueHigh = int32_t(uint32_t(value >> 32));
    // Whole seconds since 1970, with the fraction cut off toward zero: 1000.9 becomes 1000. A
    // score without a date gets 0.
    data.date = score->date != nullptr ? int32_t(std::trunc(score->date->timeIntervalSince1970())) : 0;
    data.formattedValue = GameCenterScriptText(score->formattedValue);
    std::shared_ptr<NSString> playerID;
    if (newer)
        playerID = score->player() != nullptr ? score->player()->playerID() : nullptr;
    else
        playerID = score->playerID();
    data.playerID = GameCenterScriptText(playerID);
    data.rank = int32_t(score->rank);
}

std::string TextOrNull(const std::shared_ptr<NSString>& text)
{
    // Serves the log lines only; script data keeps a missing text as null through
    // GameCenterScriptText.
    return text != nullptr ? text->str() : "(null)";
}

void SetLeaderboardID(const std::shared_ptr<GKLeaderboard>& board, const std::string& boardId)
{
    // The board must have its id before the load starts, under whichever of the two names this
    // system's kit understands.
    if (board->respondsToIdentifier())
        board->setIdentifier(boardId);
    else
        board->setCategory(boardId);
}

void InvokeOnLeaderboard(ScriptingObjectPtr target, const char* method, void (*add)(ScriptingInvocation&, void*),
                         void* value)
{
    // A missing target or method skips the call without an error, so one absent setter doesn't
    // stop the rest of the results from being delivered.
    if (target == nullptr)
        return;
    ScriptingInvocation call(target, method);
    if (call.method == nullptr)
        return;
    // The captureless lambda becomes a plain function pointer and gets its value through the
    // untyped pointer. Invoke runs before this function returns, so callers may pass addresses of
    // their locals.
    add(call, value);
    call.Invoke();
}

// The completion of a score load (attached for its whole run when off the
// main thread). `partner` is null for the platform's top-score load; with a
// partner, `scriptHandle` keeps the script leaderboard alive for the load.
void ScoresLoaded(const std::shared_ptr<NSArray>& scores, const std::shared_ptr<NSError>& error,
                  const std::shared_ptr<GKLeaderboard>& board, NativeLeaderboard* partner,
                  ScriptingGCHandle scriptHandle, ScriptingGCHandle callbackHandle)
{
    const int n = scores != nullptr ? int(scores->count()) : 0;
    // Created before the error test because the platform's top-score path hands the array to
    // script on failure too. A null score list gives length 0.
    ScriptingArrayPtr array = ScriptingArrayNew(GameCenterScriptClass("GcScoreData"), sizeof(GcScoreData), n);
    ScriptingObjectPtr scriptLeaderboard = ScriptingGCHandleGetTarget(scriptHandle);
    if (error != nullptr)
    {
        NSLog("Failed to load scores %@\n", GameCenterErrorText(error).c_str());
        // The queue takes over the callback handle here and frees it after the call, so this path
        // must not free it again.
        if (partner != nullptr)
            GameCenterQueueCallback("LeaderboardCallbackWrapper", callbackHandle,
                                    GameCenterArgs().Callback().Int(0));
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            auto score = As<GKScore>(scores->objectAtIndex(size_t(i)));
            // A skipped element leaves its slot unfilled instead of moving later scores down:
            // index i in the script array stays index i of the kit's list.
            if (score == nullptr || array == nullptr)
                continue;
            const bool newer = score->respondsToLeaderboardIdentifier();
            std::shared_ptr<NSString> pid =
                newer ? (score->player() ? score->player()->playerID() : nullptr) : score->playerID();
            NSLog("Nr %d: %@ - %@ - %@\n", i, TextOrNull(pid).c_str(), TextOrNull(score->formattedValue).c_str(),
                  score->date ? score->date->description().c_str() : "(null)");
            FillScoreData(*static_cast<GcScoreData*>(ScriptingArrayElementAddress(array, i, sizeof(GcScoreData))),
                          score);
        }
        if (partner != nullptr)
        {
            // The setters run directly, while the success callback further down is only queued.
            // The script leaderboard is therefore filled before its callback runs.
            InvokeOnLeaderboard(
                scriptLeaderboard, "SetScores",
                [](ScriptingInvocation& c, void* v) { c.AddArray(static_cast<ScriptingArrayPtr>(v)); }, array);
            // The kit may have no score for the local player; SetLocalScore is then not called at
            // all.
            if (std::shared_ptr<GKScore> local = board->localPlayerScore())
            {
                GcScoreData data;
                FillScoreData(data, local);
                InvokeOnLeaderboard(
                    scriptLeaderboard, "SetLocalScore", [](ScriptingInvocation& c, void* v) { c.AddStruct(v); },
                    &data);
            }
            // The script side takes a 32-bit count, so only the low half is kept: 0x100000005
            // would become 5.
            uint32_t maxRange = uint32_t(board->maxRange() & 0xFFFFFFFFu);
            ScriptingObjectPtr boxed =
                ScriptingBox(ScriptingClassFromImage(ScriptingGetCorlib(), "System", "UInt32"), &maxRange);
            // The managed parameter is a uint: it takes the boxed value's
            // address, not the box.
            InvokeOnLeaderboard(
                scriptLeaderboard, "SetMaxRange", [](ScriptingInvocation& c, void* v) {
                    c.AddStruct(ScriptingUnbox(static_cast<ScriptingObjectPtr>(v)));
                },
                boxed);
            std::shared_ptr<NSString> title = board->title();
            // A missing title reaches script as an empty string rather than null. The local string
            // lives past the call that reads its characters.
            const std::string titleText = title != nullptr ? title->str() : "";
            InvokeOnLeaderboard(
                scriptLeaderboard, "SetTitle",
                [](ScriptingInvocation& c, void* v) { c.AddString(static_cast<const std::string*>(v)->c_str()); },
                const_cast<std::string*>(&titleText));
            GameCenterQueueCallback("LeaderboardCallbackWrapper", callbackHandle,
                                    GameCenterArgs().Callback().Int(1));
        }
    }
    if (partner == nullptr)
    {
        // The platform's load answers at once instead of through the queue, on errors as well. The
        // handle must stay valid until the call is over, so it is freed right after it.
        GameCenterInvoke("ScoreLoaderCallbackWrapper",
                         GameCenterArgs().Callback().Object(reinterpret_cast<ScriptingObjectPtr>(array)),
                         ScriptingGCHandleGetTarget(callbackHandle));
        ScriptingGCHandleFree(callbackHandle);
    }
    // Freed only after the last setter, since this handle is what keeps scriptLeaderboard from
    // being collected during the calls above.
    ScriptingGCHandleFree(scriptHandle);
    // Drops the reference taken in GameCenterLoadScores. It comes last because it may delete the
    // partner if the script object was disposed during the load.
    if (partner != nullptr)
        partner->Release();
}

void GameCenterLoadScores(const std::shared_ptr<GKLeaderboard>& board, NativeLeaderboard* partner,
                          ScriptingGCHandle callbackHandle)
{
    ScriptingGCHandle scriptHandle = kScriptingGCHandleNone;
    if (partner != nullptr)
    {
        // Both the reference and the handle are taken before the request starts, as the completion
        // may already run on another thread before loadScores returns. ScoresLoaded gives both
        // back.
        partner->Retain();
        scriptHandle = ScriptingGCHandleNew(partner->scriptLeaderboard);
    }
    // The captured board keeps the kit's leaderboard alive until the answer, even if Dispose has
    // cleared the partner's pointer.
    board->loadScoresWithCompletionHandler([board, partner, scriptHandle, callbackHandle](
                                               const std::shared_ptr<NSArray>& scores,
                                               const std::shared_ptr<NSError>& error) {
        GameCenterRunCompletion([board, partner, scriptHandle, callbackHandle, scores, error] {
            ScoresLoaded(scores, error, board, partner, scriptHandle, callbackHandle);
        });
    });
}

void ShowLeaderboardView(const std::string* leaderboardID, int32_t timeScope)
{
    // An existing wrapper is reused, so showing again before the finish call keeps the same
    // delegate.
    if (LeaderboardWrapper::s_Instance == nullptr)
        LeaderboardWrapper::s_Instance = std::make_shared<LeaderboardWrapper>();
    std::shared_ptr<LeaderboardWrapper> wrapper = LeaderboardWrapper::s_Instance;
    wrapper->m_LeaderboardController =
        GameKitClassPresent(kGKGameCenterViewController) ? GKGameCenterViewController::New() : nullptr;
    std::shared_ptr<GKGameCenterViewController> view = wrapper->m_LeaderboardController;
    // Without the view class the function leaves before the focus broadcast, because no finish
    // call would come to restore the focus.
    if (view == nullptr)
        return;
    view->setGameCenterDelegate(wrapper);
    view->setViewState(0);
    // A null id leaves the choice of board to the view, and the time scope is then ignored.
    if (leaderboardID != nullptr)
    {
        if (view->respondsToLeaderboardIdentifier())
            view->setLeaderboardIdentifier(*leaderboardID);
        else
            view->setLeaderboardCategory(*leaderboardID);
        view->setLeaderboardTimeScope(timeScope);
    }
    if (std::shared_ptr<UIViewController> root = GameCenterRootViewController())
        root->presentViewController(view, true, nullptr);
    GameCenterBroadcastFocus(false);
}
} // namespace

void GameCenter_Internal_ReportScore(int64_t value, ScriptingStringPtr leaderboardID, ScriptingObjectPtr callback)
{
    if (!GameKitClassPresent(kGKScore))
        return;
    const std::string boardId = Utf8(leaderboardID);
    // As an allocated, not yet initialised score answers the selector test.
    const bool newer = std::make_shared<GKScore>()->respondsToLeaderboardIdentifier();
    std::shared_ptr<GKScore> score = newer ? GKScore::initWithLeaderboardIdentifier(boardId) : GKScore::initWithCategory(boardId);
    score->value = value;
    // Keeps the script callback alive until the kit answers; the queue frees the handle once the
    // callback has run.
    const ScriptingGCHandle handle = ScriptingGCHandleNew(callback);
    // Only queues and makes no script call, so the completion can run on a thread that isn't
    // attached. Script gets 1 for success and 0 for an error.
    GKErrorHandler completion = [handle](const std::shared_ptr<NSError>& error) {
        GameCenterQueueCallback("ScoreCallbackWrapper", handle,
                                GameCenterArgs().Callback().Int(error != nullptr ? 0 : 1));
    };
    // Newer kits report a batch through the class, here an array of one score; older ones report
    // through the score itself. Both use the same completion.
    if (GKScore::respondsToReportScores())
        GKScore::reportScores(std::make_shared<NSArray>(std::vector<id>{score}), completion);
    else
        score->reportScoreWithCompletionHandler(completion);
}

void GameCenter_Internal_LoadScores(ScriptingStringPtr leaderboardID, ScriptingObjectPtr callback)
{
    if (!GameKitClassPresent(kGKLeaderboard))
        return;
    std::shared_ptr<GKLeaderboard> board = GKLeaderboard::init();
    SetLeaderboardID(board, Utf8(leaderboardID));
    board->setTimeScope(2);
    // Location 1 and length 1: ranks start at one, so this asks for the top score alone.
    board->setRange(NSRange{1, 1});
    // Held until the direct answer, which may come in a later frame.
    GameCenterLoadScores(board, nullptr, ScriptingGCHandleNew(callback));
}

void GameCenter_Internal_ShowLeaderboardUI()
{
    ShowLeaderboardView(nullptr, 0);
}

void GameCenter_Internal_ShowSpecificLeaderboardUI(ScriptingStringPtr leaderboardID, int32_t timeScope)
{
    const std::string boardId = Utf8(leaderboardID);
    // The pointer to the local string is enough, since the view copies or reads the id before
    // ShowLeaderboardView returns.
    ShowLeaderboardView(&boardId, timeScope);
}

void GcLeaderboard_Internal_LoadScores(ScriptingObjectPtr self, ScriptingStringPtr leaderboardID, int32_t from,
                                       int32_t count, ScriptingArrayPtr userIds, int32_t playerScope,
                                       int32_t timeScope, ScriptingObjectPtr callback)
{
    if (self == nullptr)
        return;
    // A repeated load replaces the partner; the old one goes once its own
    // load (if any) has finished.
    if (NativeLeaderboard* previous = PartnerOf(self))
        previous->Release();
    NativeLeaderboard* partner = NewWithLabel<NativeLeaderboard>(kMemNewDelete);
    // The partner is attached before the kit is checked, so Loading and Dispose find one even when
    // no load can start; its board is then still null.
    partner->scriptLeaderboard = self;
    ScriptingObjectSetCachedPtr(self, partner);
    if (!GameKitClassPresent(kGKLeaderboard))
        return;

    const std::string boardId = Utf8(leaderboardID);
    const ScriptingGCHandle callbackHandle = ScriptingGCHandleNew(callback);
    // Held by the creation until it hands the partner to the load.
    partner->Retain();
    // Common end of the ways to create a board. It publishes the board, configures it, starts the
    // load and then drops the creation's reference, so it must run exactly once per LoadScores
    // call.
    auto withLeaderboard = [partner, boardId, from, count, playerScope, timeScope,
                            callbackHandle](const std::shared_ptr<GKLeaderboard>& board) {
        {
            // With user ids this can run on a completion thread while the script thread is in
            // Loading or Dispose. The lock covers just the pointer, not the setup that follows.
            std::lock_guard<std::mutex> lock(partner->mutex);
            partner->leaderboard = board;
        }
        SetLeaderboardID(board, boardId);
        board->setTimeScope(timeScope);
        board->setPlayerScope(playerScope);
        // The script's start and count map straight to location and length: from 1 with count 25
        // asks for ranks 1 to 25.
        board->setRange(NSRange{uint64_t(int64_t(from)), uint64_t(int64_t(count))});
        GameCenterLoadScores(board, partner, callbackHandle);
        partner->Release();
    };

    const int32_t idCount = ScriptingArrayLength(userIds);
    // Null means no player filter, so the player scope decides whose scores come back. An empty
    // array is not null and takes the path with ids.
    if (userIds == nullptr)
    {
        withLeaderboard(GKLeaderboard::init());
        return;
    }
    std::vector<id> ids;
    for (int32_t i = 0; i < idCount; ++i)
        ids.push_back(std::make_shared<NSString>(
            Utf8(reinterpret_cast<ScriptingStringPtr>(ScriptingArrayGetElement(userIds, i)))));
    auto idArray = std::make_shared<NSArray>(std::move(ids));
    // The newer interface wants player objects, so the ids are resolved first and the board is
    // created in that answer. The older one takes the ids directly.
    if (GKPlayer::respondsToLoadPlayersForIdentifiers())
    {
        GKPlayer::loadPlayersForIdentifiers(
            idArray, [withLeaderboard](const std::shared_ptr<NSArray>& players, const std::shared_ptr<NSError>& error) {
                GameCenterRunCompletion([withLeaderboard, players, error] {
                    if (error != nullptr)
                    {
                        NSLog("Failed to init leaderboard with player ids %@\n", GameCenterErrorText(error).c_str());
                        // If the ids can't be resolved, a board without a player filter is loaded
                        // instead, so the script callback still gets its answer and the creation's
                        // reference is released.
                        withLeaderboard(GKLeaderboard::init());
                    }
                    else
                    {
                        withLeaderboard(GKLeaderboard::initWithPlayers(players));
                    }
                });
            });
        return;
    }
    withLeaderboard(GKLeaderboard::initWithPlayerIDs(idArray));
}

ScriptingBool GcLeaderboard_Loading(ScriptingObjectPtr self)
{
    NativeLeaderboard* partner = PartnerOf(self);
    if (partner == nullptr)
        return 0;
    std::shared_ptr<GKLeaderboard> board = partner->Get();
    // The board is null until withLeaderboard has set it and again after Dispose, so Loading
    // reports 0 while player ids are still being resolved.
    return board != nullptr && board->isLoading() ? 1 : 0;
}

void GcLeaderboard_Dispose(ScriptingObjectPtr self)
{
    NativeLeaderboard* partner = PartnerOf(self);
    if (partner == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(partner->mutex);
        // Only the partner's pointer goes; a load in flight has captured its own copy of the board
        // and runs to its end.
        partner->leaderboard.reset();
    }
    // Cleared before the release, so a second Dispose or a later Loading finds null and not a
    // partner that may have been deleted.
    ScriptingObjectSetCachedPtr(self, nullptr);
    partner->Release();
}

void ResetGameCenterLeaderboards()
{
    // Just drops the wrapper: nothing is dismissed and no focus message is sent.
    LeaderboardWrapper::s_Instance.reset();
}
