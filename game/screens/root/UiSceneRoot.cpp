/*
 * Makes or adopts the one scene-level UI object and serves the rest of the game from it.
 * EnsureExists has to run before the static helpers have an instance to work on. LoadSceneView
 * needs the alternate camera and ends in OnSceneViewLoaded, which sets sceneView and bannerRoot;
 * the HUD parts, the banners and, outside states 4 and 5, the wait indicator are then found below
 * that view. OnEvent shows and hides the charge gauge, while Tick feeds it and steps the battle
 * HUD.
 */
#include "game/screens/root/UiSceneRoot.h"

#include "engine-api/Application.h"
#include "engine-api/LayerMask.h"
#include "engine-api/Quaternion.h"
#include "engine-api/Transform.h"
#include "game/effects/SceneCameraManager.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/flow/app/AppState.h"
#include "game/flow/main/GameMain.h"
#include "game/scene/charge/ChargeInput.h"
#include "game/screens/hud/AnnouncementTicker.h"
#include "game/screens/manager/UiPrefabCache.h"
#include "game/screens/manager/UiScreenManager.h"
#include "game/screens/root/BattleHudController.h"
#include "game/screens/root/UiResources.h"
#include "game/services/assets/AssetManager.h"
#include "game/services/assets/EngineAssetEnvironment.h"
#include "game/services/audio/AudioManager.h"
#include "game/shared/ComponentLookup.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/UILabel.h"
#include "ui-toolkit/UIRect.h"
#include "ui-toolkit/UITweener.h"

// Sections: life; cameras; events and the gauge; the battle HUD; the scene
// view; the wait indicator; banners; other statics.

namespace zz::game
{
using ZazavEngine::GameObject;
using ZazavEngine::Object;
using ZazavEngine::Transform;
using ZazavEngine::Vector3;

namespace
{
// The pointers cached in this class can outlive their engine objects, so they are tested through
// the engine's conversion, not against null.
bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}
void Warn(const std::string& text)
{
    GameDebug::LogWarning(script::StringNew(text.c_str()));
}
// Takes a null parent too, so it can be chained straight onto FindObject.
Transform* ChildOf(GameObject* go, const char* name)
{
    if (!Alive(go))
        return nullptr;
    Transform* t = go->get_transform()->Find(script::StringNew(name));
    return Alive(t) ? t : nullptr;
}
// Keeps ASCII and turns every other UTF-16 unit into one question mark: an accented letter gives
// one, a surrogate pair gives two.
std::string Utf8(script::String* s)
{
    std::string out;
    const int32_t n = script::StringLength(s);
    const char16_t* c = n > 0 ? script::StringChars(s) : nullptr;
    for (int32_t i = 0; i < n; ++i)
        out += c[i] < 0x80 ? static_cast<char>(c[i]) : '?';
    return out;
}
GameObject* FindObject(const char* name)
{
    GameObject* go = GameObject::Find(script::StringNew(name));
    return Alive(go) ? go : nullptr;
}
} // namespace

// ---- life ----

void UiSceneRoot::EnsureExists()
{
    // Does nothing outside play mode or while an instance is alive, so it can be called
    // repeatedly.
    if (!ZazavEngine::Application::get_isPlaying() || Alive(instance))
        return;
    // A scene may bring the root's object with its children (the gauge
    // FindGauge looks for); only a root object can be kept across loads.
    GameObject* go = FindObject(kRootName);
    if (go != nullptr && Alive(go->get_transform()->get_parent()))
        go = nullptr;
    if (go == nullptr)
    {
        go = script::New<GameObject>();
        go->Construct(script::StringNew(kRootName));
    }
    // A component that came with the scene's object is reused, so the object does not end up with
    // two.
    instance = go->GetComponent<UiSceneRoot>();
    if (!Alive(instance))
        instance = go->AddComponent<UiSceneRoot>();
    Object::DontDestroyOnLoad(go);
    // The screens bind their anchors to the root's tagged cameras.
    UiScreen::taggedCamera = [](int32_t kind) -> ZazavEngine::Camera*
    { return Alive(instance) ? instance->GetTaggedCamera(kind) : nullptr; };
}

