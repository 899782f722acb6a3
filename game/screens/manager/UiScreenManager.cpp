/*
 * Loads screens by key, shows them as stacked screens, loose screens or popups, and puts closed
 * ones away for reuse. An open call goes through LoadScreen, which returns the kept instance or
 * asks the prefab cache, then binds the descriptor and hands the screen to PresentScreen or
 * PresentPopup. The stack lives in two parallel vectors, screens and screenNames, which must
 * change together. Depths and the backdrop position are computed from stack indices and size, so
 * they are recalculated after a push or pop. A UiRootAnchor must have registered a container
 * before a stacked or loose screen can be shown.
 */
#include "game/screens/manager/UiScreenManager.h"

#include <algorithm>

#include "engine-api/GameObject.h"
#include "engine-api/LayerMask.h"
#include "engine-api/Transform.h"
#include "game/flow/GameDebug.h"
#include "game/screens/manager/ScreenDescriptor.h"
#include "game/screens/manager/UiPrefabCache.h"
#include "game/screens/widgets/SmallComponents.h"
#include "game/simulation/CrashReporting.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/Buttons.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UISprite.h"

// Sections: helpers and class-wide state; the root anchor; loading;
// opening and presenting; depths; the backdrop; closing; queries.

namespace zz::game
{
using ZazavEngine::GameObject;
using ZazavEngine::Object;
using ZazavEngine::Transform;
using ZazavEngine::Vector3;

namespace
{
// Uses the engine's own truth test instead of a pointer comparison. The lists and the map here can
// hold an entry whose engine object has since been destroyed, so a non-null pointer alone does not
// mean the screen is usable.
bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}

void Warn(const std::string& text, Object* context = nullptr)
{
    if (context != nullptr)
        GameDebug::LogWarningWithContext(script::StringNew(text.c_str()), context);
    else
        GameDebug::LogWarning(script::StringNew(text.c_str()));
}

int32_t UiLayer()
{
    return ZazavEngine::LayerMask::NameToLayer(script::StringNew(UiScreenManager::kUiLayerName));
}

// One instance per key for the life of the process, and the loose screens
// shown now; never destroyed (the manager outlives every scene).
std::map<std::string, script::Rooted<UiScreen>>& loadedScreens()
{
    static auto* loaded = new std::map<std::string, script::Rooted<UiScreen>>();
    return *loaded;
}
std::vector<script::Rooted<UiScreen>>& looseScreens()
{
    static auto* loose = new std::vector<script::Rooted<UiScreen>>();
    return *loose;
}
// Hands out a reference to the slot, so that GetUiScreenManager can fill it and ResetForTests can
// empty it.
UiScreenManager*& Instance()
{
    static UiScreenManager* instance = nullptr;
    return instance;
}

template <class List> bool Contains(const List& list, UiScreen* screen)
{
    return std::any_of(list.begin(), list.end(), [&](const auto& s) { return s.Get() == screen; });
}
} // namespace

// Returns an empty string for a dead object. Each UTF-16 code unit of 0x80 or above becomes one
// '?', so the result is as long as the source and a surrogate pair gives two question marks.
std::string ObjectName(Object* object)
{
    std::string out;
    if (!Alive(object))
        return out;
    script::String* s = object->get_name();
    const int32_t n = script::StringLength(s);
    const char16_t* c = n > 0 ? script::StringChars(s) : nullptr;
    for (int32_t i = 0; i < n; ++i)
        out += c[i] < 0x80 ? static_cast<char>(c[i]) : '?';
    return out;
}

// ---- the root anchor ----

void UiRootAnchor::Register()
{
    // Creates the manager if this is its first use. A later anchor replaces the earlier one, so
    // the screens opened after that go under the new anchor's container.
    UiScreenManager::GetUiScreenManager()->set_UiRoot(this);
    Transform* child = get_transform()->Find(script::StringNew(kContainerName));
    // Stays null when the child is not found; PresentScreen then refuses to show screens.
    container = Alive(child) ? child->get_gameObject() : nullptr;
}

