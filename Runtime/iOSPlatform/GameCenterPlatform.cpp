// Sections: the kit / platform state / callback delivery / images /
// authentication / players / registration.

#include "Runtime/iOSPlatform/GameCenterPlatform.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <set>

#include "Runtime/Objects/Object.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingManagerAccess.h"
#include "Runtime/Scripting/GameCenterBindingFunctions.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Textures/ImageDecoders.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/iOSPlatform/PlatformEvents.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/GameKit.h"
#include "platform/ios/HostApplication.h"

// The script namespace in which GameCenterScriptClass looks up its classes by name.
const char kGameCenterNamespace[] = "ZazavEngine.SocialPlatforms.GameCenter";

namespace
{
const char kGameKitPath[] = "/System/Library/Frameworks/GameKit.framework";
// Positions matter: LoadGameKit stores the result for name i in present[i], and
// GameKitClassPresent reads it by slot number. A name added or moved here needs the same change in
// the slot enum.
const char* const kGameKitClassNames[kGameKitClassCount] = {
    "GKLeaderboardViewController", "GKScore", "GKAchievement", "GKAchievementDescription", "GKLeaderboard",
    "GKPlayer", "GKAchievementViewController", "GKGameCenterViewController", "GKLocalPlayer"};

// ---- the kit ----

struct GameKitClasses
{
    // Set before the load attempt, so a failed load isn't repeated on each query.
    bool tried = false;
    // All false at first, which makes a missing framework look the same as one without the
    // classes.
    bool present[kGameKitClassCount] = {};
};
// Held during the load attempt too, so a second thread waits for the finished flags instead of
// reading them half filled.
std::mutex g_GameKitMutex;
GameKitClasses g_GameKit;

void LoadGameKit()
{
    // Runs with g_GameKitMutex held by GameKitClassPresent, so it must not ask for a class through
    // that function. If the bundle is missing or fails to load, the flags stay false.
    std::shared_ptr<NSBundle> bundle = NSBundle::bundleWithPath(kGameKitPath);
    if (bundle == nullptr || !bundle->load())
        return;
    // Each class is tested by itself, because a system can have the framework and still lack some
    // of its classes.
    for (int i = 0; i < kGameKitClassCount; ++i)
        g_GameKit.present[i] = HostClassExists(kGameKitClassNames[i]);
}

// ---- platform state ----

struct GameCenterPlatformState
{
    // Decided once, when the state is created, and not tested again until the state is reset.
    bool supported = false;
    // Owns the picture that GameCenter_Internal_UserImage returns: the player's photo or a
    // placeholder.
    ScriptingGCHandle localPlayerImage = kScriptingGCHandleNone;
};
std::mutex g_StateMutex;
GameCenterPlatformState* g_State = nullptr;

GameCenterPlatformState& PlatformState()
{
    // The lock covers the creation, not later use of the returned reference, which
    // ResetGameCenterState invalidates. During creation g_GameKitMutex is taken inside
    // g_StateMutex, so code holding the kit's mutex must not call in here.
    std::lock_guard<std::mutex> lock(g_StateMutex);
    if (g_State == nullptr)
    {
        g_State = new GameCenterPlatformState;
        g_State->supported = GameKitClassPresent(kGKLocalPlayer);
        // The domain later attachments join.
        (void)ScriptingDomainGet();
    }
    return *g_State;
}

// ---- callback delivery ----

struct GameCenterCallback
{
    const char* method = nullptr; // null: a completion's work, run natively
    // Owned by the entry: the drain frees it after the call, and a reset frees it without calling.
    ScriptingGCHandle handle = kScriptingGCHandleNone;
    // Texts are copied into the arguments, but objects and structs are bare pointers. Calls that
    // wait in the queue therefore use integers, texts and the callback marker.
    GameCenterArgs args;
    std::function<void()> work;
};

struct CallbackQueue
{
    // Recursive because the drain holds it while script code or work runs, and that code may queue
    // another entry on the same thread. A plain mutex would deadlock there.
    std::recursive_mutex mutex;
    std::deque<GameCenterCallback> entries;
};
CallbackQueue& TheCallbackQueue()
{
    // Built at the first use, and the language makes that first construction happen once even when
    // several threads arrive together.
    static CallbackQueue queue;
    return queue;
}

// Set by the shell; while it is null there is no root controller and the views are not presented.
GameCenterRootControllerFunction g_RootController = nullptr;

void InvokeNow(const char* method, const GameCenterArgs& args, ScriptingObjectPtr callback)
{
    // The calling thread must be able to run script. A missing class or method ends the call
    // without an error.
    ScriptingClassPtr platform = GameCenterScriptClass("GameCenterPlatform");
    ScriptingMethodPtr target = platform != nullptr ? FindMethodInClassOrBases(platform, method, 0) : nullptr;
    if (target == nullptr)
        return;
    ScriptingInvocation call(target);
    // The items are added in the order in which the builder calls were chained, so that order has
    // to match the script method's parameters.
    for (const GameCenterArgs::Item& item : args.items)
        switch (item.kind)
        {
        case GameCenterArgs::kInt:
            call.AddInt(item.integer);
            break;
        case GameCenterArgs::kString:
            // Keeps a null string apart from an empty one. The cast picks the overload that takes
            // a script string.
            if (item.isNull)
                call.AddString(static_cast<ScriptingStringPtr>(nullptr));
            else
                call.AddString(item.text.c_str());
            break;
        case GameCenterArgs::kObject:
            call.AddObject(static_cast<ScriptingObjectPtr>(item.pointer));
            break;
        case GameCenterArgs::kStruct:
            call.AddStruct(item.pointer);
            break;
        case GameCenterArgs::kCallback:
            // The marker is replaced by the real callback only now, so a queued call can hold a GC
            // handle in place of an object pointer.
            call.AddObject(callback);
            break;
        }
    call.Invoke();
}

// ---- players ----

enum PlayerMode
{
    // The mode selects which script methods receive the list and the photos; user mode also has to
    // find out who is a friend.
    kFriendMode,
    kUserMode
};

// One friends or users request: its completion runs once, when every photo
// has come back (each request counts its own).
struct PlayerRequest
{
    std::function<void()> completion;
    // Atomic because photo answers can arrive on different threads.
    std::atomic<int> completedPhotos{0};
    std::atomic<bool> done{false};
    void Complete()
    {
        // The exchange returns the old value, so only the first call finds false and runs the
        // completion. This matters because the completion passes on a callback handle that may be
        // freed only once.
        if (!done.exchange(true))
            completion();
    }
};
typedef std::shared_ptr<PlayerRequest> PlayerRequestPtr;
typedef std::function<bool(const std::shared_ptr<GKPlayer>&)> IsFriendTest;

std::shared_ptr<NSArray> WithoutErrors(const std::shared_ptr<NSArray>& items, const std::shared_ptr<NSError>& error)
{
    // Turns a failed answer into null, which ProcessUsers and LoadUserIds both treat as an empty
    // list.
    return error != nullptr ? nullptr : items;
}

void ProcessUsers(const std::shared_ptr<NSArray>& players, PlayerMode mode, const PlayerRequestPtr& request,
                  const IsFriendTest& isFriend)
{
    // A null list counts as zero players: the script list is still cleared and the request still
    // completes at the end of the function.
    const int n = players != nullptr ? int(players->count()) : 0;
    GameCenterInvoke(mode == kFriendMode ? "ClearFriends" : "ClearUsers", GameCenterArgs().Int(n));
    for (int i = 0; i < n; ++i)
    {
        auto player = As<GKPlayer>(players->objectAtIndex(size_t(i)));
        if (player == nullptr)
        {
            // Nothing to show, but it still counts toward the request's end.
            if (++request->completedPhotos == n)
                request->Complete();
            continue;
        }
        GcUserProfileData data;
        auto alias = player->alias();
        auto playerID = player->playerID();
        data.userName = GameCenterScriptString(alias ? alias->UTF8String() : nullptr);
        data.userID = GameCenterScriptString(playerID ? playerID->UTF8String() : nullptr);
        data.isFriend = isFriend(player) ? 1 : 0;
        // Stands in until the photo arrives, so script has a picture to show from the start.
        data.image = GameCenterPlaceholderImage();
        // Passes the address of a local struct, which works because GameCenterInvoke makes the
        // call before it returns.
        GameCenterInvoke(mode == kFriendMode ? "SetFriends" : "SetUser", GameCenterArgs().Struct(&data).Int(i));
        // The index travels with the request, since photos may come back in a different order and
        // each one has to reach its own player's entry.
        player->loadPhotoForSize(0, [mode, request, n, i](const std::shared_ptr<UIImage>& photo,
                                                          const std::shared_ptr<NSError>& error) {
            GameCenterRunCompletion([mode, request, n, i, photo, error] {
                GameCenterInvoke(mode == kFriendMode ? "SetFriendImage" : "SetUserImage",
                                 GameCenterArgs().Object(GameCenterImageFromPhoto(photo, error)).Int(i));
                // Counted after the image has been handed over, so the request's callback is
                // queued only when every image call has been made. The atomic increment gives the
                // value n to a single answer.
                if (++request->completedPhotos == n)
                    request->Complete();
            });
        });
    }
    // With no players the loop counts nothing, so the request has to be ended here or its callback
    // would not run.
    if (n == 0)
        request->Complete();
}

void LoadUserIds(const std::shared_ptr<NSArray>& ids, PlayerMode mode, const PlayerRequestPtr& request)
{
    // Nothing to look up, so the kit isn't asked and the request ends at once.
    if (ids == nullptr || ids->count() == 0)
    {
        request->Complete();
        return;
    }
    GKPlayer::loadPlayersForIdentifiers(ids, [mode, request](const std::shared_ptr<NSArray>& players,
                                                             const std::shared_ptr<NSError>& error) {
        GameCenterRunCompletion([mode, request, players, error] {
            // A failed lookup ends the request without touching the script lists, because
            // ProcessUsers, which clears them, isn't reached.
            if (players == nullptr || error != nullptr)
            {
                request->Complete();
                return;
            }
            if (mode == kFriendMode)
            {
                // These ids came from the friend list itself, so every player counts as a friend.
                ProcessUsers(players, kFriendMode, request, [](const std::shared_ptr<GKPlayer>&) { return true; });
                return;
            }
            std::shared_ptr<GKLocalPlayer> local = GKLocalPlayer::localPlayer();
            // Kits with this selector load the friends as players, and the friend flag then comes
            // from comparing ids. That means a second request before any user is passed to script.
            if (local != nullptr && local->respondsToLoadFriendPlayers())
            {
                local->loadFriendPlayersWithCompletionHandler(
                    [players, request](const std::shared_ptr<NSArray>& friends, const std::shared_ptr<NSError>& e) {
                        GameCenterRunCompletion([players, request, friends, e] {
                            // Shared, because the friend test below is a copyable function; its
                            // copies then use one set instead of duplicating it.
                            auto ids = std::make_shared<std::set<std::string>>();
                            // If the friends can't be loaded the set stays empty: the users are
                            // still delivered, with none marked as a friend.
                            auto list = WithoutErrors(friends, e);
                            for (size_t k = 0; list != nullptr && k < list->count(); ++k)
                                if (auto f = As<GKPlayer>(list->objectAtIndex(k)))
                                    if (auto pid = f->playerID())
                                        ids->insert(pid->str());
                            ProcessUsers(players, kUserMode, request, [ids](const std::shared_ptr<GKPlayer>& p) {
                                auto pid = p->playerID();
                                return pid != nullptr && ids->count(pid->str()) != 0;
                            });
                        });
                    });
                return;
            }
            // Older kits answer the friend question on the player object, so no second request is
            // needed.
            ProcessUsers(players, kUserMode, request,
                         [](const std::shared_ptr<GKPlayer>& p) { return p->isFriend(); });
        });
    });
}

// ---- authentication ----

std::atomic<bool> g_ViewPresented{false};

void AuthenticationStep(const std::shared_ptr<GKLocalPlayer>& player,
                        const std::shared_ptr<UIViewController>& viewController,
                        const std::shared_ptr<NSError>& error)
{
    // The kit wants its sign-in view shown. No result is queued yet, as the handler is called
    // again once the player has finished with the view.
    if (viewController != nullptr)
    {
        if (std::shared_ptr<UIViewController> root = GameCenterRootViewController())
            root->presentViewController(viewController, true, nullptr);
        g_ViewPresented = true;
        GameCenterBroadcastFocus(false);
        return;
    }
    // The exchange clears the flag and tells whether a view had taken the focus, so the focus
    // comes back once and only after a view was really shown.
    if (g_ViewPresented.exchange(false))
        GameCenterBroadcastFocus(true);
    // The player comes from a weak pointer and may be null by now, which ends in the failure
    // answer below.
    if (player != nullptr && player->isAuthenticated())
    {
        // The success callback waits for the photo, so that GameCenter_Internal_UserImage already
        // has it when script learns of the sign-in.
        player->loadPhotoForSize(0, [](const std::shared_ptr<UIImage>& photo, const std::shared_ptr<NSError>& e) {
            GameCenterRunCompletion([photo, e] {
                ScriptingObjectPtr image = GameCenterImageFromPhoto(photo, e);
                GameCenterPlatformState& s = PlatformState();
                ScriptingGCHandle old = s.localPlayerImage;
                // The new handle is stored before the old one is freed, so the field doesn't name
                // a freed handle in between.
                s.localPlayerImage = ScriptingGCHandleNew(image);
                ScriptingGCHandleFree(old);
                // Authentication has no callback object: the script method takes just a result and
                // an error text, so the entry carries no handle.
                GameCenterQueueCallback("AuthenticateCallbackWrapper", kScriptingGCHandleNone,
                                        GameCenterArgs().Int(1).String(nullptr));
            });
        });
        return;
    }
    // With no error, or one without a description, script gets a null text next to the 0.
    std::shared_ptr<NSString> description = error != nullptr ? error->localizedDescription() : nullptr;
    GameCenterQueueCallback("AuthenticateCallbackWrapper", kScriptingGCHandleNone,
                            GameCenterArgs().Int(0).String(description ? description->UTF8String() : nullptr));
}

std::shared_ptr<GKLocalPlayer> LocalPlayerIfSupported()
{
    // The support test comes first, as it is what loads the framework. The property getters rely
    // on the null to fall back to their defaults.
    return GameCenterSupported() ? GKLocalPlayer::localPlayer() : nullptr;
}

ScriptingStringPtr TextOrEmpty(const std::shared_ptr<NSString>& text)
{
    // Gives script an empty string for a missing text, whereas GameCenterScriptString passes null
    // on.
    return ScriptingStringNew(text != nullptr ? text->UTF8String() : "");
}
} // namespace