void UiSceneRoot::Teardown()
{
    if (instance == nullptr)
        return;
    // Closed explicitly first, because CloseBattleHud runs Deactivate and Finish, while OnDestroy
    // would only delete the controller.
    instance->CloseBattleHud();
    UiScreenManager::GetUiScreenManager()->DestroyAllScreens();
    if (Alive(instance))
        Object::Destroy(instance->get_gameObject());
    // Object::Destroy takes effect later in the frame, so the static is cleared here and not left
    // to OnDestroy; callers see no instance from now on.
    instance = nullptr;
    UiPrefabCache::GetUiPrefabCache()->Clear();
}

void UiSceneRoot::OnEnable()
{
    // Paired with OnDisable, so OnEvent arrives only while the component is enabled.
    EventBus::get_Instance()->AddListener(this);
}

void UiSceneRoot::OnDisable()
{
    // With no bus there is no registration to undo, so none is asked for.
    if (EventBus* bus = EventBus::InstanceIfExists())
        bus->RemoveListener(this);
}

void UiSceneRoot::OnDestroy()
{
    // Last resort for a controller that was not closed: it is deleted without Deactivate or
    // Finish.
    delete battleHud;
    battleHud = nullptr;
    // Another root being destroyed must not clear the pointer to the current one.
    if (instance == this)
        instance = nullptr;
}

// Registered under the name Update, so the engine runs it once per frame.
void UiSceneRoot::Tick()
{
    if (battleHud != nullptr)
        battleHud->Step();
    // Only the charge follows each frame; the gauge's position is set once, when the charge
    // starts.
    if (gaugeShown && Alive(chargeGauge))
        chargeGauge->SetCharge(ChargeInput::get_Charge());
}

// Forgets the cached pointers and destroys nothing. The cameras are found again by the next
// GetTaggedCamera, but bannerRoot stays null until a scene view is loaded again, so banners are
// refused until then.
void UiSceneRoot::ClearReferences()
{
    alternateCamera = nullptr;
    primaryCamera = nullptr;
    bannerRoot = nullptr;
    currentBanner = nullptr;
}

// ---- cameras ----

ZazavEngine::Camera* UiSceneRoot::GetTaggedCamera(int32_t kind)
{
    // A reference to the field itself, so the assignment below fills the matching cache. Kind 1
    // picks the alternate camera; 0, 2 or any other value picks the primary one.
    ZazavEngine::Camera*& cached = kind == 1 ? alternateCamera : primaryCamera;
    if (Alive(cached))
        return cached;
    // A missing tagged object is looked up again on every call.
    GameObject* tagged =
        GameObject::FindGameObjectWithTag(script::StringNew(kind == 1 ? kAlternateCameraTag : kPrimaryCameraTag));
    if (Alive(tagged))
        cached = tagged->GetComponent<ZazavEngine::Camera>();
    // Tested again because the tagged object may carry no camera.
    return Alive(cached) ? cached : nullptr;
}

// ---- events and the gauge ----

void UiSceneRoot::OnEvent(int32_t id, script::ArrayOf<script::Object*>)
{
    if (id == ChargeInput::kChargeStarted)
    {
        gaugeShown = true;
        // Searched for at the first charge and then kept. While it cannot be found, each new
        // charge searches again.
        if (!Alive(chargeGauge))
            chargeGauge = FindGauge();
        if (Alive(chargeGauge))
        {
            // Filled and placed right away, so the gauge does not show the last charge's value
            // until the next Tick.
            chargeGauge->SetVisible(true);
            chargeGauge->SetCharge(ChargeInput::get_Charge());
            const Vector3 p = ChargeInput::get_GaugePosition();
            chargeGauge->SetPosition(p.x, p.y, p.z);
        }
    }
    else if (id == ChargeInput::kChargeEnded)
    {
        gaugeShown = false;
        if (Alive(chargeGauge))
            chargeGauge->SetVisible(false);
    }
}

// Warns only when the child object is missing; a child without a ChargeGauge component gives null
// silently.
ChargeGauge* UiSceneRoot::FindGauge()
{
    Transform* child = get_transform()->Find(script::StringNew(kGaugeChild));
    if (!Alive(child))
    {
        Warn(std::string(kGaugeMissingA) + kGaugeChild + kGaugeMissingB);
        return nullptr;
    }
    ChargeGauge* gauge = child->GetComponent<ChargeGauge>();
    return Alive(gauge) ? gauge : nullptr;
}