void UiRootAnchor::RegisterClass(script::ImageBuilder& image)
{
    // Register is bound under the script name Awake. The C++ method can be renamed freely, but the
    // name strings are what the script side sees.
    image.Class<UiRootAnchor>("", "UiRootAnchor")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("container", &UiRootAnchor::container)
        .Method("Awake", &UiRootAnchor::Register, script::kMethodPrivate)
        .Method("get_Container", &UiRootAnchor::get_Container);
}

// ---- the manager ----

UiScreenManager::UiScreenManager()
{
    GameObject* root = script::New<GameObject>();
    root->Construct(script::StringNew(kHiddenRootName));
    root->set_isStatic(true);
    root->set_layer(UiLayer());
    // Parked screens hang under this object, so it has to survive scene changes for them to be
    // reused in the next scene.
    Object::DontDestroyOnLoad(root);
    hiddenRoot = root;
    emptyText = script::StringNew("");
    backdropName = script::StringNew(kBackdropName);
    backdropSpriteName = script::StringNew(kBackdropSpriteName);
    // Built once and kept, because SetBackdropTapAction recognises its own handler by comparing
    // this very pointer.
    backdropTapped = ui::EventDelegate::NewCallback(&UiScreenManager::OnBackdropTapped);
}

UiScreenManager* UiScreenManager::GetUiScreenManager()
{
    UiScreenManager*& instance = Instance();
    if (instance == nullptr)
        instance = new UiScreenManager();
    return instance;
}

// Drops the records only: no engine object is destroyed here, unlike in DestroyAllScreens.
void UiScreenManager::ResetForTests()
{
    delete Instance();
    Instance() = nullptr;
    loadedScreens().clear();
    looseScreens().clear();
    FrameEndRunner::ResetForTests();
}

bool UiScreenManager::UiRootAlive() const
{
    return Alive(uiRoot.Get());
}

// ---- loading ----

UiScreen* UiScreenManager::LoadScreen(const std::string& key)
{
    auto& loaded = loadedScreens();
    if (auto it = loaded.find(key); it != loaded.end() && Alive(it->second.Get()))
        return it->second.Get();
    if (std::find(pendingLoads.begin(), pendingLoads.end(), key) != pendingLoads.end())
        return nullptr;
    // Marked before the load starts, so a nested request for the same key returns null instead of
    // loading twice, and a key that fails stays marked and is not tried on each open.
    pendingLoads.push_back(key);
    UiPrefabCache* cache = UiPrefabCache::GetUiPrefabCache();
    UiScreen* screen = cache->LoadScreenPrefab(key);
    // A second way through the cache is tried before the key is given up.
    if (!Alive(screen))
        screen = cache->LoadScreenPrefabFrom(key, "");
    if (!Alive(screen))
    {
        Warn(kLoadFailedA + key);
        Warn(kLoadFailedB);
        return nullptr; // pending until DestroyAllScreens
    }
    RegisterLoadedScreen(screen, key);
    return screen;
}

UiScreen* UiScreenManager::GetLoadedScreen(const std::string& key)
{
    auto& loaded = loadedScreens();
    auto it = loaded.find(key);
    return it != loaded.end() && Alive(it->second.Get()) ? it->second.Get() : nullptr;
}

void UiScreenManager::RegisterLoadedScreen(UiScreen* screen, const std::string& key)
{
    const std::string name = ObjectName(screen->get_gameObject());
    // The pending mark is matched by the object's name, not by the key, so it is cleared when the
    // instance is named exactly like its key.
    if (auto it = std::find(pendingLoads.begin(), pendingLoads.end(), name); it != pendingLoads.end())
        pendingLoads.erase(it);
    Transform* t = screen->get_transform();
    // Read before the reparenting, which can change the local scale, and written back afterwards.
    const Vector3 scale = t->get_localScale();
    if (UiRootAlive() && Alive(uiRoot->container))
        t->set_parent(uiRoot->container->get_transform());
    t->set_localPosition(Vector3{0, 0, 0});
    t->set_localRotation(ZazavEngine::Quaternion{0, 0, 0, 1});
    t->set_localScale(scale);
    screen->get_gameObject()->set_layer(UiLayer());
    loadedScreens()[key] = screen;
}

