// Game Center achievements: descriptions with their images, the player's
// achievements, progress reports through the achievement cache, resets, the
// completion banner and the achievements view.

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/iOSPlatform/GameCenterPlatform.h"
#include "platform/ios/GameKit.h"
#include "platform/ios/HostApplication.h"

namespace
{
// Identifier to the player's achievement object; absent until the first
// successful load or report, and again after a successful reset.
struct AchievementCache
{
    // Recursive because a report with a filled cache keeps the lock while ReportProgressWithCache
    // takes it again, and a completion that runs at once on the same thread would take it once
    // more.
    std::recursive_mutex mutex;
    // Separate from an empty map: a player with no achievements yet still has a cache, so reports
    // need not load the list again.
    bool exists = false;
    std::map<std::string, std::shared_ptr<GKAchievement>> entries;
};
// Built on first use and shared by the whole process; callers lock the mutex before they touch the
// other members.
AchievementCache& Cache()
{
    static AchievementCache cache;
    return cache;
}

// Read when a report is made, so a change affects later reports and not those already sent. Atomic
// because it is written without the cache lock.
std::atomic<bool> g_ShowBanner{false};

// The achievements view's delegate: lives from showing to finishing.
class AchievementWrapper final : public UIViewController, public GKGameCenterControllerDelegate
{
public:
    const char* ClassName() const override { return "AchievementWrapper"; }
    void gameCenterViewControllerDidFinish(const std::shared_ptr<GKGameCenterViewController>& controller) override;
    std::shared_ptr<GKGameCenterViewController> m_AchievementsView;
};
std::shared_ptr<AchievementWrapper> g_AchievementWrapper;

// Undoes what showing the view did: drops the global wrapper, dismisses the controller from the
// root and broadcasts focus as true again, the counterpart of the false sent when the view was
// presented.
void AchievementWrapper::gameCenterViewControllerDidFinish(const std::shared_ptr<GKGameCenterViewController>&)
{
    // The global may hold the last reference to this very object, so the local copy keeps it alive
    // until the method returns.
    std::shared_ptr<AchievementWrapper> keep = g_AchievementWrapper;
    g_AchievementWrapper.reset();
    if (std::shared_ptr<UIViewController> root = GameCenterRootViewController())
        root->dismissViewControllerAnimated(true, nullptr);
    GameCenterBroadcastFocus(true);
}

// For log lines only; a missing string prints as "(null)", the way NSLog prints nil.
std::string Text(const std::shared_ptr<NSString>& text)
{
    return text != nullptr ? text->str() : "(null)";
}

// Queues the answer to one progress report, with the success flag as 1 or 0. Each path through a
// report that has made a handle ends in one call of this.
void Deliver(ScriptingGCHandle handle, bool result)
{
    GameCenterQueueCallback("ProgressCallbackWrapper", handle, GameCenterArgs().Callback().Int(result ? 1 : 0));
}

// One description load: its image counter (each load counts its own).
struct DescriptionLoad
{
    ScriptingGCHandle handle;
    int count;
    // Counts images that are done, whether they loaded, failed or had no usable description. The
    // increment's own result is compared with the total, so exactly one completion sees the final
    // value and triggers the callback.
    std::atomic<int> finishedImages{0};
};

// Uses the class-level call that takes an array when GameKit has it, and otherwise the
// achievement's own method. The completion is moved into whichever branch runs, so it is handed
// over once.
void ReportSingleAchievement(const std::shared_ptr<GKAchievement>& achievement, GKErrorHandler completion)
{
    if (GKAchievement::respondsToReportAchievements())
        GKAchievement::reportAchievements(std::make_shared<NSArray>(std::vector<id>{achievement}),
                                          std::move(completion));
    else
        achievement->reportAchievementWithCompletionHandler(std::move(completion));
}

// Step 4 of a report: the cache decides whether there is anything to send.
void ReportProgressWithCache(const std::string& identifier, double progress, ScriptingGCHandle handle)
{
    AchievementCache& cache = Cache();
    std::shared_ptr<GKAchievement> achievement;
    double previous = -1.0; // -1: a new entry
    bool previousBanner = false;
    {
        std::lock_guard<std::recursive_mutex> lock(cache.mutex);
        auto it = cache.entries.find(identifier);
        if (it != cache.entries.end())
        {
            achievement = it->second;
            // Only a real increase is sent. With 40 cached, a report of 40 or 30 is answered false
            // at once and 55 goes on; an entry at 100 accepts nothing more. The negated comparison
            // also turns away NaN, which is greater than nothing.
            if (achievement->percentComplete >= 100.0 || !(progress > achievement->percentComplete))
            {
                Deliver(handle, false);
                return;
            }
            // Kept for the rollback: a failed report must restore both the percentage and the
            // banner flag that the shared object had before.
            previous = achievement->percentComplete;
            previousBanner = achievement->showsCompletionBanner;
        }
        else
        {
            achievement = GKAchievement::initWithIdentifier(identifier);
            // Stored before the send, so a second report for the same identifier that arrives
            // meanwhile is compared with this one. An identifier not in the cache is sent whatever
            // its progress, even 0.
            cache.entries[identifier] = achievement;
        }
        achievement->showsCompletionBanner = g_ShowBanner;
        // The cached object is the one being sent, so the cache shows the new percentage before
        // the server has answered.
        achievement->percentComplete = progress;
    }
    // The completion captures the object itself as well as the identifier, so that it can tell
    // whether the cache still holds this same object when the answer comes.
    ReportSingleAchievement(achievement, [achievement, identifier, progress, previous, previousBanner,
                                          handle](const std::shared_ptr<NSError>& error) {
        if (error != nullptr)
        {
            // The server did not take it: the cache goes back to what it had,
            // unless a later report has moved it on since.
            AchievementCache& c = Cache();
            std::lock_guard<std::recursive_mutex> lock(c.mutex);
            auto it = c.entries.find(identifier);
            // Three things cancel the rollback: a reset removed the entry, a fresh load put
            // another object in its place, or the percentage moved. If 40 to 55 fails while a
            // report of 70 has already raised the entry, the 70 stays; without that report the
            // entry returns to 40.
            if (it != c.entries.end() && it->second == achievement && achievement->percentComplete == progress)
            {
                // The entry did not exist before this report, so it is removed rather than set to
                // -1. A retry with the same percentage then counts as new and is sent again.
                if (previous < 0.0)
                    c.entries.erase(it);
                else
                {
                    achievement->percentComplete = previous;
                    achievement->showsCompletionBanner = previousBanner;
                }
            }
        }
        Deliver(handle, error == nullptr);
    });
}

// Whole seconds, cut toward zero: 12.9 becomes 12. A missing date gives 0.
int32_t SecondsSince1970(const std::shared_ptr<NSDate>& date)
{
    return date != nullptr ? int32_t(std::trunc(date->timeIntervalSince1970())) : 0;
}
} // namespace

