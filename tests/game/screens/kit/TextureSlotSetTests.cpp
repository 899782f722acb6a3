// The texture slot set over the fake scene: its slots found below it at
// wake-up and emptied, a slot index wrapped around the count, the class-wide
// calls reaching the live instance, loaded assets given by recorded name.
#include "game/screens/kit/TextureSlotSet.h"
#include "engine-api/Texture.h"
#include "tests/ui-toolkit/LayoutWorld.h"
#include "ui-toolkit/TextureWidgets.h"

namespace texture_slot_test
{
using zz::game::TextureSlotSet;
using zz::ui::UITexture;
using ZazavEngine::GameObject;

class TextureSlotSetTest : public ui_test::LayoutWorld
{
protected:
    void SetUp() override
    {
        LayoutWorld::SetUp();
        TextureSlotSet::instance = nullptr;
        GameObject* go = Scene::NewObject("Slots");
        set = Scene::Add<TextureSlotSet>(go);
        for (const char* name : {"Slot0", "Slot1", "Slot2", "Slot3"})
            Widget<UITexture>(name, go);
        texture = Live<ZazavEngine::Texture2D>();
        set->Awake();
    }
    void TearDown() override
    {
        TextureSlotSet::instance = nullptr;
        LayoutWorld::TearDown();
    }
    void FillAll()
    {
        for (int32_t i = 0; i < set->slots.Length(); ++i)
            set->slots[i]->texture = texture;
    }
    TextureSlotSet* set = nullptr;
    ZazavEngine::Texture2D* texture = nullptr;
};

TEST_F(TextureSlotSetTest, AWrappedIndexEmptiesOneSlot)
{
    ASSERT_EQ(set->slots.Length(), 4);
    EXPECT_EQ(TextureSlotSet::instance, set);
    const struct
    {
        int32_t index, emptied;
    } cases[] = {{-1, 3}, {0, 0}, {5, 1}, {-6, 2}, {8, 0}};
    for (const auto& c : cases)
    {
        FillAll();
        TextureSlotSet::ClearSlotOfInstance(c.index);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(set->slots[i]->texture == nullptr, i == c.emptied) << c.index << " slot " << i;
    }
    // No slots: nothing happens.
    set->slots = script::ArrayOf<UITexture*>::New(0);
    set->ClearSlot(-1);
}

TEST_F(TextureSlotSetTest, ClearAllEmptiesEverySlotAndAssetsGoByName)
{
    FillAll();
    auto names = script::ArrayOf<script::String*>::New(2);
    TextureSlotSet::ClearAllOfInstance(names);
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(set->slots[i]->texture, nullptr) << i;
        EXPECT_EQ(script::StringLength(set->slotNames[i]), 0) << i;
    }
    set->slotNames[2] = script::StringNew("portrait");
    set->OnAssetLoaded(script::StringNew("portrait"), texture);
    set->OnAssetLoaded(script::StringNew("Portrait"), nullptr);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(set->slots[i]->texture == texture, i == 2) << i;
    // Without a live instance the class-wide calls do nothing.
    TextureSlotSet::instance = nullptr;
    TextureSlotSet::ClearSlotOfInstance(2);
    EXPECT_EQ(set->slots[2]->texture, texture);
}
} // namespace texture_slot_test