// ---- opening and presenting ----

namespace
{
// OpenFrom takes the kind as a plain int because this enum is local to the source file and the
// header cannot name it.
enum OpenKind
{
    kStacked,
    kLoose,
    kPopup
};
}

UiScreen* UiScreenManager::OpenScreen(ScreenDescriptor* descriptor)
{
    return OpenFrom(descriptor, kStacked);
}
UiScreen* UiScreenManager::OpenLooseScreen(ScreenDescriptor* descriptor)
{
    return OpenFrom(descriptor, kLoose);
}
UiScreen* UiScreenManager::OpenPopup(ScreenDescriptor* descriptor)
{
    return OpenFrom(descriptor, kPopup);
}

// Shared path of the three open calls. Returns the existing screen when the key is already on top,
// null when the load fails, and otherwise the loaded screen. That last result does not prove it is
// visible, since PresentScreen may have found no UI root.
UiScreen* UiScreenManager::OpenFrom(ScreenDescriptor* descriptor, int kind)
{
    if (descriptor == nullptr)
        script::RaiseNullReference(nullptr);
    const std::string key = descriptor->GetKey();
    const char* crashName = kind == kStacked ? kOpenScreenCrashKey : kind == kLoose ? kOpenLooseCrashKey
                                                                                    : kOpenPopupCrashKey;
    // Set before the load and the binding, so a crash in either is reported with the key that was
    // being opened.
    CrashReporting::Get().SetCustomKey(crashName, key);
    // A screen already on top is returned as it is: the new descriptor is neither bound nor
    // refreshed.
    if (UiScreen* top = kind == kPopup ? FindTopPopupNamed(key) : FindTopScreenNamed(key))
        return top;
    UiScreen* screen = LoadScreen(key);
    if (screen == nullptr)
        return nullptr;
    // Written on each open because the instance is shared by all opens of its key. Popups get true
    // as well, which is why CloseScreen looks at the popup list inside its keepDepth branch.
    screen->keepDepth = kind != kLoose;
    descriptor->set_Screen(screen);
    if (kind != kPopup)
        screen->backdrop = descriptor->get_Backdrop();
    // Binding and refreshing come before presenting, so the content is filled in by the time Show
    // runs.
    descriptor->Bind(screen);
    descriptor->Refresh(screen);
    if (kind == kPopup)
        PresentPopup(screen, nullptr, nullptr);
    else
        PresentScreen(screen, nullptr, nullptr);
    return screen;
}

// The callback gets null when the load fails and the screen once it is shown. It is not called
// when the screen is already on top or when there is no UI root. keepDepth is not set here, so the
// instance's current flag decides between stacked and loose.
UiScreen* UiScreenManager::ShowScreenByName(const std::string& key, const ShownCallback& onShown,
                                            script::Object* context)
{
    if (UiScreen* top = FindTopScreenNamed(key))
        return top;
    UiScreen* screen = LoadScreen(key);
    if (screen == nullptr)
    {
        if (onShown)
            onShown(nullptr);
        return nullptr;
    }
    // Must precede PresentScreen, which reads the backdrop settings for the fade and the tap
    // action.
    if (key == kDialogKey || key == kSystemDialogKey)
        screen->backdrop = BackdropSettings{true, 0.75f};
    PresentScreen(screen, onShown, context);
    return screen;
}

