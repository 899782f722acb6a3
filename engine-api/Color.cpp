// Color, Color32 and CharacterInfo: equality with any object, text forms,
// the marshalled glyph record and registration.

#include "engine-api/Color.h"

#include "engine-api/ZazavString.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
// These texts reach script users through the obsolete attributes set in RegisterCharacterInfo.
// They name the replacement members, so renaming one of those properties means changing the text
// too.
const char* const kCharacterInfoUvDeprecated =
    "CharacterInfo.uv is deprecated. Use uvBottomLeft, uvBottomRight, uvTopRight or uvTopLeft instead.";
const char* const kCharacterInfoVertDeprecated = "CharacterInfo.vert is deprecated. Use minX, maxX, minY, maxY instead.";
const char* const kCharacterInfoWidthDeprecated = "CharacterInfo.width is deprecated. Use advance instead.";
// clang-format off
const char* const kCharacterInfoFlippedDeprecated = "CharacterInfo.flipped is deprecated. Use uvBottomLeft, uvBottomRight, uvTopRight or uvTopLeft instead, which will be correct regardless of orientation.";
// clang-format on

bool Color::Equals(script::Object* other) const
{
    // Null or a box of another type is unequal, not an error, so a boxed Color32 never equals a
    // Color. The class test has to come before the unboxing, which reads the object as a Color.
    if (other == nullptr || script::ObjectGetClass(other) != script::ClassOf<Color>())
        return false;
    const Color& o = *static_cast<const Color*>(script::Unbox(other));
    // The comparison itself is left to the four-component vector, so colours are equal by that
    // type's rule.
    return ToVector4(*this).Equals(ToVector4(o));
}

script::String* Color::ToString() const
{
    auto args = script::ArrayOf<script::Object*>::New(4);
    // Walks four consecutive floats from the first component, so the fields must stay adjacent and
    // in the order the format string prints them.
    const float* c = &r;
    for (int32_t i = 0; i < 4; ++i)
        args[i] = script::Box(script::ClassOf<float>(), &c[i]);
    // F3 gives three decimals: components 1, 0.5, 0 and 1 print as RGBA(1.000, 0.500, 0.000,
    // 1.000).
    return ZazavString::Format("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", args);
}

script::String* Color32::ToString() const
{
    auto args = script::ArrayOf<script::Object*>::New(4);
    // The same walk in byte steps, with the same need for adjacent fields in order.
    const uint8_t* c = &r;
    for (int32_t i = 0; i < 4; ++i)
        args[i] = script::Box(script::ClassOf<uint8_t>(), &c[i]);
    // Without a format specifier the bytes print as plain integers: 255, 128, 0 and 255 give
    // RGBA(255, 128, 0, 255).
    return ZazavString::Format("RGBA({0}, {1}, {2}, {3})", args);
}

// Only flipped changes its form, from a boolean to an integer; the other six fields are copied as
// they are.
CharacterInfoMarshalled MarshalCharacterInfo(const CharacterInfo& info)
{
    // The braces fill by position, so this order must follow the marshalled struct. Swapping two
    // fields of the same type there would still compile and would mix up their values.
    return {info.index, info.uv, info.vert, info.width, info.size, info.style, info.flipped ? 1 : 0};
}

CharacterInfo UnmarshalCharacterInfo(const CharacterInfoMarshalled& info)
{
    // Any nonzero flag becomes true, so a 2 is read as true and would be marshalled again as 1.
    return {info.index, info.uv, info.vert, info.width, info.size, info.style, info.flipped != 0};
}

