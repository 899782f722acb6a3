#pragma once

// ZazavEngine.UI.ColorBlock and AnimationTriggers: the value records a
// selectable tints or animates its target with, one entry per selection
// state. Colour blocks are copied on assignment; AnimationTriggers is a
// class whose constructor fills in the four trigger names.

#include "engine-api/Color.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine::UI
{
struct ColorBlock
{
    Color m_NormalColor{0, 0, 0, 0};
    Color m_HighlightedColor{0, 0, 0, 0};
    Color m_PressedColor{0, 0, 0, 0};
    Color m_DisabledColor{0, 0, 0, 0};
    float m_ColorMultiplier = 0;
    float m_FadeDuration = 0;

    Color get_normalColor() const { return m_NormalColor; }
    void set_normalColor(Color value) { m_NormalColor = value; }
    Color get_highlightedColor() const { return m_HighlightedColor; }
    void set_highlightedColor(Color value) { m_HighlightedColor = value; }
    Color get_pressedColor() const { return m_PressedColor; }
    void set_pressedColor(Color value) { m_PressedColor = value; }
    Color get_disabledColor() const { return m_DisabledColor; }
    void set_disabledColor(Color value) { m_DisabledColor = value; }
    float get_colorMultiplier() const { return m_ColorMultiplier; }
    void set_colorMultiplier(float value) { m_ColorMultiplier = value; }
    float get_fadeDuration() const { return m_FadeDuration; }
    void set_fadeDuration(float value) { m_FadeDuration = value; }

    static ColorBlock get_defaultColorBlock();

    // Colours under the engine's colour equality (a tolerance); the
    // multiplier and the fade duration exactly.
    bool Equals(const ColorBlock& other) const;
    // False for anything that is not a boxed colour block.
    bool Equals(script::Object* boxed) const;
    int32_t GetHashCode() const;
    static bool op_Equality(ColorBlock a, ColorBlock b) { return a.Equals(b); }
    static bool op_Inequality(ColorBlock a, ColorBlock b) { return !a.Equals(b); }
};

class AnimationTriggers : public script::Object
{
public:
    script::String* m_NormalTrigger = nullptr;
    script::String* m_HighlightedTrigger = nullptr;
    script::String* m_PressedTrigger = nullptr;
    script::String* m_DisabledTrigger = nullptr;

    static constexpr const char* kNormalTrigger = "Normal";
    static constexpr const char* kHighlightedTrigger = "Highlighted";
    static constexpr const char* kPressedTrigger = "Pressed";
    static constexpr const char* kDisabledTrigger = "Disabled";

    static AnimationTriggers* New();
    void Construct();

    script::String* get_normalTrigger() { return m_NormalTrigger; }
    void set_normalTrigger(script::String* value) { m_NormalTrigger = value; }
    script::String* get_highlightedTrigger() { return m_HighlightedTrigger; }
    void set_highlightedTrigger(script::String* value) { m_HighlightedTrigger = value; }
    script::String* get_pressedTrigger() { return m_PressedTrigger; }
    void set_pressedTrigger(script::String* value) { m_PressedTrigger = value; }
    script::String* get_disabledTrigger() { return m_DisabledTrigger; }
    void set_disabledTrigger(script::String* value) { m_DisabledTrigger = value; }
};

void RegisterColorBlock(script::ImageBuilder& image);
} // namespace ZazavEngine::UI