// ---- the kit ----

bool GameKitClassPresent(GameKitClassSlot slot)
{
    {
        std::lock_guard<std::mutex> lock(g_GameKitMutex);
        // The first query from any thread does the loading; the later ones only read the flags.
        if (!g_GameKit.tried)
        {
            // Tried once, also when the bundle is missing or does not load.
            g_GameKit.tried = true;
            LoadGameKit();
        }
    }
    // A slot outside the table counts as absent. The flags are read after the lock is released,
    // since they don't change after the first attempt until a reset.
    return slot >= 0 && slot < kGameKitClassCount && g_GameKit.present[slot];
}

bool GameCenterSupported()
{
    // Means that the local player class was found in the kit, not that a player is signed in.
    return PlatformState().supported;
}

// ---- callback delivery ----

GameCenterArgs& GameCenterArgs::Int(int32_t value)
{
    Item item{kInt};
    item.integer = value;
    items.push_back(std::move(item));
    return *this;
}

GameCenterArgs& GameCenterArgs::String(const char* utf8)
{
    Item item{kString};
    // Remembers null separately, because the copied text is empty in both cases. The copy lets the
    // caller's buffer go away before a queued call runs.
    item.isNull = utf8 == nullptr;
    item.text = utf8 != nullptr ? utf8 : "";
    items.push_back(std::move(item));
    return *this;
}