// Loads the descriptions, passes each one to the script side by index, then requests its image.
// The final callback waits until all n indices are accounted for, so scripts hear once per load,
// after the last image has succeeded or failed.
void GameCenter_Internal_LoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    if (!GameKitClassPresent(kGKAchievementDescription))
        return;
    // Made after the class check, so the early return leaves no handle behind. The handle keeps
    // the callback reachable while the request is under way.
    const ScriptingGCHandle handle = ScriptingGCHandleNew(callback);
    GKAchievementDescription::loadAchievementDescriptionsWithCompletionHandler(
        [handle](const std::shared_ptr<NSArray>& descriptions, const std::shared_ptr<NSError>& error) {
            // The list and the error are captured by value, which keeps them alive until the inner
            // function runs.
            GameCenterRunCompletion([handle, descriptions, error] {
                if (error != nullptr)
                {
                    NSLog("Failed to load achievement descriptions %@\n", GameCenterErrorText(error).c_str());
                    // On failure the clear with a count of 0 is queued ahead of the trigger, and
                    // the trigger is still queued so that the caller gets an answer.
                    GameCenterQueueCallback("ClearAchievementDescriptions", kScriptingGCHandleNone,
                                            GameCenterArgs().Int(0));
                    GameCenterQueueCallback("TriggerAchievementDescriptionCallback", handle,
                                            GameCenterArgs().Callback());
                    return;
                }
                const int n = descriptions != nullptr ? int(descriptions->count()) : 0;
                GameCenterInvoke("ClearAchievementDescriptions", GameCenterArgs().Int(n));
                // With no entries no image completion would ever come, so the callback has to be
                // triggered here.
                if (n == 0)
                {
                    GameCenterQueueCallback("TriggerAchievementDescriptionCallback", handle,
                                            GameCenterArgs().Callback());
                    return;
                }
                // Shared by the image completions, which can outlast this function; the last of
                // them to go releases it.
                auto load = std::make_shared<DescriptionLoad>();
                load->handle = handle;
                load->count = n;
                for (int i = 0; i < n; ++i)
                {
                    auto d = As<GKAchievementDescription>(descriptions->objectAtIndex(size_t(i)));
                    if (d == nullptr)
                    {
                        // An unusable entry counts as a finished image. Otherwise, with 3 entries
                        // and 1 unusable, the counter would stop at 2 and the callback would never
                        // be triggered. The check is needed here too, because this entry may be
                        // the last one counted.
                        if (++load->finishedImages == n)
                            GameCenterQueueCallback("TriggerAchievementDescriptionCallback", handle,
                                                    GameCenterArgs().Callback());
                        continue;
                    }
                    GcAchievementDescriptionData data;
                    data.identifier = GameCenterScriptText(d->identifier);
                    data.title = GameCenterScriptText(d->title);
                    data.image = nullptr;
                    data.achievedDescription = GameCenterScriptText(d->achievedDescription);
                    data.unachievedDescription = GameCenterScriptText(d->unachievedDescription);
                    data.hidden = d->isHidden ? 1 : 0;
                    data.points = int32_t(d->maximumPoints);
                    // Sent before the image is requested, so the description at index i is in
                    // place when its image arrives, even if the image completion runs at once.
                    GameCenterInvoke("SetAchievementDescription", GameCenterArgs().Struct(&data).Int(i));
                    d->loadImageWithCompletionHandler(
                        [load, i](const std::shared_ptr<UIImage>& image, const std::shared_ptr<NSError>& e) {
                            GameCenterRunCompletion([load, i, image, e] {
                                const int finished = ++load->finishedImages;
                                // A failed image leaves the description without one but has
                                // already been counted above, so it does not hold up the callback.
                                if (e == nullptr)
                                    GameCenterInvoke(
                                        "SetAchievementDescriptionImage",
                                        GameCenterArgs().Object(GameCenterTextureFromPhoto(image)).Int(i));
                                if (finished == load->count)
                                    GameCenterQueueCallback("TriggerAchievementDescriptionCallback", load->handle,
                                                            GameCenterArgs().Callback());
                            });
                        });
                }
            });
        });
}