// ---- the battle HUD ----

void UiSceneRoot::CreateBattleHud(int32_t playerIndex, script::Object* reference, int32_t value)
{
    // Without a live scene view both parts are null, and the factory is still called with them.
    Transform* top = Alive(sceneView) ? TransformUtil::FindComponent<Transform>(sceneView, kHudTopPart, false) : nullptr;
    Transform* bottom =
        Alive(sceneView) ? TransformUtil::FindComponent<Transform>(sceneView, kHudBottomPart, false) : nullptr;
    // The old controller goes before the factory runs, so this root never owns two. It gets no
    // Deactivate or Finish here; call CloseBattleHud first where those matter.
    delete battleHud;
    battleHud = BattleHudController::create ? BattleHudController::create(top, bottom, playerIndex, reference, value)
                                            : nullptr;
    Transform* part =
        Alive(sceneView) ? TransformUtil::FindComponent<Transform>(sceneView, kAnnouncementPart, true) : nullptr;
    // The ticker depends only on the view having the announcement part, not on whether a
    // controller was made.
    if (part != nullptr)
        AnnouncementTicker::Create(part->get_gameObject()->get_transform());
}

void UiSceneRoot::StartBattleHud()
{
    if (battleHud != nullptr)
        battleHud->Start();
}
void UiSceneRoot::ActivateBattleHud()
{
    // The flag is set with or without a controller.
    battleHudActive = true;
    if (battleHud != nullptr)
        battleHud->Activate();
}
void UiSceneRoot::ShowBattleHud()
{
    if (battleHud != nullptr)
        battleHud->Show();
}
void UiSceneRoot::HideBattleHud()
{
    if (battleHud != nullptr)
        battleHud->Hide();
}
bool UiSceneRoot::FinishBattleHud()
{
    // False both when there is no controller and when the controller itself reports false.
    return battleHud != nullptr && battleHud->Finish();
}

// Deactivate comes before Finish, and Finish's result is kept before the controller is deleted so
// that it can be returned. A second call finds no controller and returns false.
bool UiSceneRoot::CloseBattleHud()
{
    if (battleHud == nullptr)
        return false;
    battleHud->Deactivate();
    const bool finished = battleHud->Finish();
    delete battleHud;
    battleHud = nullptr;
    battleHudActive = false;
    return finished;
}

void UiSceneRoot::SetBattleHudVisible(bool show)
{
    // Three things must hold: the battle check is set, it reports a battle, and an instance is
    // alive. The same warning covers a failure of any of them.
    if (battleShowsHud != nullptr && battleShowsHud() && Alive(instance))
    {
        if (show)
            instance->ShowBattleHud();
        else
            instance->HideBattleHud();
        return;
    }
    Warn(kHudStateWarning);
}

// ---- the scene view ----

void UiSceneRoot::LoadSceneView(std::function<void()> loaded)
{
    sceneViewLoaded = std::move(loaded);
    // Dropped before the load starts, so a view from an earlier load no longer counts as ready.
    sceneViewReady = false;
    if (GetTaggedCamera(1) == nullptr)
        return; // not loaded; the callback never runs
    UiSceneRoot* self = this;
    // The load may finish after this root has been destroyed, so the callback tests it before use.
    UiPrefabCache::GetUiPrefabCache()->LoadSceneView([self](Object* view)
                                                     { if (Alive(self)) self->OnSceneViewLoaded(view); });
}

