/*
 * Supplies the default colours and trigger names, the comparison and hash of colour blocks, and
 * the script registration of both types. A ColorBlock is plain data that is zero until filled, so
 * get_defaultColorBlock writes all its fields. AnimationTriggers gets its strings from Construct,
 * which native code reaches through New and scripts through the registered constructor.
 */
#include "engine-api/UI/ColorBlock.h"

#include <cstring>

#include "engine-api/Attributes.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::UI
{
namespace
{
// Takes channels in 0..255 and scales them to 0..1: 245 becomes about 0.961 and 128 about 0.502.
// Nothing is clamped, so 510 would give 2.0.
Color Bytes(int r, int g, int b, int a)
{
    return Color{float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, float(a) / 255.0f};
}

// Builds the attribute that records an earlier serialized name of a field. An attribute maker
// takes no context, so the registration wraps each call in a captureless lambda with the name
// written inside it.
script::Object* Former(const char* name)
{
    return FormerlySerializedAsAttribute::New(name);
}
} // namespace

ColorBlock ColorBlock::get_defaultColorBlock()
{
    ColorBlock block;
    block.m_NormalColor = Bytes(255, 255, 255, 255);
    block.m_HighlightedColor = Bytes(245, 245, 245, 255);
    block.m_PressedColor = Bytes(200, 200, 200, 255);
    // The same grey as the pressed colour, set apart by its alpha of 128 / 255, about half opaque.
    block.m_DisabledColor = Bytes(200, 200, 200, 128);
    block.m_ColorMultiplier = 1.0f;
    block.m_FadeDuration = 0.1f;
    return block;
}

bool ColorBlock::Equals(const ColorBlock& other) const
{
    // The two floats use plain ==, so fade durations of 0.1f and 0.1001f make the blocks differ,
    // however close the colours are.
    return Color::op_Equality(m_NormalColor, other.m_NormalColor) &&
           Color::op_Equality(m_HighlightedColor, other.m_HighlightedColor) &&
           Color::op_Equality(m_PressedColor, other.m_PressedColor) &&
           Color::op_Equality(m_DisabledColor, other.m_DisabledColor) &&
           m_ColorMultiplier == other.m_ColorMultiplier && m_FadeDuration == other.m_FadeDuration;
}

bool ColorBlock::Equals(script::Object* boxed) const
{
    // The class has to match exactly before Unbox, because the cast below reads the boxed value as
    // a ColorBlock without a check of its own.
    if (boxed == nullptr || script::ObjectGetClass(boxed) != script::ClassOf<ColorBlock>())
        return false;
    return Equals(*static_cast<const ColorBlock*>(script::Unbox(boxed)));
}

// The runtime's value-record hash: over the stored bytes.
int32_t ColorBlock::GetHashCode() const
{
    uint8_t bytes[sizeof(ColorBlock)];
    std::memcpy(bytes, this, sizeof bytes);
    // This is 32-bit FNV-1a: xor a byte in, then multiply by the prime. Unsigned arithmetic makes
    // the overflow wrap instead of being undefined, and the final cast to a signed type means the
    // result can be negative.
    uint32_t h = 2166136261u;
    for (const uint8_t b : bytes)
        h = (h ^ b) * 16777619u;
    return int32_t(h);
}

AnimationTriggers* AnimationTriggers::New()
{
    auto* triggers = script::New<AnimationTriggers>();
    triggers->Construct();
    return triggers;
}

// Overwrites all four triggers, so calling it again on an object in use discards any names set
// since.
void AnimationTriggers::Construct()
{
    m_NormalTrigger = script::StringNew(kNormalTrigger);
    m_HighlightedTrigger = script::StringNew(kHighlightedTrigger);
    m_PressedTrigger = script::StringNew(kPressedTrigger);
    m_DisabledTrigger = script::StringNew(kDisabledTrigger);
}

void RegisterColorBlock(script::ImageBuilder& image)
{
    using B = ColorBlock;
    using T = AnimationTriggers;
    constexpr uint32_t kSerialized = script::kFieldPrivate;
    // Attribute calls apply to the field registered just before them, so the order of the chain
    // matters. m_HighlightedColor carries two former names, and the casts on Equals pick one
    // overload for each registration.
    image.ValueType<B>("ZazavEngine.UI", "ColorBlock")
        .Serializable()
        .Field("m_NormalColor", &B::m_NormalColor, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<FormerlySerializedAsAttribute>([]() { return Former("normalColor"); })
        .Field("m_HighlightedColor", &B::m_HighlightedColor, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<FormerlySerializedAsAttribute>([]() { return Former("highlightedColor"); })
        .Attribute<FormerlySerializedAsAttribute>([]() { return Former("m_SelectedColor"); })
        .Field("m_PressedColor", &B::m_PressedColor, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<FormerlySerializedAsAttribute>([]() { return Former("pressedColor"); })
        .Field("m_DisabledColor", &B::m_DisabledColor, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<FormerlySerializedAsAttribute>([]() { return Former("disabledColor"); })
        .Field("m_ColorMultiplier", &B::m_ColorMultiplier, kSerialized)
        .Attribute<SerializeField>()
        .Field("m_FadeDuration", &B::m_FadeDuration, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<FormerlySerializedAsAttribute>([]() { return Former("fadeDuration"); })
        .Property("normalColor", &B::get_normalColor, &B::set_normalColor)
        .Property("highlightedColor", &B::get_highlightedColor, &B::set_highlightedColor)
        .Property("pressedColor", &B::get_pressedColor, &B::set_pressedColor)
        .Property("disabledColor", &B::get_disabledColor, &B::set_disabledColor)
        .Property("colorMultiplier", &B::get_colorMultiplier, &B::set_colorMultiplier)
        .Property("fadeDuration", &B::get_fadeDuration, &B::set_fadeDuration)
        .Property("defaultColorBlock", &B::get_defaultColorBlock)
        .Method("Equals", static_cast<bool (B::*)(const ColorBlock&) const>(&B::Equals))
        .Method("Equals", static_cast<bool (B::*)(script::Object*) const>(&B::Equals))
        .Method("GetHashCode", &B::GetHashCode)
        .Method("op_Equality", &B::op_Equality)
        .Method("op_Inequality", &B::op_Inequality);
    // Construct is registered as the constructor so that an instance made by a script also gets
    // the four default names; without it they would stay null.
    image.Class<T>("ZazavEngine.UI", "AnimationTriggers")
        .Serializable()
        .Field("m_NormalTrigger", &T::m_NormalTrigger, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<FormerlySerializedAsAttribute>([]() { return Former("normalTrigger"); })
        .Field("m_HighlightedTrigger", &T::m_HighlightedTrigger, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<FormerlySerializedAsAttribute>([]() { return Former("highlightedTrigger"); })
        .Attribute<FormerlySerializedAsAttribute>([]() { return Former("m_SelectedTrigger"); })
        .Field("m_PressedTrigger", &T::m_PressedTrigger, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<FormerlySerializedAsAttribute>([]() { return Former("pressedTrigger"); })
        .Field("m_DisabledTrigger", &T::m_DisabledTrigger, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<FormerlySerializedAsAttribute>([]() { return Former("disabledTrigger"); })
        .Constructor(&T::Construct)
        .Property("normalTrigger", &T::get_normalTrigger, &T::set_normalTrigger)
        .Property("highlightedTrigger", &T::get_highlightedTrigger, &T::set_highlightedTrigger)
        .Property("pressedTrigger", &T::get_pressedTrigger, &T::set_pressedTrigger)
        .Property("disabledTrigger", &T::get_disabledTrigger, &T::set_disabledTrigger);
}
} // namespace ZazavEngine::UI
