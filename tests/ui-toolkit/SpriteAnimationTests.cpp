// The sprite animation and the sprite's activation on objects of the fake
// unit scene (a transform for the sprite's pixel snap): the frame list by
// prefix in text order, the real-time frame step with its carried
// remainder, the stop of a single pass, and older data's centre flag.
#include "tests/ui-toolkit/LayoutWorld.h"
#include "ui-toolkit/UIAtlas.h"
#include "ui-toolkit/UISprite.h"
#include "ui-toolkit/UISpriteAnimation.h"

namespace
{
using game_test::Utf8;
using namespace zz::ui;

class SpriteAnimationTest : public ui_test::LayoutWorld
{
protected:
    UISprite* sprite = nullptr;
    UISpriteAnimation* animation = nullptr;
    void Make(std::initializer_list<const char*> names)
    {
        UIAtlas* atlas = Live<UIAtlas>();
        for (const char* n : names)
        {
            UISpriteRecord* r = UISpriteRecord::New();
            r->name = script::StringNew(n);
            r->SetRect(0, 0, 8, 8);
            atlas->get_spriteList()->Add(r);
        }
        sprite = Widget<UISprite>("Sprite");
        sprite->set_atlas(atlas);
        animation = Scene::Add<UISpriteAnimation>(Scene::GetGameObject(sprite));
    }
    std::string Shown() { return Utf8(sprite->get_spriteName()); }
};

TEST_F(SpriteAnimationTest, FramesArePrefixedNamesInTextOrder)
{
    Make({"run2", "idle", "run10", "run1", "Run3"});
    animation->set_namePrefix(script::StringNew("run"));
    ASSERT_EQ(animation->frameCount(), 3);
    EXPECT_EQ(Utf8(animation->frameNames->buffer[0]), "run1");
    EXPECT_EQ(Utf8(animation->frameNames->buffer[1]), "run10");
    EXPECT_EQ(Utf8(animation->frameNames->buffer[2]), "run2");

    animation->frameNames->Clear(); // the same prefix again does not rebuild
    animation->set_namePrefix(script::StringNew("run"));
    EXPECT_EQ(animation->frameCount(), 0);
    animation->set_namePrefix(nullptr);
    EXPECT_EQ(animation->frameCount(), 5);
}

TEST_F(SpriteAnimationTest, AFrameAdvancesOncePerStepAndCarriesTheRest)
{
    Make({"f0", "f1", "f2"});
    animation->Start();
    animation->Restart();
    EXPECT_EQ(Shown(), "f0");
    animation->Step(0.02f, true);
    EXPECT_EQ(Shown(), "f0");
    animation->Step(0.02f, true); // 0.04 > 1/30
    EXPECT_EQ(Shown(), "f1");
    EXPECT_NEAR(animation->elapsed, 0.04f - 1.0f / 30, 1e-6);
    EXPECT_NEAR(animation->elapsed, 0.0067f, 1e-4);

    animation->elapsed = 0;
    animation->Step(1.0f, true); // a long frame: one step only
    EXPECT_EQ(Shown(), "f2");
    animation->Step(0.5f, false); // not playing the application: frozen
    EXPECT_EQ(Shown(), "f2");
    animation->fps = 0;
    animation->Step(0.5f, true);
    EXPECT_EQ(Shown(), "f2");
}

TEST_F(SpriteAnimationTest, ASinglePassStopsOnItsLastFrame)
{
    Make({"a", "b", "c"});
    animation->loop = false;
    animation->Start();
    animation->Restart();
    for (int i = 0; i < 3; ++i)
        animation->Step(0.05f, true);
    EXPECT_EQ(Shown(), "c");
    EXPECT_FALSE(animation->isPlaying());
    EXPECT_EQ(animation->frameIndex, 0);
    animation->Restart();
    EXPECT_TRUE(animation->isPlaying());
    EXPECT_EQ(Shown(), "a");
}

TEST_F(SpriteAnimationTest, NoSpriteOrOneNameAnimatesNothing)
{
    Make({"only"});
    animation->Start();
    animation->Step(1.0f, true);
    EXPECT_EQ(animation->frameIndex, 0);

    UISpriteAnimation* lone = Scene::Add<UISpriteAnimation>(Scene::NewObject("Empty"));
    lone->Start();
    EXPECT_EQ(lone->frameCount(), 0);
    lone->Restart();
    lone->Step(1.0f, true);
}

TEST_F(SpriteAnimationTest, OlderDataWithoutCentreReadsCentreNone)
{
    Make({"frame"});
    sprite->storedDrawCenter = false;
    sprite->OnActivate();
    EXPECT_EQ(sprite->centerType, SegmentFill::None);
    EXPECT_TRUE(sprite->storedDrawCenter);
    sprite->set_drawCenter(true);
    sprite->OnActivate(); // converted once
    EXPECT_EQ(sprite->centerType, SegmentFill::Sliced);
}
} // namespace
