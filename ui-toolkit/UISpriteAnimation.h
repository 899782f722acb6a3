#pragma once
// Plays a frame animation on the sprite of its object: the names of the
// atlas's sprites that begin with a prefix, sorted as text, shown one
// after the other at a fixed rate on the toolkit's real time.
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "ui-toolkit/GrowableList.h"

namespace zz::ui
{
class UISprite;

class UISpriteAnimation : public ZazavEngine::MonoBehaviour
{
public:
    int32_t fps = 30;
    script::String* namePrefix = nullptr;
    bool loop = true;
    UISprite* targetSprite = nullptr;
    float elapsed = 0.0f;
    int32_t frameIndex = 0;
    bool playing = true;
    GrowableList<script::String*>* frameNames = nullptr;

    int32_t frameCount() const { return frameNames != nullptr ? frameNames->size : 0; }
    bool isPlaying() const { return playing; }
    void set_namePrefix(script::String* value);
    void RebuildFrameList();
    void Restart();
    void Start() { RebuildFrameList(); }
    void Update();
    // One frame step with the real frame time given.
    void Step(float deltaTime, bool applicationPlaying);
    static void RegisterMembers(script::ClassBuilder& b);

private:
    void Show();
};
} // namespace zz::ui