// Without a live container it warns and stops: the screen joins no list, Show does not run and the
// callback is not called.
void UiScreenManager::PresentScreen(UiScreen* screen, const ShownCallback& onShown, script::Object* context)
{
    if (!Alive(screen))
        return;
    if (!UiRootAlive() || !Alive(uiRoot->container))
    {
        Warn(kNoRootWarning + ObjectName(screen->get_gameObject()));
        return;
    }
    Transform* t = screen->get_transform();
    t->set_parent(uiRoot->container->get_transform());
    t->set_localScale(Vector3{1, 1, 1});
    if (screen->keepDepth)
    {
        // Tested before PushScreen, so the backdrop fades in for the first screen only; further
        // screens just move the backdrop that is already there.
        if (screens.empty())
            ShowBackdrop(true, 0.25f, screen->backdrop.alpha);
        // The push comes first because LayOutStack works from the indices and PlaceBackdrop from
        // the count, and both must include the new screen.
        PushScreen(screen);
        LayOutStack();
        PlaceBackdrop();
        SetBackdropTapAction(!screen->backdrop.modal);
    }
    else
    {
        auto& loose = looseScreens();
        // Reopening a loose screen must not list it twice.
        if (!Contains(loose, screen))
            loose.emplace_back(screen);
        if (auto* panel = screen->GetComponent<ui::UIPanel>(); Alive(panel))
        {
            panel->set_depth(screen->baseDepth + 100);
            SetChildPanelDepths(t, screen->baseDepth + 100);
        }
        else
            Warn(kNoPanelWarning);
    }
    // The popup depths hang on the top stacked screen and on the names in the stack, both of which
    // may just have changed.
    RelayoutPopups();
    screen->Show(context);
    if (onShown)
        onShown(screen);
}

// Unlike PresentScreen, a missing UI root does not stop it: the popup is still shown and reported,
// but it is not parented, listed or given a depth.
void UiScreenManager::PresentPopup(UiScreen* popup, const ShownCallback& onShown, script::Object* context)
{
    if (!Alive(popup))
        return;
    if (UiRootAlive() && Alive(uiRoot->container))
    {
        Transform* t = popup->get_transform();
        t->set_parent(uiRoot->container->get_transform());
        t->set_localScale(Vector3{1, 1, 1});
        t->set_localPosition(Vector3{0, 0, -300});
        PushPopup(popup);
        RelayoutPopups();
    }
    popup->Show(context);
    if (onShown)
        onShown(popup);
}

