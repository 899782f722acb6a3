#pragma once
// The run command's effect stage ("scripts/run -image-effects LIST"): a
// component on the stage's camera, before its effects, that prints
// "EffectStage: NAME rendered" the first time each effect renders a frame
// through its shaders, and stands in for the game's colour grading: a 2D
// lookup effect on the camera gets the identity lookup on both sides.
#include "engine-api/MonoBehaviour.h"

namespace script
{
class ImageBuilder;
}

namespace zz::game
{
class ImageEffectStage : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kRenderedLine = "EffectStage: %s rendered\n";
    void Awake();
    void Start();
    void OnDestroy();
};

void RegisterImageEffectStageClasses(script::ImageBuilder& image);
} // namespace zz::game