void UiSceneRoot::OnSceneViewLoaded(Object* loaded)
{
    SceneCameraManager* cameras = SceneCameraManager::get_Instance();
    ZazavEngine::Camera* camera = Alive(cameras) ? cameras->GetComponent<ZazavEngine::Camera>() : nullptr;
    auto* view = static_cast<GameObject*>(loaded);
    // A failed load stops here: sceneViewReady stays false, no event is posted and the caller's
    // callback does not run.
    if (!Alive(view))
        return;
    sceneView = view->get_transform();
    if (Alive(camera))
        sceneView->set_position(camera->get_transform()->get_position());
    sceneView->set_localPosition(Vector3{0, -100, -100});
    sceneViewReady = true;
    view->set_layer(ZazavEngine::LayerMask::NameToLayer(script::StringNew(UiScreenManager::kUiLayerName)));
    sceneView->set_localRotation(ZazavEngine::Quaternion{0, 0, 0, 1});
    sceneView->set_localScale(Vector3{1, 1, 1});
    // Passing true also gathers tweeners on inactive children.
    script::ArrayOf<ui::UITweener*> tweens = view->GetComponentsInChildren<ui::UITweener>(true);
    for (int32_t i = 0, n = tweens ? tweens.Length() : 0; i < n; ++i)
        if (Alive(tweens[i]))
            tweens[i]->set_enabled(true);
    // The banners' parent: a fixed-named child of the view.
    Transform* banners = TransformUtil::FindComponent<Transform>(sceneView, kBannerRootName, true);
    bannerRoot = banners != nullptr ? banners->get_gameObject() : nullptr;
    // Listeners hear of the view before the caller's callback does. Both come after sceneView and
    // bannerRoot are set, so either may look up parts or show a banner.
    EventBus::get_Instance()->Post(kSceneViewLoaded, EventBus::EmptyArgs());
    if (sceneViewLoaded)
        sceneViewLoaded();
}

void UiSceneRoot::RefreshWidgetParents()
{
    if (!Alive(instance))
        return;
    // Kind 0 is the primary camera. Passing false below limits the pass to widgets on active
    // objects.
    ZazavEngine::Camera* camera = instance->GetTaggedCamera(0);
    if (camera == nullptr)
        return;
    script::ArrayOf<ui::UIRect*> rects = camera->get_gameObject()->GetComponentsInChildren<ui::UIRect>(false);
    for (int32_t i = 0, n = rects ? rects.Length() : 0; i < n; ++i)
        if (Alive(rects[i]))
            rects[i]->get_parent();
}

// ---- the wait indicator ----

Transform* UiSceneRoot::FindWaitIndicator()
{
    // The first holder that exists decides alone. In state 4 with a BattleUi object that lacks the
    // indicator the result is null, with no second try; only without that object is MenuUi
    // searched. In any other state a live scene view likewise rules out MenuUi.
    const int32_t state = AppState::GetAppState();
    if (state == 4 || state == 5)
    {
        if (GameObject* battle = FindObject(kBattleUiName))
            return ChildOf(battle, kIndicatorName);
    }
    else if (Alive(sceneView))
        return TransformUtil::FindComponent<Transform>(sceneView, kSceneViewIndicator, true);
    return ChildOf(FindObject(kMenuUiName), kIndicatorName);
}

void UiSceneRoot::SetChildActive(bool active)
{
    // A missing instance is warned about; a missing indicator is passed over silently.
    if (!Alive(instance))
    {
        Warn(kNoInstanceWarning);
        return;
    }
    if (Transform* indicator = instance->FindWaitIndicator())
        indicator->get_gameObject()->SetActive(active);
}

bool UiSceneRoot::IsWaitIndicatorShown()
{
    Transform* indicator = Alive(instance) ? instance->FindWaitIndicator() : nullptr;
    // Asks for the state in the hierarchy, so an indicator switched on below an inactive holder
    // counts as not shown.
    return indicator != nullptr && indicator->get_gameObject()->get_activeInHierarchy();
}

GameObject* UiSceneRoot::FindWaitIndicatorObject()
{
    // Looks at neither the application state nor the scene view, so it can give another object
    // than FindWaitIndicator. LoadingUi is tried only when MenuUi is missing, not when MenuUi
    // merely lacks the indicator.
    GameObject* holder = FindObject(kMenuUiName);
    if (holder == nullptr)
        holder = FindObject(kLoadingUiName);
    Transform* indicator = ChildOf(holder, kIndicatorName);
    return indicator != nullptr ? indicator->get_gameObject() : nullptr;
}

// ---- banners ----

