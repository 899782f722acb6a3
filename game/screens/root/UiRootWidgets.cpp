/*
 * Puts sprites, panels, a fader and a button on objects that already stand in the scene when this
 * component wakes. Awake takes the atlas from its own object, looks up each target by name and
 * passes it to AddPanel or AddSprite. Both skip a missing target, so a scene that lacks one part
 * still gets the others. The gauge is looked up across the whole scene, because it does not hang
 * below this object.
 */
#include "game/screens/root/UiRootWidgets.h"

#include "engine-api/Debug.h"
#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "engine-api/Vector3.h"
#include "game/scene/charge/ChargeInput.h"
#include "game/screens/manager/UiScreenManager.h"
#include "game/screens/root/UiSceneRoot.h"
#include "game/screens/widgets/SmallComponents.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/Buttons.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/UIAtlas.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UISprite.h"

namespace zz::game
{
using ZazavEngine::GameObject;
using ZazavEngine::Object;
using ZazavEngine::Transform;

namespace
{
// Goes through the engine's own conversion, which a destroyed object fails even though its pointer
// is not null.
bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}
void Warn(const char* text)
{
    ZazavEngine::Debug::LogWarning(script::StringNew(text));
}
GameObject* Child(GameObject* parent, const char* name)
{
    if (!Alive(parent))
        return nullptr;
    Transform* t = parent->get_transform()->Find(script::StringNew(name));
    return Alive(t) ? t->get_gameObject() : nullptr;
}
void AddPanel(GameObject* go, int32_t depth)
{
    // A panel already on the object is kept and only its depth changes; one is added just where
    // there is none.
    if (!Alive(go))
        return;
    auto* panel = go->GetComponent<ui::UIPanel>();
    if (!Alive(panel))
        panel = go->AddComponent<ui::UIPanel>();
    if (Alive(panel))
        panel->set_depth(depth);
}
} // namespace

// Returns null when the object is gone or the component cannot be added. An atlas without the
// sprite only logs: the sprite still comes back with its size and colour set.
ui::UISprite* UiRootWidgets::AddSprite(GameObject* go, ui::UIAtlas* atlas, int32_t width, int32_t height,
                                       ZazavEngine::Color color)
{
    if (!Alive(go))
        return nullptr;
    auto* sprite = go->AddComponent<ui::UISprite>();
    if (!Alive(sprite))
    {
        Warn("UiRootWidgets: a sprite could not be added");
        return nullptr;
    }
    sprite->Construct();
    sprite->set_atlas(atlas);
    sprite->set_spriteName(script::StringNew(kSpriteName));
    sprite->set_width(width);
    sprite->set_height(height);
    sprite->set_color(color);
    if (!sprite->hasSprite())
        Warn("UiRootWidgets: the atlas has no such sprite");
    return sprite;
}

void UiRootWidgets::Awake()
{
    GameObject* root = get_gameObject();
    auto* atlas = root->GetComponent<ui::UIAtlas>();
    if (!Alive(atlas))
    {
        Warn("UiRootWidgets: the root has no atlas, its widgets are not added");
        return;
    }
    // The backdrop: a panel the manager moves behind the top screen, and a
    // screen-sized sprite that fades in and takes the taps.
    GameObject* backdrop = Child(root, UiScreenManager::kBackdropName);
    AddPanel(backdrop, 0);
    // The backdrop colour has alpha 0, so the sprite starts invisible. Fader, collider and button
    // follow only once the sprite exists.
    if (GameObject* go = Child(backdrop, UiScreenManager::kBackdropSpriteName))
        if (AddSprite(go, atlas, 750, 1334, kBackdropColor) != nullptr)
        {
            go->AddComponent<AlphaFader>();
            ui::KiteTools::AddWidgetCollider(go, true);
            if (auto* button = go->AddComponent<ui::UIButton>(); Alive(button))
                button->Construct();
        }
    // The indicator: one place whichever holder the application state picks.
    for (const char* holderName : {UiSceneRoot::kBattleUiName, UiSceneRoot::kMenuUiName})
    {
        GameObject* holder = Child(root, holderName);
        // The holder gets its panel even if it has no indicator child.
        AddPanel(holder, kIndicatorDepth);
        if (GameObject* go = Child(holder, UiSceneRoot::kIndicatorName))
        {
            go->get_transform()->set_localPosition(ZazavEngine::Vector3{kIndicatorX, kIndicatorY, 0});
            AddSprite(go, atlas, kIndicatorSize, kIndicatorSize, kIndicatorColor);
        }
    }
    // The gauge under the scene's UI scene root (a root object of its own,
    // kept across loads), filled from the left.
    GameObject* sceneRoot = GameObject::Find(script::StringNew(UiSceneRoot::kRootName));
    // One below the indicator's panel, 900 - 1 = 899, so the indicator draws over the gauge where
    // they overlap.
    AddPanel(sceneRoot, kIndicatorDepth - 1);
    // Child passes null on, so a missing scene root, gauge child or fill ends here without a
    // warning.
    if (GameObject* go = Child(Child(sceneRoot, UiSceneRoot::kGaugeChild), ChargeGauge::kFillPath))
        if (ui::UISprite* fill = AddSprite(go, atlas, kGaugeWidth, kGaugeHeight, ZazavEngine::Color{1, 1, 0, 1}))
        {
            fill->set_type(ui::SpriteType::Filled);
            fill->set_fillDirection(ui::FillDirection::Horizontal);
            // Starts empty; the gauge fills once a charge is set.
            fill->set_fillAmount(0.0f);
        }
}

void UiRootWidgets::Register(script::ImageBuilder& image)
{
    image.Class<UiRootWidgets>("", "UiRootWidgets")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method("Awake", &UiRootWidgets::Awake, script::kMethodPrivate);
}
} // namespace zz::game
