#pragma once
// The 2D sprite-frame animation as a toolkit component: the game's frame
// stepping (SpriteFrameAnimation) on the toolkit's real time or the
// engine's game time, showing each frame on the object's sprite renderer at
// once or else as its 2D sprite widget's next sprite.
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "game/shared/SceneComponents.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
class Sprite;
class SpriteRenderer;
} // namespace ZazavEngine

namespace script
{
class ImageBuilder;
}

namespace zz::ui
{
class UIZazav2DSprite;
}

namespace zz::game
{
class SpriteFrameAnimator : public ZazavEngine::MonoBehaviour, private IFrameClock
{
public:
    int32_t framerate = 20;
    bool ignoreTimeScale = true;
    script::ArrayOf<ZazavEngine::Sprite*> frames{};
    bool loop = false;
    ZazavEngine::SpriteRenderer* spriteRenderer = nullptr;
    ui::UIZazav2DSprite* sprite2D = nullptr;

    void Start();
    void Update();
    int32_t get_index() const { return steps.GetFrame(); }
    int32_t get_cyclesDone() const { return steps.GetCompletedLoops(); }

    static void Register(script::ImageBuilder& image);

private:
    struct RendererDisplay final : ISpriteDisplay
    {
        SpriteFrameAnimator* owner = nullptr;
        void SetSprite(int32_t frameIndex) override;
    };
    struct WidgetDisplay final : ISpriteDisplay
    {
        SpriteFrameAnimator* owner = nullptr;
        void SetSprite(int32_t frameIndex) override;
    };
    float RealTime() override;
    float GameTime() override;
    void Sync();

    SpriteFrameAnimation steps;
    RendererDisplay rendererDisplay;
    WidgetDisplay widgetDisplay;
};
using UI2DSpriteAnimation = SpriteFrameAnimator;
} // namespace zz::game