void UiSceneRoot::PlaceBanner(GameObject* banner, float seconds)
{
    // A banner that could not be built arrives as null and is ignored. The callers have already
    // checked bannerRoot, which is used below without a test.
    if (!Alive(banner))
        return;
    Transform* t = banner->get_transform();
    // The parent comes first, since the position, scale and rotation that follow are relative to
    // it.
    t->set_parent(bannerRoot->get_transform());
    t->set_localPosition(Vector3{0, 0, 100});
    t->set_localScale(Vector3{0.35f, 0.35f, 0.35f});
    t->set_localRotation(ZazavEngine::Quaternion{0, 0, 0, 1});
    // A coroutine ends with the object that runs it, so the timed removal goes to GameMain when it
    // is alive and to this root otherwise.
    MonoBehaviour* runner = GameMain::get_Instance();
    if (!Alive(runner))
        runner = this;
    runner->StartCoroutine(DestroyAfter(banner, seconds));
}

void UiSceneRoot::ShowBanner(script::String*, script::String* text, script::String* detail, float seconds)
{
    if (!Alive(bannerRoot))
    {
        Warn(kNoBannerRootWarning);
        return;
    }
    // The earlier banner goes at once instead of waiting out its time. Its pending DestroyAfter
    // later finds it dead and does nothing.
    ClearBanner();
    bannerRoot->SetActive(true);
    GameObject* banner = BuildBanner(text, detail);
    PlaceBanner(banner, seconds);
    currentBanner = banner;
}

// This banner is not stored in currentBanner, so ClearBanner and a later ShowBanner leave it
// alone, and several can stand together until their times run out.
void UiSceneRoot::ShowTextBanner(script::String* text, float seconds)
{
    if (!Alive(bannerRoot))
    {
        Warn(kNoBannerRootWarning);
        return;
    }
    bannerRoot->SetActive(true);
    PlaceBanner(BuildTextBanner(text), seconds);
}

void UiSceneRoot::ShowPrefabBanner(GameObject* prefab, float seconds)
{
    if (!Alive(bannerRoot))
    {
        Warn(kNoBannerRootWarning);
        return;
    }
    bannerRoot->SetActive(true);
    // A dead prefab leaves the banner null, which PlaceBanner ignores. Like the text banner, this
    // one is not tracked in currentBanner.
    GameObject* banner = Alive(prefab) ? static_cast<GameObject*>(Object::Instantiate(prefab)) : nullptr;
    PlaceBanner(banner, seconds);
}

void UiSceneRoot::ClearBanner()
{
    if (Alive(currentBanner))
        Object::Destroy(currentBanner);
    currentBanner = nullptr;
}

namespace
{
GameObject* InstanceOf(GameObject* prefab)
{
    return Alive(prefab) ? static_cast<GameObject*>(Object::Instantiate(prefab)) : nullptr;
}
ui::UILabel* LabelOf(GameObject* banner, const char* name)
{
    return TransformUtil::FindComponent<ui::UILabel>(banner->get_transform(), name, false);
}
} // namespace

// Each of the three labels gets the same text, and a label the prefab lacks is skipped.
GameObject* UiSceneRoot::BuildBanner(script::String* text, script::String* detail)
{
    GameObject* banner = InstanceOf(UiResources::Get()->bannerPrefab.Get());
    if (banner == nullptr)
        return nullptr;
    for (const char* name : kBannerLabels)
        if (ui::UILabel* label = LabelOf(banner, name))
            label->set_text(text);
    if (ui::UILabel* label = LabelOf(banner, kBannerDetailLabel))
    {
        label->set_text(detail);
        // The label's parent is switched, not the label, so whatever else sits below that parent
        // disappears with an empty detail.
        if (ui::UIRect* parent = label->get_parent(); Alive(parent))
            parent->get_gameObject()->SetActive(script::StringLength(detail) > 0);
    }
    return banner;
}

GameObject* UiSceneRoot::BuildTextBanner(script::String* text)
{
    GameObject* banner = InstanceOf(UiResources::Get()->textBannerPrefab.Get());
    if (banner == nullptr)
        return nullptr;
    for (const char* name : kBannerLabels)
        if (ui::UILabel* label = LabelOf(banner, name))
            label->set_text(text);
    if (ui::UILabel* label = LabelOf(banner, kBannerDetailLabel))
    {
        label->set_text("");
        // Hidden whatever the text is, through the direct transform parent; BuildBanner goes
        // through the label's widget parent instead.
        if (Transform* parent = label->get_transform()->get_parent(); Alive(parent))
            parent->get_gameObject()->SetActive(false);
    }
    return banner;
}