GameCenterArgs& GameCenterArgs::Object(ScriptingObjectPtr object)
{
    Item item{kObject};
    // Stored without a GC handle, so the object must stay reachable until the call; shown callers
    // invoke it directly and don't queue it.
    item.pointer = object;
    items.push_back(std::move(item));
    return *this;
}

GameCenterArgs& GameCenterArgs::Struct(void* value)
{
    Item item{kStruct};
    // Only the address is kept, so the struct has to live until the call has been made.
    item.pointer = value;
    items.push_back(std::move(item));
    return *this;
}

GameCenterArgs& GameCenterArgs::Callback()
{
    // Marks the position of the callback parameter; InvokeNow puts the object there.
    items.push_back(Item{kCallback});
    return *this;
}

void GameCenterInvoke(const char* method, const GameCenterArgs& args, ScriptingObjectPtr callback)
{
    // On the main thread the call happens immediately, without passing through the queue, so it
    // can overtake entries that are still waiting there.
    if (CurrentThreadIsMainThread())
    {
        InvokeNow(method, args, callback);
        return;
    }
    // Another thread must be attached before it may run script. The attachment lasts for this one
    // call.
    if (AttachCurrentThread() == nullptr)
    {
        // Only completions call in from other threads, and those run
        // attached (GameCenterRunCompletion) or on the main thread.
        NSLog("Game Center: no script thread slot for %@\n", method);
        return;
    }
    InvokeNow(method, args, callback);
    DetachCurrentThread();
}