// Fetches the player's achievements, replaces the whole cache with them and answers the script
// callback with an array. An error gives an empty array and leaves the cache as it was.
void GameCenter_Internal_LoadAchievements(ScriptingObjectPtr callback)
{
    if (!GameKitClassPresent(kGKAchievement))
        return;
    // Held until the direct answer: the completion may come in a later frame.
    const ScriptingGCHandle handle = ScriptingGCHandleNew(callback);
    GKAchievement::loadAchievementsWithCompletionHandler(
        [handle](const std::shared_ptr<NSArray>& achievements, const std::shared_ptr<NSError>& error) {
            GameCenterRunCompletion([handle, achievements, error] {
                ScriptingClassPtr klass = GameCenterScriptClass("GcAchievementData");
                const int n = error == nullptr && achievements != nullptr ? int(achievements->count()) : 0;
                if (error != nullptr)
                    NSLog("Failed to load achievements %@\n", GameCenterErrorText(error).c_str());
                ScriptingArrayPtr array = ScriptingArrayNew(klass, sizeof(GcAchievementData), n);
                if (error == nullptr)
                {
                    AchievementCache& cache = Cache();
                    std::lock_guard<std::recursive_mutex> lock(cache.mutex);
                    // Fresh objects replace the old ones, so a report still in flight no longer
                    // finds its own object here and its failure will not roll the entry back.
                    cache.entries.clear();
                    cache.exists = true;
                    for (int i = 0; i < n; ++i)
                    {
                        auto a = As<GKAchievement>(achievements->objectAtIndex(size_t(i)));
                        // Skipping leaves the array element at this index unfilled; later elements
                        // keep their own positions.
                        if (a == nullptr)
                            continue;
                        NSLog("Nr %d: %@ - %d - %@\n", i, Text(a->identifier).c_str(), a->isCompleted() ? 1 : 0,
                              a->lastReportedDate ? a->lastReportedDate->description().c_str() : "(null)");
                        if (a->identifier != nullptr)
                            cache.entries[a->identifier->str()] = a;
                        // The cache entry above is stored first, so the cache is filled even when
                        // the script array could not be made.
                        if (array == nullptr)
                            continue;
                        auto* element = static_cast<GcAchievementData*>(
                            ScriptingArrayElementAddress(array, i, sizeof(GcAchievementData)));
                        element->identifier = GameCenterScriptText(a->identifier);
                        element->percentComplete = a->percentComplete;
                        element->completed = a->isCompleted() ? 1 : 0;
                        element->hidden = a->isHidden ? 1 : 0;
                        element->lastReportedDate = SecondsSince1970(a->lastReportedDate);
                    }
                }
                // The cache lock ended with the block above, so script code does not run while
                // this function holds it.
                GameCenterInvoke("AchievementCallbackWrapper",
                                 GameCenterArgs().Callback().Object(reinterpret_cast<ScriptingObjectPtr>(array)),
                                 ScriptingGCHandleGetTarget(handle));
                // Freed only after the callback has been looked up through it and has returned.
                ScriptingGCHandleFree(handle);
            });
        });
}