script::IEnumerator UiSceneRoot::DestroyAfter(GameObject* target, float seconds)
{
    // Rooted keeps the object from being collected during the wait. It may still be destroyed
    // meanwhile, as ClearBanner does, hence the test afterwards.
    script::Rooted<GameObject> kept(target);
    co_yield ZazavEngine::WaitForSeconds::New(seconds);
    if (Alive(kept.Get()))
        Object::Destroy(kept.Get());
}

// ---- other statics ----

void UiSceneRoot::ShowMenuButton()
{
    // Does nothing until a menu button function is set.
    if (menuButton != nullptr)
        menuButton(true);
}

void UiSceneRoot::HideMenuButton()
{
    if (menuButton != nullptr)
        menuButton(false);
}

int32_t UiSceneRoot::PlayUiSound(script::String* name, float volume, float pitch)
{
    // A null name raises the script's null reference error, while an empty name or a missing audio
    // manager gives -1. A name such as click is played as ui_click.
    if (name == nullptr)
        script::RaiseNullReference(nullptr);
    if (script::StringLength(name) == 0)
        return -1;
    AudioManager* audio = AudioManager::get_Instance();
    if (audio == nullptr)
        return -1;
    return audio->PlaySound(kSoundPrefix + Utf8(name), nullptr, false, false, volume, pitch);
}

Object* UiSceneRoot::LoadFixedResource()
{
    // Goes straight to the asset manager, unlike UiResources, which tries the prefab cache's hook
    // first for the same path.
    ResourceEntryPtr entry = AssetManager::GetAssetManager()->LoadResource(kFixedResourcePath, "ZazavEngine.Font");
    Object* asset = entry ? EngineObjectOf(entry->asset.get()) : nullptr;
    return Alive(asset) ? asset : nullptr;
}

std::string UiSceneRoot::DumpHeader(std::string text, int32_t indent)
{
    // Two spaces per level, with a negative indent counted as 0: indent 3 adds six spaces after
    // the given text, then the header line.
    text.append(static_cast<size_t>(2 * (indent > 0 ? indent : 0)), ' ');
    return text + kDumpHeader;
}

void UiSceneRoot::Register(script::ImageBuilder& image)
{
    using R = UiSceneRoot;
    // The quoted names are what the script side sees and may differ from the C++ ones: Tick is
    // Update and instance is sInstance. The owned controller and the load callback are plain C++
    // objects and are not listed.
    image.Class<UiSceneRoot>("", "UiSceneRoot")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("alternateCamera", &R::alternateCamera, script::kFieldPrivate)
        .Field("primaryCamera", &R::primaryCamera, script::kFieldPrivate)
        .Field("bannerRoot", &R::bannerRoot, script::kFieldPrivate)
        .Field("currentBanner", &R::currentBanner, script::kFieldPrivate)
        .Field("linkedObject", &R::linkedObject, script::kFieldPrivate)
        .Field("sceneView", &R::sceneView, script::kFieldPrivate)
        .Field("chargeGauge", &R::chargeGauge, script::kFieldPrivate)
        .Field("gaugeShown", &R::gaugeShown, script::kFieldPrivate)
        .Field("sceneViewReady", &R::sceneViewReady, script::kFieldPrivate)
        .Field("battleHudActive", &R::battleHudActive, script::kFieldPrivate)
        .Static("sInstance", &R::instance, script::kFieldPrivate | script::kFieldStatic)
        .Method("OnEnable", &R::OnEnable, script::kMethodPrivate)
        .Method("OnDisable", &R::OnDisable, script::kMethodPrivate)
        .Method("OnDestroy", &R::OnDestroy, script::kMethodPrivate)
        .Method("Update", &R::Tick, script::kMethodPrivate)
        .Method("ClearReferences", &R::ClearReferences)
        .Method("GetTaggedCamera", &R::GetTaggedCamera)
        .Method("ShowWaitIndicator", &R::ShowWaitIndicator)
        .Method("HideWaitIndicator", &R::HideWaitIndicator)
        .Method("IsWaitIndicatorShown", &R::IsWaitIndicatorShown)
        .Method("ClearBanner", &R::ClearBanner);
}
} // namespace zz::game