void GameCenterQueueCallback(const char* method, ScriptingGCHandle callbackHandle, GameCenterArgs args)
{
    GameCenterCallback entry;
    entry.method = method;
    // The entry takes over the handle, so the caller must not free it or queue it a second time.
    // Nothing here calls script, which lets completions on unattached threads queue their answers.
    entry.handle = callbackHandle;
    entry.args = std::move(args);
    CallbackQueue& q = TheCallbackQueue();
    std::lock_guard<std::recursive_mutex> lock(q.mutex);
    // Added at the back, so callbacks are delivered in the order in which they were queued.
    q.entries.push_back(std::move(entry));
}

void GameCenterDrainCallbacks()
{
    CallbackQueue& q = TheCallbackQueue();
    // Stays held while the callback runs, so other threads that want to queue an entry wait until
    // it returns.
    std::lock_guard<std::recursive_mutex> lock(q.mutex);
    // Each call delivers one entry at most: three waiting callbacks take three calls.
    if (q.entries.empty())
        return;
    GameCenterCallback entry = q.entries.front();
    // An entry has either a method name or native work. The work comes from
    // GameCenterRunCompletion when its thread could not be attached.
    if (entry.method != nullptr)
        InvokeNow(entry.method, entry.args, ScriptingGCHandleGetTarget(entry.handle));
    else if (entry.work)
        entry.work();
    // The handle has kept the callback object alive since it was queued, so it is freed only after
    // the call.
    ScriptingGCHandleFree(entry.handle);
    // The entry stays in the queue until its call is over. Anything the callback queues goes to
    // the back, so the front is still the entry just handled, and a count taken during the
    // callback includes it.
    q.entries.pop_front();
}