// Keeps each instance in the stack once. With the stack A, SystemDialog, pushing B first gives A,
// SystemDialog, B; the second loop then moves the dialog to the end, giving A, B, SystemDialog.
void UiScreenManager::PushScreen(UiScreen* screen)
{
    // An instance lower in the stack moves to the top rather than standing
    // twice: closing the top copy would leave it hidden under the backdrop.
    for (size_t i = 0; i < screens.size(); ++i)
        if (screens[i].Get() == screen)
        {
            screens.erase(screens.begin() + static_cast<std::ptrdiff_t>(i));
            screenNames.erase(screenNames.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    screens.emplace_back(screen);
    // The name is stored at push time, so it can still be compared and printed after the object
    // has died.
    screenNames.push_back(screen->CachedName());
    // The system dialog always sits on top of the stack.
    for (size_t i = 0; i < screenNames.size(); ++i)
        if (screenNames[i] == kSystemDialogKey)
        {
            // Copied out first, because the erase below removes the element and shifts those after
            // it.
            script::Rooted<UiScreen> dialog = screens[i];
            std::string name = screenNames[i];
            screens.erase(screens.begin() + static_cast<std::ptrdiff_t>(i));
            screenNames.erase(screenNames.begin() + static_cast<std::ptrdiff_t>(i));
            // A dialog whose object is dead is dropped here instead of being moved up.
            if (Alive(dialog.Get()))
            {
                screens.push_back(dialog);
                screenNames.push_back(name);
            }
            break;
        }
}

// Only takes the entry off both vectors; hiding and parking are left to the caller. The pointer
// returned may belong to a dead object.
UiScreen* UiScreenManager::PopScreen()
{
    if (screens.empty())
        return nullptr;
    UiScreen* top = screens.back().Get();
    screens.pop_back();
    screenNames.pop_back();
    return top;
}

UiScreen* UiScreenManager::PopPopup()
{
    if (popups.empty())
        return nullptr;
    UiScreen* top = popups.back().Get();
    popups.pop_back();
    return top;
}

// ---- depths ----

void UiScreenManager::LayOutStack()
{
    // The system dialog at 300 + 50·i both on opening and on closing.
    for (size_t i = 0; i < screens.size(); ++i)
    {
        UiScreen* screen = screens[i].Get();
        if (!Alive(screen))
            continue;
        // For a stack of Shop and SystemDialog this gives 250 + 0 = 250 and 300 + 50 = 350.
        // Without the dialog, a second screen would stand at 300.
        const int32_t base = screenNames[i] == kSystemDialogKey ? 300 : 250;
        ApplyDepth(screen, base + 50 * static_cast<int32_t>(i));
    }
}

void UiScreenManager::ApplyDepth(UiScreen* screen, int32_t depth)
{
    Transform* t = screen->get_transform();
    if (auto* panel = screen->GetComponent<ui::UIPanel>(); Alive(panel))
    {
        panel->set_depth(depth);
        SetChildPanelDepths(t, depth);
    }
    else
        Warn(kNoPanelWarning);
    Vector3 p = t->get_localPosition();
    // The local z mirrors the depth, so a screen at depth 300 stands at z -300 and a higher depth
    // has a lower z.
    p.z = static_cast<float>(-depth);
    t->set_localPosition(p);
}

// The depth grows by one per transform level, whether or not that level has a panel. Under a
// screen at 300, a panel two levels down gets 302 even if its parent has none. With steps of 50
// between screens, nesting must stay below 50 levels to keep out of the next screen's range.
void UiScreenManager::SetChildPanelDepths(Transform* transform, int32_t depth)
{
    const int32_t n = transform->get_childCount();
    for (int32_t i = 0; i < n; ++i)
    {
        Transform* child = transform->GetChild(i);
        if (!Alive(child))
            continue;
        if (auto* panel = child->GetComponent<ui::UIPanel>(); Alive(panel))
            panel->set_depth(depth + 1);
        SetChildPanelDepths(child, depth + 1);
    }
}

// Popup i gets base + 100 + 50·i on its root panel only; nested panels and the local z are left
// alone. With no stacked screen the base is 200, so two popups stand at 300 and 350.
void UiScreenManager::RelayoutPopups()
{
    const int32_t base = GetPopupBaseDepth();
    for (size_t i = 0; i < popups.size(); ++i)
        if (UiScreen* popup = popups[i].Get(); Alive(popup))
            if (auto* panel = popup->GetComponent<ui::UIPanel>(); Alive(panel))
                panel->set_depth(base + 100 + 50 * static_cast<int32_t>(i));
}

bool UiScreenManager::HasSystemDialog() const
{
    return std::find(screenNames.begin(), screenNames.end(), kSystemDialogKey) != screenNames.end();
}

// Normally popups go above the top screen: a baseDepth of 0 gives base 300 and a first popup at
// 400. With the system dialog or a pause screen in the stack, the base is baseDepth - 1, so the
// same popup lands at 99, below the stacked screens, which start at 250.
int32_t UiScreenManager::GetPopupBaseDepth()
{
    // A substring match, so a longer name that contains the key counts too.
    const bool paused = std::any_of(screenNames.begin(), screenNames.end(), [](const std::string& name)
                                    { return name.find(kPauseKey) != std::string::npos; });
    UiScreen* top = GetTopScreen();
    if (HasSystemDialog() || paused)
        return (top != nullptr ? top->baseDepth : 0) - 1;
    return top == nullptr ? 200 : top->baseDepth + 300;
}

// ---- the backdrop ----

GameObject* UiScreenManager::FindBackdrop()
{
    UiScreenManager* self = GetUiScreenManager();
    GameObject* go = GameObject::Find(self->backdropName.Get());
    return Alive(go) ? go : nullptr;
}

// Null at any missing link. The backdrop methods built on it then do nothing, so a scene without a
// backdrop still shows screens.
ui::UISprite* UiScreenManager::FindBackdropSprite()
{
    GameObject* root = FindBackdrop();
    if (root == nullptr)
        return nullptr;
    Transform* child = root->get_transform()->Find(GetUiScreenManager()->backdropSpriteName.Get());
    if (!Alive(child))
        return nullptr;
    auto* sprite = child->GetComponent<ui::UISprite>();
    return Alive(sprite) ? sprite : nullptr;
}

void UiScreenManager::ShowBackdrop(bool show, float duration, float alpha)
{
    ui::UISprite* sprite = FindBackdropSprite();
    if (sprite == nullptr)
        return;
    GameObject* go = sprite->get_gameObject();
    auto* fader = go->GetComponent<AlphaFader>();
    // The object is activated even for a fade out, since the fade has to run on it. A zero
    // duration or a missing fader falls through to the immediate change.
    if (duration > 0.0f && Alive(fader))
    {
        go->SetActive(true);
        fader->Play(show, duration, 0.0f, alpha);
        return;
    }
    if (Alive(fader))
        fader->running = false; // an unfinished fade must not undo the change
    go->SetActive(show);
    sprite->set_alpha(show ? alpha : 0.0f);
}

void UiScreenManager::PlaceBackdrop()
{
    const int32_t count = static_cast<int32_t>(screens.size());
    // This is the depth of the top stacked screen, worked out from the count. Two plain screens
    // give 100 + 200 = 300, so the backdrop goes to depth 280 and z -280, between the screens at
    // 250 and 300. With the system dialog on top the sum is 350, again the dialog's own depth. A
    // change to the bases in LayOutStack must be made here too.
    const int32_t a = 50 * count + (HasSystemDialog() ? 250 : 200);
    MoveBackdrop(static_cast<float>(20 - a), a - 20);
}

void UiScreenManager::MoveBackdrop(float z, int32_t depth)
{
    ui::UISprite* sprite = FindBackdropSprite();
    if (sprite == nullptr)
        return;
    // The sprite's parent is moved, because the panel that takes the depth is looked up there.
    Transform* holder = sprite->get_transform()->get_parent();
    if (!Alive(holder))
        return;
    Vector3 p = holder->get_localPosition();
    p.z = z;
    holder->set_localPosition(p);
    if (auto* panel = holder->GetComponent<ui::UIPanel>(); Alive(panel))
        panel->set_depth(depth);
}

void UiScreenManager::SetBackdropTapAction(bool closeOnTap)
{
    ui::UISprite* sprite = FindBackdropSprite();
    if (sprite == nullptr)
        return;
    auto* button = sprite->get_gameObject()->GetComponent<ui::UIButton>();
    if (!Alive(button) || button->onClick == nullptr)
        return;
    // A modal screen leaves the button without handlers, so a tap on the backdrop does nothing.
    if (!closeOnTap)
    {
        button->onClick->Clear();
        return;
    }
    // Already the one handler: left as it is (no new entry per opening).
    script::Delegate* tapped = GetUiScreenManager()->backdropTapped.Get();
    if (button->onClick->get_Count() == 1 && button->onClick->get_Item(0)->mCachedCallback == tapped)
        return;
    ui::EventDelegate::Set(button->onClick, tapped);
}

void UiScreenManager::OnBackdropTapped()
{
    GetUiScreenManager()->Back();
}

// ---- closing ----

void UiScreenManager::Park(UiScreen* screen)
{
    screen->Hide();
    screen->get_transform()->set_parent(hiddenRoot->get_transform());
}

// Returns true once the screen is parked. A stacked screen must be on top, otherwise it warns and
// changes nothing; a loose screen can be closed in any order.
bool UiScreenManager::CloseScreen(UiScreen* screen)
{
    if (!Alive(screen))
    {
        Warn(kNullScreenWarning);
        return false;
    }
    if (screen->keepDepth)
    {
        // Checked first, because popups also carry keepDepth and would fail the top-of-stack test
        // below.
        if (!popups.empty() && GetTopPopup() == screen)
        {
            PopPopup();
            PlaceBackdrop();
        }
        else
        {
            if (GetTopScreen() != screen)
            {
                Warn(kNotOnTopA + ObjectName(screen->get_gameObject()) + kNotOnTopB, screen);
                return false;
            }
            PopScreen();
            PlaceBackdrop();
            LayOutStack();
            // The tap action belongs to whichever screen is on top, so the uncovered screen's
            // setting has to be restored.
            if (UiScreen* top = GetTopScreen())
                SetBackdropTapAction(!top->backdrop.modal);
            // A duration of zero hides the backdrop at once, with no fade.
            if (screens.empty())
                ShowBackdrop(false, 0.0f, 0.0f);
        }
    }
    else
    {
        auto& loose = looseScreens();
        loose.erase(std::remove_if(loose.begin(), loose.end(), [&](const auto& s) { return s.Get() == screen; }),
                    loose.end());
    }
    // Comes after the lists are updated, so anything that Hide sets off already finds the screen
    // gone from them.
    Park(screen);
    return true;
}

// Only the topmost popup can be closed; another one gets a warning and stays open.
bool UiScreenManager::ClosePopup(UiScreen* popup)
{
    if (!Alive(popup))
    {
        Warn(kNullScreenWarning);
        return false;
    }
    if (!popups.empty() && GetTopPopup() == popup)
    {
        PopPopup();
        Park(popup);
        return true;
    }
    Warn(kNotOnTopA + ObjectName(popup->get_gameObject()) + kNotOnTopB, popup);
    return false;
}

bool UiScreenManager::CloseScreenByName(const std::string& key)
{
    auto& loaded = loadedScreens();
    auto it = loaded.find(key);
    if (it == loaded.end())
        return false;
    if (Alive(it->second.Get()))
        return CloseScreen(it->second.Get());
    // The object died elsewhere, so only its stale entry is removed and nothing counts as closed.
    loaded.erase(it);
    return false;
}

void UiScreenManager::Back()
{
    if (screens.empty())
        return;
    // GetTopScreen may empty the stack while dropping dead entries. CloseScreen then gets null and
    // returns false, and the second test ends the call.
    if (CloseScreen(GetTopScreen()) || screens.empty())
        return;
    Warn(screenNames.back() + kBackFailed);
    // Drops the entry that refused to close, so the next Back does not meet it again.
    PopScreen();
}

void UiScreenManager::CloseAllScreens()
{
    while (!screens.empty())
    {
        UiScreen* top = GetTopScreen();
        // A refused close ends the loop, since trying the same top again would never finish.
        if (top == nullptr || !CloseScreen(top))
            break;
    }
}

void UiScreenManager::ResetScreens()
{
    CloseAllScreens();
    // The list is taken over before parking, so a Hide that touches the loose list cannot disturb
    // this loop. The clear is needed because a moved-from vector has no guaranteed content.
    auto loose = std::move(looseScreens());
    looseScreens().clear();
    for (const auto& screen : loose)
        if (Alive(screen.Get()))
            Park(screen.Get());
}

void UiScreenManager::DestroyAllScreens()
{
    // Closes the stacked and loose screens first, so they are hidden and off their lists before
    // their objects are destroyed.
    ResetScreens();
    UiPrefabCache* cache = UiPrefabCache::GetUiPrefabCache();
    for (auto& [key, screen] : loadedScreens())
    {
        if (Alive(screen.Get()))
        {
            // Must come before the destruction, while the object can still be searched.
            cache->ReleaseUnsharedTextures(screen->get_gameObject());
            Object::Destroy(screen->get_gameObject());
        }
        // Done for dead instances as well, because the cached prefab can outlast the screen made
        // from it.
        const std::string path = UiPrefabCache::GetScreenPrefabPath(key);
        if (!UiPrefabCache::HasCachedResource(path))
            Warn(kNoCachedEntry + key);
        UiPrefabCache::ForgetResource(path);
    }
    loadedScreens().clear();
    // A key that failed is tried again after the content reloads.
    pendingLoads.clear();
}

// ---- queries ----

UiScreen* UiScreenManager::GetTopScreen()
{
    while (!screens.empty())
    {
        if (Alive(screens.back().Get()))
            return screens.back().Get();
        PopScreen();
    }
    return nullptr;
}

UiScreen* UiScreenManager::GetTopPopup()
{
    while (!popups.empty())
    {
        if (Alive(popups.back().Get()))
            return popups.back().Get();
        PopPopup();
    }
    return nullptr;
}

// Unlike GetTopScreen it changes nothing, so the pointer may belong to a dead object.
UiScreen* UiScreenManager::PeekTopScreen() const
{
    return screens.empty() ? nullptr : screens.back().Get();
}

std::string UiScreenManager::GetTopScreenName() const
{
    return screenNames.empty() ? std::string() : screenNames.back();
}

// Searches the stack from the bottom by stored name, then the live loose screens by their current
// object name. Popups are not searched.
UiScreen* UiScreenManager::FindOpenScreen(const std::string& name) const
{
    for (size_t i = 0; i < screens.size(); ++i)
        if (screenNames[i] == name)
            return screens[i].Get();
    for (const auto& loose : looseScreens())
        if (Alive(loose.Get()) && ObjectName(loose->get_gameObject()) == name)
            return loose.Get();
    return nullptr;
}

bool UiScreenManager::IsLooseScreenOpen(const std::string& name)
{
    for (const auto& loose : looseScreens())
        if (Alive(loose.Get()) && ObjectName(loose->get_gameObject()) == name)
            return true;
    return false;
}

UiScreen* UiScreenManager::FindTopScreenNamed(const std::string& key)
{
    UiScreen* top = GetTopScreen();
    // GetTopScreen has to run first: it removes dead entries, so that the last name belongs to the
    // screen returned. The null test also guards back() on an empty vector.
    if (top == nullptr || screenNames.back() != key)
        return nullptr;
    Warn(kAlreadyOnTopA + key + kAlreadyOnTopB, top);
    return top;
}

UiScreen* UiScreenManager::FindTopPopupNamed(const std::string& key)
{
    UiScreen* top = GetTopPopup();
    if (top == nullptr || ObjectName(top->get_gameObject()) != key)
        return nullptr;
    Warn(kAlreadyOnTopA + key + kAlreadyOnTopB, top);
    return top;
}

std::string UiScreenManager::DumpState(std::string text, int32_t indent) const
{
    // Two spaces per level, with negative levels treated as zero: an indent of 1 puts the header
    // after 2 spaces and the entries after 4.
    auto pad = [&](int32_t level) { text.append(static_cast<size_t>(2 * std::max(level, 0)), ' '); };
    pad(indent);
    text += kDumpHeader;
    for (const std::string& name : screenNames)
    {
        pad(indent + 1);
        text += name + kLineEnd;
    }
    for (const auto& loose : looseScreens())
    {
        pad(indent + 1);
        // The null test comes before get_gameObject; ObjectName turns a null into an empty name,
        // so the line is still printed.
        text += kLooseLabel + ObjectName(loose.Get() != nullptr ? loose->get_gameObject() : nullptr) + kLineEnd;
    }
    for (const auto& popup : popups)
    {
        pad(indent + 1);
        text += kPopupLabel + ObjectName(popup.Get() != nullptr ? popup->get_gameObject() : nullptr) + kLineEnd;
    }
    return text;
}
} // namespace zz::game
