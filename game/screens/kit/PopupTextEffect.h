#pragma once
// A popup text that a scene behaviour binds to a named child of one of its
// transforms and later shows with a text: the child is activated, its
// animation restarts from the start, the label takes the text and its
// particles restart. A plain object; its fields stay none until Bind.
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}
namespace ZazavEngine
{
class Animation;
class GameObject;
class ParticleSystem;
class Transform;
} // namespace ZazavEngine
namespace zz::ui
{
class UILabel;
}

namespace zz::game
{
class PopupTextEffect : public script::Object
{
public:
    static constexpr const char* kChildName = "PopupText";
    static constexpr const char* kLabelPath = "Panel/Label";
    static constexpr const char* kParticlesPath = "Effect";

    ZazavEngine::GameObject* root = nullptr;
    ui::UILabel* label = nullptr;
    ZazavEngine::Animation* animation = nullptr;
    ZazavEngine::ParticleSystem* particles = nullptr;

    static PopupTextEffect* New();
    // A parent of none, or one without the named child, is a null-reference
    // fault before any field is set.
    void Bind(ZazavEngine::Transform* parent);
    // A field of none faults at its step; the steps before it stand.
    void Show(script::String* text);

    static void Register(script::ImageBuilder& image);
};
} // namespace zz::game