size_t GameCenterQueuedCallbackCount()
{
    CallbackQueue& q = TheCallbackQueue();
    std::lock_guard<std::recursive_mutex> lock(q.mutex);
    return q.entries.size();
}

void GameCenterRunCompletion(std::function<void()> work)
{
    // Runs the work inline where it can: on the main thread as it is, on another thread between
    // attach and detach. Callers can't rely on it being finished on return, so the work captures
    // its data by value.
    if (CurrentThreadIsMainThread())
    {
        work();
        return;
    }
    if (AttachCurrentThread() != nullptr)
    {
        work();
        DetachCurrentThread();
        return;
    }
    // A fifth foreign thread: no script call may run here, so the main
    // thread does the work in a later frame.
    GameCenterCallback entry;
    // No method name is set, which tells the drain to run the work itself.
    entry.work = std::move(work);
    CallbackQueue& q = TheCallbackQueue();
    std::lock_guard<std::recursive_mutex> lock(q.mutex);
    q.entries.push_back(std::move(entry));
}

void InstallGameCenterCallbackHook()
{
    // From here on the player loop delivers the queue by calling the drain through this hook.
    GetPlayerFrameServices().deliverGameCenterCallback = &GameCenterDrainCallbacks;
}

void RemoveGameCenterCallbackHook()
{
    // Clears the hook only if it is still this one, so a function installed by others stays in
    // place.
    if (GetPlayerFrameServices().deliverGameCenterCallback == &GameCenterDrainCallbacks)
        GetPlayerFrameServices().deliverGameCenterCallback = nullptr;
}

// ---- images ----

Texture2D* CreateTexture2DFromCode(int afterLoadMode, MemLabelIdentifier label)
{
    Texture2D* texture =
        static_cast<Texture2D*>(Object::CreateByType(TypeOf<Texture2D>(), 0, label, kCreateObjectDefault));
    // Creation can fail; callers turn the null into a null image for script.
    if (texture == nullptr)
        return nullptr;
    // Reset comes before AfterLoad. The texture has no size yet, so callers still have to run
    // InitTexture.
    texture->Reset();
    texture->AfterLoad(afterLoadMode);
    return texture;
}

ScriptingObjectPtr GameCenterPlaceholderImage()
{
    Texture2D* texture = CreateTexture2DFromCode(4, kMemBaseObject);
    if (texture == nullptr)
        return nullptr;
    // The same settings as for a real photo, with a fixed size of 76 by 76. No pixels are written
    // here.
    texture->InitTexture(76, 76, 5, 0, 1, -1, 0);
    return ScriptingWrapperFor(texture);
}

