// The 2D sprite-frame animation on the toolkit's real time: four frames at
// 10 a second without a loop show frames 1, 2 and 3 as the 2D sprite's next
// sprite and stop on the last; a negative rate steps backwards.
#include <vector>

#include "engine-api/Sprite.h"
#include "game/screens/kit/SpriteFrameAnimator.h"
#include "tests/ui-toolkit/EventWorld.h"
#include "ui-toolkit/EngineSpriteWidget.h"

namespace sprite_frames_test
{
using namespace zz::game;
using ZazavEngine::Sprite;

class SpriteFramesTest : public ui_test::EventWorld
{
protected:
    UI2DSpriteAnimation* Animation(int32_t framerate)
    {
        auto* go = NewObject("Flipbook");
        sprite = Add<zz::ui::UIZazav2DSprite>(go);
        sprite->Construct();
        auto* a = Add<UI2DSpriteAnimation>(go);
        a->framerate = framerate;
        a->frames = script::ArrayOf<Sprite*>::New(4);
        sprites.clear();
        for (int32_t i = 0; i < 4; ++i)
        {
            sprites.push_back(Live<Sprite>());
            a->frames[i] = sprites.back();
        }
        a->Start();
        return a;
    }
    // The frame index each 0.11-second step shows (−1: unchanged).
    std::vector<int> Steps(UI2DSpriteAnimation* a, int n)
    {
        std::vector<int> shown;
        for (int i = 0; i < n; ++i)
        {
            sprite->pendingSprite = nullptr;
            Advance(0.11f);
            a->Update();
            int index = -1;
            for (int j = 0; j < 4; ++j)
                if (sprite->pendingSprite == sprites[static_cast<size_t>(j)])
                    index = j;
            shown.push_back(index);
        }
        return shown;
    }
    zz::ui::UIZazav2DSprite* sprite = nullptr;
    std::vector<Sprite*> sprites;
};

TEST_F(SpriteFramesTest, OneCycleWithoutALoopAndBackwardsWithANegativeRate)
{
    UI2DSpriteAnimation* a = Animation(10);
    EXPECT_EQ(Steps(a, 5), (std::vector<int>{1, 2, 3, -1, -1}));
    EXPECT_EQ(a->get_cyclesDone(), 1);
    a->loop = true;
    EXPECT_EQ(Steps(a, 2), (std::vector<int>{0, 1}));

    UI2DSpriteAnimation* back = Animation(-10);
    back->loop = true;
    // A negative rate sets no first change time: it steps at once.
    EXPECT_EQ(Steps(back, 3), (std::vector<int>{3, 2, 1}));
}
} // namespace sprite_frames_test