void RegisterColor(script::ImageBuilder& image)
{
    using C = Color;
    // Overloaded members need a cast to choose the function an entry binds: here two constructors
    // and three multiplications. The constructors are bound to static New functions that return
    // the colour by value.
    image.ValueType<C>("ZazavEngine", "Color")
        .Field(ZZ_MEMBER(C, r))
        .Field(ZZ_MEMBER(C, g))
        .Field(ZZ_MEMBER(C, b))
        .Field(ZZ_MEMBER(C, a))
        .Method(".ctor", static_cast<C (*)(float, float, float, float)>(&C::New))
        .Method(".ctor", static_cast<C (*)(float, float, float)>(&C::New))
        .Method(ZZ_MEMBER(C, get_red))
        .Method(ZZ_MEMBER(C, get_green))
        .Method(ZZ_MEMBER(C, get_white))
        .Method(ZZ_MEMBER(C, get_black))
        .Method(ZZ_MEMBER(C, get_yellow))
        .Method(ZZ_MEMBER(C, get_cyan))
        .Method(ZZ_MEMBER(C, get_magenta))
        .Method(ZZ_MEMBER(C, get_gray))
        .Method(ZZ_MEMBER(C, get_clear))
        .Method(ZZ_MEMBER(C, op_Addition))
        .Method(ZZ_MEMBER(C, op_Subtraction))
        .Method("op_Multiply", static_cast<C (*)(C, C)>(&C::op_Multiply))
        .Method("op_Multiply", static_cast<C (*)(C, float)>(&C::op_Multiply))
        .Method("op_Multiply", static_cast<C (*)(float, C)>(&C::op_Multiply))
        .Method(ZZ_MEMBER(C, op_Equality))
        .Method(ZZ_MEMBER(C, op_Inequality))
        .Method(ZZ_MEMBER(C, Lerp))
        .Method("op_Implicit", &C::ToVector4)
        .Method(ZZ_MEMBER(C, Equals))
        .Method(ZZ_MEMBER(C, GetHashCode))
        .Method(ZZ_MEMBER(C, ToString));
}

void RegisterColor32(script::ImageBuilder& image)
{
    using C = Color32;
    // Both conversions share the name op_Implicit, so only their signatures tell them apart.
    image.ValueType<C>("ZazavEngine", "Color32")
        .Field(ZZ_MEMBER(C, r))
        .Field(ZZ_MEMBER(C, g))
        .Field(ZZ_MEMBER(C, b))
        .Field(ZZ_MEMBER(C, a))
        .Method(".ctor", &C::New)
        .Method("op_Implicit", &C::FromColor)
        .Method("op_Implicit", &C::ToColor)
        .Method(ZZ_MEMBER(C, ToString));
}

void RegisterCharacterInfo(script::ImageBuilder& image)
{
    using I = CharacterInfo;
    // The old members stay readable and say what replaces them.
    using script::ObsoleteAttribute;
    // An Attribute belongs to the Field just before it, so the pairs have to stay together when
    // entries are moved. The lambdas create the attribute object when they are called, not when
    // they are passed in.
    image.ValueType<I>("ZazavEngine", "CharacterInfo")
        .Field(ZZ_MEMBER(I, index))
        .Field(ZZ_MEMBER(I, uv))
        .Attribute<ObsoleteAttribute>([]() -> script::Object* { return ObsoleteAttribute::New(kCharacterInfoUvDeprecated); })
        .Field(ZZ_MEMBER(I, vert))
        .Attribute<ObsoleteAttribute>([]() -> script::Object* { return ObsoleteAttribute::New(kCharacterInfoVertDeprecated); })
        .Field(ZZ_MEMBER(I, width))
        .Attribute<ObsoleteAttribute>([]() -> script::Object* { return ObsoleteAttribute::New(kCharacterInfoWidthDeprecated); })
        .Field(ZZ_MEMBER(I, size))
        .Field(ZZ_MEMBER(I, style))
        .Field(ZZ_MEMBER(I, flipped))
        .Attribute<ObsoleteAttribute>([]() -> script::Object* { return ObsoleteAttribute::New(kCharacterInfoFlippedDeprecated); })
        .Property("advance", &I::get_advance)
        .Property("minY", &I::get_minY)
        .Property("maxY", &I::get_maxY)
        .Property("minX", &I::get_minX)
        .Property("maxX", &I::get_maxX)
        .Property("uvBottomLeftUnflipped", &I::get_uvBottomLeftUnflipped)
        .Property("uvBottomRightUnflipped", &I::get_uvBottomRightUnflipped)
        .Property("uvTopRightUnflipped", &I::get_uvTopRightUnflipped)
        .Property("uvTopLeftUnflipped", &I::get_uvTopLeftUnflipped)
        .Property("uvBottomLeft", &I::get_uvBottomLeft)
        .Property("uvBottomRight", &I::get_uvBottomRight)
        .Property("uvTopRight", &I::get_uvTopRight)
        .Property("uvTopLeft", &I::get_uvTopLeft);
}
} // namespace ZazavEngine