ScriptingObjectPtr GameCenterTextureFromPhoto(const std::shared_ptr<UIImage>& photo)
{
    Texture2D* texture = CreateTexture2DFromCode(4, kMemBaseObject);
    if (texture == nullptr)
        return nullptr;
    // The size is cut to whole numbers, so 75.9 becomes 75. A missing photo gives 0 by 0.
    const int width = photo != nullptr ? int(photo->size().width) : 0;
    const int height = photo != nullptr ? int(photo->size().height) : 0;
    if (texture->InitTexture(width, height, 5, 0, 1, -1, 0))
    {
        // The photo is encoded as PNG and decoded again by the engine's own loader, which saves a
        // second path for the platform's pixel formats. If no data comes back, the texture stays
        // as InitTexture left it.
        std::shared_ptr<NSData> png = UIImagePNGRepresentation(photo);
        if (png != nullptr)
            LoadImageIntoTextureAndUpload(*texture, png->bytes(), size_t(png->length()), false, false);
    }
    return ScriptingWrapperFor(texture);
}

ScriptingObjectPtr GameCenterImageFromPhoto(const std::shared_ptr<UIImage>& photo,
                                            const std::shared_ptr<NSError>& error)
{
    // The placeholder is used only when there is an error and no photo. A photo that arrives
    // together with an error is still used.
    if (error != nullptr && photo == nullptr)
        return GameCenterPlaceholderImage();
    return GameCenterTextureFromPhoto(photo);
}

// ---- the shell's side ----

void SetGameCenterRootControllerFunction(GameCenterRootControllerFunction function)
{
    g_RootController = function;
}

std::shared_ptr<UIViewController> GameCenterRootViewController()
{
    // May be null, so callers test it before they present or dismiss a view.
    return g_RootController != nullptr ? g_RootController() : nullptr;
}

void GameCenterBroadcastFocus(bool focused)
{
    // Sent with false when a Game Center view covers the game and with true when it is gone, as if
    // the application had lost and regained focus.
    SendMessageToAllActive("OnApplicationFocus", focused);
}

std::string GameCenterErrorText(const std::shared_ptr<NSError>& error)
{
    std::shared_ptr<NSString> description = error != nullptr ? error->localizedDescription() : nullptr;
    // For log lines; a missing error or description still gives a printable text.
    return description != nullptr ? description->str() : "(null)";
}

ScriptingClassPtr GameCenterScriptClass(const char* name)
{
    // The scripting manager's first assembly is the engine's.
    ScriptingImagePtr engine = GetScriptingManagerFirstImage();
    // Null while the engine's assembly isn't there, and InvokeNow then makes no call.
    return engine != nullptr ? ScriptingClassFromImage(engine, kGameCenterNamespace, name) : nullptr;
}

ScriptingStringPtr GameCenterScriptString(const char* utf8OrNull)
{
    // Keeps null as null, so script can tell a missing text from an empty one.
    return utf8OrNull != nullptr ? ScriptingStringNew(utf8OrNull) : nullptr;
}

ScriptingStringPtr GameCenterScriptText(const std::shared_ptr<NSString>& text)
{
    return GameCenterScriptString(text != nullptr ? text->UTF8String() : nullptr);
}

// ---- authentication and the local player ----

void GameCenter_Internal_Authenticate()
{
    // Answered immediately through a direct call, so script gets its failure before this function
    // returns.
    if (!GameCenterSupported())
    {
        GameCenterInvoke("AuthenticateCallbackWrapper", GameCenterArgs().Int(0).String("GameCenter is not supported"));
        return;
    }
    std::shared_ptr<GKLocalPlayer> player = GKLocalPlayer::localPlayer();
    if (player == nullptr)
        return;
    // No new sign-in is needed, and the success goes out directly without loading the photo again.
    if (player->isAuthenticated())
    {
        GameCenterInvoke("AuthenticateCallbackWrapper", GameCenterArgs().Int(1).String(nullptr));
        return;
    }
    // The player stores the handler, so a strong reference inside it would form a cycle and
    // neither would ever be freed.
    std::weak_ptr<GKLocalPlayer> weak = player;
    if (player->respondsToSetAuthenticateHandler())
    {
        // The newer handler can deliver a view to present as well as a result, and the kit may
        // call it more than once.
        player->setAuthenticateHandler(
            [weak](const std::shared_ptr<UIViewController>& viewController, const std::shared_ptr<NSError>& error) {
                GameCenterRunCompletion(
                    [weak, viewController, error] { AuthenticationStep(weak.lock(), viewController, error); });
            });
    }
    else
    {
        // The older call shows its own view and reports only the result, so the step gets a null
        // view controller and goes straight to the outcome.
        player->authenticateWithCompletionHandler([weak](const std::shared_ptr<NSError>& error) {
            GameCenterRunCompletion([weak, error] { AuthenticationStep(weak.lock(), nullptr, error); });
        });
    }
}

