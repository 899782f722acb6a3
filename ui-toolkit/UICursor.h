#pragma once
// A sprite that follows the pointer: under an orthographic UI camera it sits
// just right of and below the pointer, in front of the UI; without a camera
// it is placed in screen pixels about the screen's middle. One at a time:
// the last woken is the one Set and Clear reach.
#include "engine-api/MonoBehaviour.h"

namespace ZazavEngine
{
class Camera;
class Transform;
} // namespace ZazavEngine

namespace script
{
class ImageBuilder;
}

namespace zz::ui
{
class UIAtlas;
class UISprite;

class UICursor : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr float kOffset = 16.0f;
    static constexpr float kDepthZ = -100.0f;
    static constexpr int32_t kSpriteDepth = 100;

    static inline UICursor* instance = nullptr; // a registered static
    ZazavEngine::Camera* uiCamera = nullptr;
    ZazavEngine::Transform* cachedTransform = nullptr;
    UISprite* cachedSprite = nullptr;
    UIAtlas* cachedAtlas = nullptr;
    script::String* cachedSpriteName = nullptr;

    void Awake();
    void OnDestroy();
    void Update();
    static void Set(UIAtlas* atlas, script::String* spriteName);
    static void Clear() { Set(nullptr, script::StringNew("")); }

    static void Register(script::ImageBuilder& image);
};
} // namespace zz::ui
