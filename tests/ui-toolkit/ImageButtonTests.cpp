// The image button on the fake scene: the sprite it shows for each state
// (disabled, pointed at under each input scheme, normal), press and hover
// delivered as the event camera's messages by name, the collider as its
// enabled state, and the silent no-ops without collider or sprite.
#include <map>

#include "engine-api/Physics.h"
#include "tests/ui-toolkit/EventWorld.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UIImageButton.h"
#include "ui-toolkit/UISprite.h"

namespace image_button_test
{
using namespace zz::ui;
using game_test::Utf8;
using ui_test::EventFakes;
using ZazavEngine::GameObject;

std::map<script::Object*, bool>& g_Colliders = EventFakes::colliders;

class ImageButtonTest : public ui_test::EventWorld
{
protected:
    void SetUp() override
    {
        EventWorld::SetUp();
        UICamera::inputScheme = InputScheme::Touch;
    }
    // A button object with a collider, its sprite on a child, enabled once.
    UIImageButton* Button(bool withCollider = true)
    {
        go = NewObject("Buy");
        if (withCollider)
            collider = Add<ZazavEngine::BoxCollider>(go);
        sprite = Add<UISprite>(FakeUnitScene::Child(go, "Face"));
        sprite->Construct();
        auto* b = Add<UIImageButton>(go);
        b->normalSprite = script::StringNew("up");
        b->hoverSprite = script::StringNew("over");
        b->pressedSprite = script::StringNew("down");
        b->disabledSprite = script::StringNew("off");
        b->OnEnable();
        return b;
    }
    std::string Shown() const { return Utf8(sprite->get_spriteName()); }
    GameObject* go = nullptr;
    ZazavEngine::BoxCollider* collider = nullptr;
    UISprite* sprite = nullptr;
};

TEST_F(ImageButtonTest, EnablingShowsTheSpriteOfTheCurrentState)
{
    struct Case
    {
        const char* name;
        bool colliderOn;
        InputScheme scheme;
        bool pointed; // the pointer's object (mouse) or the selection (controller)
        const char* shown;
    };
    const Case cases[] = {
        {"touch never counts as pointing", true, InputScheme::Touch, true, "up"},
        {"mouse over it", true, InputScheme::Mouse, true, "over"},
        {"mouse elsewhere", true, InputScheme::Mouse, false, "up"},
        {"controller selection", true, InputScheme::Controller, true, "over"},
        {"disabled wins over pointing", false, InputScheme::Mouse, true, "off"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        go = NewObject("Buy");
        collider = Add<ZazavEngine::BoxCollider>(go);
        g_Colliders[collider] = c.colliderOn;
        sprite = Add<UISprite>(FakeUnitScene::Child(go, "Face"));
        sprite->Construct();
        auto* b = Add<UIImageButton>(go);
        b->normalSprite = script::StringNew("up");
        b->hoverSprite = script::StringNew("over");
        b->disabledSprite = script::StringNew("off");
        UICamera::inputScheme = c.scheme;
        UICamera::pointedObject = c.scheme == InputScheme::Mouse && c.pointed ? go : nullptr;
        UICamera::selectionValue = c.scheme == InputScheme::Controller && c.pointed ? go : nullptr;
        b->OnEnable();
        EXPECT_EQ(b->target, sprite); // found on the child
        EXPECT_EQ(Shown(), c.shown);
    }
    UICamera::pointedObject = nullptr;
    UICamera::selectionValue = nullptr;
}

TEST_F(ImageButtonTest, HoverAndPressMessagesSwapTheSprite)
{
    Button();
    UICamera::SendBool(go, "OnHover", true);
    EXPECT_EQ(Shown(), "over");
    UICamera::SendBool(go, "OnHover", false);
    EXPECT_EQ(Shown(), "up");
    UICamera::SendBool(go, "OnPress", true);
    EXPECT_EQ(Shown(), "down");
    UICamera::SendBool(go, "OnPress", false); // a touch is not pointing: normal again
    EXPECT_EQ(Shown(), "up");

    UICamera::inputScheme = InputScheme::Mouse;
    UICamera::pointedObject = go;
    UICamera::SendBool(go, "OnPress", true);
    UICamera::SendBool(go, "OnPress", false); // released under the mouse: hovered
    EXPECT_EQ(Shown(), "over");
    UICamera::pointedObject = nullptr;
}

TEST_F(ImageButtonTest, TheColliderIsTheEnabledState)
{
    UIImageButton* b = Button();
    EXPECT_TRUE(b->get_isEnabled());
    b->set_isEnabled(false);
    EXPECT_FALSE(g_Colliders.at(collider));
    EXPECT_FALSE(b->get_isEnabled());
    EXPECT_EQ(Shown(), "off");
    b->OnHover(true); // a disabled button keeps its disabled face
    EXPECT_EQ(Shown(), "off");

    sprite->set_spriteName("other");
    b->set_isEnabled(false); // unchanged state: no refresh
    EXPECT_EQ(Shown(), "other");
    b->set_isEnabled(true);
    EXPECT_EQ(Shown(), "up");
}

TEST_F(ImageButtonTest, WithoutColliderOrSpriteNothingHappens)
{
    UIImageButton* b = Button(false);
    EXPECT_FALSE(b->get_isEnabled());
    EXPECT_EQ(Shown(), "off"); // no collider reads as disabled
    b->set_isEnabled(true);    // ignored: nothing to enable
    EXPECT_FALSE(b->get_isEnabled());
    EXPECT_EQ(Shown(), "off");
    EXPECT_EQ(b->GetComponent<ZazavEngine::Collider>(), nullptr);

    GameObject* bare = NewObject("Bare");
    Add<ZazavEngine::BoxCollider>(bare);
    auto* lone = Add<UIImageButton>(bare);
    lone->normalSprite = script::StringNew("up");
    lone->OnEnable();
    EXPECT_EQ(lone->target, nullptr);
    UICamera::SendBool(bare, "OnHover", true);
    UICamera::SendBool(bare, "OnPress", true);
    UICamera::SendBool(bare, "OnPress", false);
    lone->set_isEnabled(false);
    EXPECT_FALSE(lone->get_isEnabled());
}
} // namespace image_button_test