ScriptingBool GameCenter_Internal_Authenticated()
{
    std::shared_ptr<GKLocalPlayer> player = LocalPlayerIfSupported();
    // Reports 0 for an unsupported kit as well as for a player who isn't signed in.
    return player != nullptr && player->isAuthenticated() ? 1 : 0;
}

ScriptingStringPtr GameCenter_Internal_UserName()
{
    std::shared_ptr<GKLocalPlayer> player = LocalPlayerIfSupported();
    // Yields an empty string without a player, never null.
    return TextOrEmpty(player != nullptr ? player->alias() : nullptr);
}

ScriptingStringPtr GameCenter_Internal_UserID()
{
    std::shared_ptr<GKLocalPlayer> player = LocalPlayerIfSupported();
    // Follows the same fallback as the user name: no player or no id gives an empty string.
    return TextOrEmpty(player != nullptr ? player->playerID() : nullptr);
}

ScriptingBool GameCenter_Internal_Underage()
{
    std::shared_ptr<GKLocalPlayer> player = LocalPlayerIfSupported();
    // Without a local player the answer is 0, so script can't tell that case from a player of age.
    return player != nullptr && player->isUnderage() ? 1 : 0;
}

ScriptingObjectPtr GameCenter_Internal_UserImage()
{
    GameCenterPlatformState& s = PlatformState();
    std::shared_ptr<GKLocalPlayer> player = LocalPlayerIfSupported();
    // The stored picture counts only while the player is signed in. After a sign-out the call
    // falls through and replaces it with a placeholder.
    if (player != nullptr && player->isAuthenticated() && s.localPlayerImage != kScriptingGCHandleNone)
        return ScriptingGCHandleGetTarget(s.localPlayerImage);
    ScriptingObjectPtr image = GameCenterPlaceholderImage();
    ScriptingGCHandle old = s.localPlayerImage;
    // The placeholder is stored, so a signed-in player without a photo gets the same object on
    // later calls until AuthenticationStep puts the photo in its place.
    s.localPlayerImage = ScriptingGCHandleNew(image);
    ScriptingGCHandleFree(old);
    return image;
}

// ---- friends and users ----

void GameCenter_Internal_LoadFriends(ScriptingObjectPtr callback)
{
    const bool supported = GameCenterSupported();
    auto request = std::make_shared<PlayerRequest>();
    // Taken before any request starts, because the answer can come after this call has returned
    // and script may hold no other reference.
    const ScriptingGCHandle handle = ScriptingGCHandleNew(callback);
    // Every way the request can end passes through this function, which hands the handle to the
    // queue. The callback therefore runs in a later drain and not inside this call.
    request->completion = [handle] {
        GameCenterQueueCallback("TriggerFriendsCallbackWrapper", handle, GameCenterArgs().Callback().Int(1));
    };
    std::shared_ptr<GKLocalPlayer> local = supported ? GKLocalPlayer::localPlayer() : nullptr;
    // Without the kit nothing would ever answer: the request ends now, empty.
    if (local == nullptr)
    {
        request->Complete();
        return;
    }
    // Newer kits return the friends as players, ready for ProcessUsers.
    if (local->respondsToLoadFriendPlayers())
    {
        local->loadFriendPlayersWithCompletionHandler(
            [request](const std::shared_ptr<NSArray>& players, const std::shared_ptr<NSError>& error) {
                GameCenterRunCompletion([request, players, error] {
                    ProcessUsers(WithoutErrors(players, error), kFriendMode, request,
                                 [](const std::shared_ptr<GKPlayer>&) { return true; });
                });
            });
        return;
    }
    // The older call returns only ids, so LoadUserIds needs a second request to turn them into
    // players.
    local->loadFriendsWithCompletionHandler(
        [request](const std::shared_ptr<NSArray>& ids, const std::shared_ptr<NSError>& error) {
            GameCenterRunCompletion(
                [request, ids, error] { LoadUserIds(WithoutErrors(ids, error), kFriendMode, request); });
        });
}