// Reports through the cache. When the cache exists the decision is made at once; otherwise the
// player's achievements are loaded first, so that progress the server already has is not sent
// again.
void GameCenter_Internal_ReportProgress(ScriptingStringPtr identifierString, double progress,
                                        ScriptingObjectPtr callback)
{
    const CoreString utf8 = ScriptingStringToUTF8(identifierString);
    const std::string identifier(utf8.c_str(), utf8.size());
    if (!GameKitClassPresent(kGKAchievement))
        return;
    const ScriptingGCHandle handle = ScriptingGCHandleNew(callback);
    {
        // The lock is held across the check and the report, so a reset on another thread cannot
        // empty the cache in between. The block releases it before the load below is started.
        AchievementCache& cache = Cache();
        std::lock_guard<std::recursive_mutex> lock(cache.mutex);
        if (cache.exists)
        {
            ReportProgressWithCache(identifier, progress, handle);
            return;
        }
    }
    GKAchievement::loadAchievementsWithCompletionHandler(
        [identifier, progress, handle](const std::shared_ptr<NSArray>& achievements,
                                       const std::shared_ptr<NSError>& error) {
            GameCenterRunCompletion([identifier, progress, handle, achievements, error] {
                // The cache stays absent after a failed load, so the next report tries to load
                // again.
                if (error != nullptr)
                {
                    Deliver(handle, false);
                    return;
                }
                {
                    AchievementCache& cache = Cache();
                    std::lock_guard<std::recursive_mutex> lock(cache.mutex);
                    // Several reports may start loading before the cache exists. The first answer
                    // fills it; later ones must not, because their lists may lack progress that
                    // the first report has recorded since.
                    if (!cache.exists)
                    {
                        cache.entries.clear();
                        for (size_t i = 0; achievements != nullptr && i < achievements->count(); ++i)
                            if (auto a = As<GKAchievement>(achievements->objectAtIndex(i)))
                                if (a->identifier != nullptr)
                                    cache.entries[a->identifier->str()] = a;
                        // Set even when the list was empty or null, as having no achievements is a
                        // valid answer.
                        cache.exists = true;
                    }
                }
                // Runs whether this load or an earlier one filled the cache, and takes the lock
                // again itself.
                ReportProgressWithCache(identifier, progress, handle);
            });
        });
}