void GameCenter_Internal_LoadUsers(ScriptingArrayPtr userIds, ScriptingObjectPtr callback)
{
    std::vector<id> ids;
    const int32_t count = ScriptingArrayLength(userIds);
    for (int32_t i = 0; i < count; ++i)
    {
        auto text = reinterpret_cast<ScriptingStringPtr>(ScriptingArrayGetElement(userIds, i));
        const CoreString utf8 = ScriptingStringToUTF8(text);
        // Copied into native strings right away, so the later answer doesn't depend on the script
        // array.
        ids.push_back(std::make_shared<NSString>(std::string(utf8.c_str(), utf8.size())));
    }
    auto request = std::make_shared<PlayerRequest>();
    const ScriptingGCHandle handle = ScriptingGCHandleNew(callback);
    request->completion = [handle] {
        // The users' callback takes no result value, unlike the one for friends.
        GameCenterQueueCallback("TriggerUsersCallbackWrapper", handle, GameCenterArgs().Callback());
    };
    // Without the kit the request ends at once; the callback still goes through the queue and the
    // user list stays as it was.
    if (!GameCenterSupported() || !GameKitClassPresent(kGKPlayer))
    {
        request->Complete();
        return;
    }
    LoadUserIds(std::make_shared<NSArray>(std::move(ids)), kUserMode, request);
}

// ---- state for tests ----

void ResetGameCenterState()
{
    // Has to come first: a worker still running could otherwise queue an entry or recreate the
    // state after it has been cleared below.
    GameKitServer::shared().JoinWorkers();
    {
        CallbackQueue& q = TheCallbackQueue();
        std::lock_guard<std::recursive_mutex> lock(q.mutex);
        // The waiting callbacks are dropped without being called, but each entry owns its handle,
        // so that must be freed before the entries go.
        for (GameCenterCallback& e : q.entries)
            ScriptingGCHandleFree(e.handle);
        q.entries.clear();
    }
    {
        std::lock_guard<std::mutex> lock(g_StateMutex);
        // The state owns this handle, and deleting the struct alone would leave the picture
        // rooted.
        if (g_State != nullptr)
            ScriptingGCHandleFree(g_State->localPlayerImage);
        delete g_State;
        // The next call of PlatformState builds a new state and tests the support again.
        g_State = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(g_GameKitMutex);
        // Also clears the tried flag, so the next query loads the framework anew. The mutexes are
        // taken one after another in separate blocks, so no two of them are held together.
        g_GameKit = GameKitClasses();
    }
    // Forgets a view that was still open, so the next authentication step doesn't send a focus
    // message for it.
    g_ViewPresented = false;
    ResetGameCenterAchievements();
    ResetGameCenterLeaderboards();
}

// ---- registration ----

// The bindings (Runtime/Scripting/Bindings/GameCenterBindings.cpp) forward
// to these functions once installed.
void RegisterGameCenterInternalCalls()
{
    // The table is filled completely before it is installed, so the bindings don't see a partly
    // filled one. A new internal call needs its pointer set here to be reachable from script.
    GameCenterBindingFunctions f;
    f.authenticate = &GameCenter_Internal_Authenticate;
    f.authenticated = &GameCenter_Internal_Authenticated;
    f.userName = &GameCenter_Internal_UserName;
    f.userID = &GameCenter_Internal_UserID;
    f.underage = &GameCenter_Internal_Underage;
    f.userImage = &GameCenter_Internal_UserImage;
    f.loadFriends = &GameCenter_Internal_LoadFriends;
    f.loadUsers = &GameCenter_Internal_LoadUsers;
    f.loadAchievementDescriptions = &GameCenter_Internal_LoadAchievementDescriptions;
    f.loadAchievements = &GameCenter_Internal_LoadAchievements;
    f.reportProgress = &GameCenter_Internal_ReportProgress;
    f.reportScore = &GameCenter_Internal_ReportScore;
    f.loadScores = &GameCenter_Internal_LoadScores;
    f.showAchievementsUI = &GameCenter_Internal_ShowAchievementsUI;
    f.showLeaderboardUI = &GameCenter_Internal_ShowLeaderboardUI;
    f.showSpecificLeaderboardUI = &GameCenter_Internal_ShowSpecificLeaderboardUI;
    f.resetAllAchievements = &GameCenter_Internal_ResetAllAchievements;
    f.showDefaultAchievementBanner = &GameCenter_Internal_ShowDefaultAchievementBanner;
    f.leaderboardLoadScores = &GcLeaderboard_Internal_LoadScores;
    f.leaderboardLoading = &GcLeaderboard_Loading;
    f.leaderboardDispose = &GcLeaderboard_Dispose;
    InstallGameCenterBindingFunctions(f);
}