// The cache is dropped only once the server confirms the reset; on an error it keeps its entries.
// Scripts get a 1 or a 0 either way.
void GameCenter_Internal_ResetAllAchievements()
{
    if (!GameKitClassPresent(kGKAchievement))
        return;
    GKAchievement::resetAchievementsWithCompletionHandler([](const std::shared_ptr<NSError>& error) {
        GameCenterRunCompletion([error] {
            if (error == nullptr)
            {
                // The server forgot the progress: so does the cache, or a new
                // report below the old percentage would never be sent.
                AchievementCache& cache = Cache();
                std::lock_guard<std::recursive_mutex> lock(cache.mutex);
                cache.entries.clear();
                // Makes the next report load the list again instead of relying on an empty map.
                cache.exists = false;
            }
            GameCenterQueueCallback("TriggerResetAchievementCallback", kScriptingGCHandleNone,
                                    GameCenterArgs().Int(error != nullptr ? 0 : 1));
        });
    });
}

void GameCenter_Internal_ShowDefaultAchievementBanner(ScriptingBool value)
{
    g_ShowBanner = value != 0;
}

// Presents the achievements view from the root controller. The global keeps the delegate alive
// while the view is up, until the finish method lets it go.
void GameCenter_Internal_ShowAchievementsUI()
{
    // A wrapper left from an earlier call is reused and given a new view.
    if (g_AchievementWrapper == nullptr)
        g_AchievementWrapper = std::make_shared<AchievementWrapper>();
    std::shared_ptr<AchievementWrapper> wrapper = g_AchievementWrapper;
    wrapper->m_AchievementsView =
        GameKitClassPresent(kGKGameCenterViewController) ? GKGameCenterViewController::New() : nullptr;
    // Leaves before focus is broadcast as false, since without a view no finish call would come to
    // turn it back to true.
    if (wrapper->m_AchievementsView == nullptr)
        return;
    wrapper->m_AchievementsView->setGameCenterDelegate(wrapper);
    wrapper->m_AchievementsView->setViewState(1);
    if (std::shared_ptr<UIViewController> root = GameCenterRootViewController())
        root->presentViewController(wrapper->m_AchievementsView, true, nullptr);
    GameCenterBroadcastFocus(false);
}

bool GameCenterAchievementCacheExists()
{
    AchievementCache& cache = Cache();
    std::lock_guard<std::recursive_mutex> lock(cache.mutex);
    return cache.exists;
}

// Gives -1 for an identifier that is not cached, which keeps it apart from a cached 0 percent. The
// value may belong to a report the server has not yet answered. The identifier must not be null,
// as a std::string is built from it for the lookup.
double GameCenterCachedPercent(const char* identifier)
{
    AchievementCache& cache = Cache();
    std::lock_guard<std::recursive_mutex> lock(cache.mutex);
    auto it = cache.entries.find(identifier);
    return it != cache.entries.end() ? it->second->percentComplete : -1.0;
}

// Returns the module's shared state to its starting values: no cache, banner off, no view
// delegate. The lock covers just the cache members.
void ResetGameCenterAchievements()
{
    AchievementCache& cache = Cache();
    {
        std::lock_guard<std::recursive_mutex> lock(cache.mutex);
        cache.entries.clear();
        cache.exists = false;
    }
    g_ShowBanner = false;
    g_AchievementWrapper.reset();
}
