/*
 * Turns float arrays into bracketed text. Both FormatFloatList forms build a composite pattern
 * with Pattern and end in ZazavString::Format; they differ in whether the number format sits in
 * the pattern or is applied to each value beforehand.
 */
#include "engine-api/ValueText.h"

#include <string>

#include "engine-api/ZazavString.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"

namespace engine_api
{
namespace
{
// "(" item0 ", " item1 ... ")": each item "{i" suffix.
std::string Pattern(int count, const char* suffix)
{
    // The suffix supplies the closing brace: count 2 with ":F1}" gives ({0:F1}, {1:F1}).
    std::string text = "(";
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            text += ", ";
        text.append("{").append(std::to_string(i)).append(suffix);
    }
    return text + ")";
}

script::Object* BoxFloat(float value)
{
    return script::Box(script::ClassOf<float>(), &value);
}
} // namespace

script::String* FormatFloats(const char* pattern, const float* values, int count)
{
    auto args = script::ArrayOf<script::Object*>::New(count);
    for (int i = 0; i < count; ++i)
        args[i] = BoxFloat(values[i]);
    return ZazavEngine::ZazavString::Format(pattern, args);
}

script::String* FormatFloatList(const float* values, int count)
{
    // The temporary pattern string lives until the end of this full expression, so c_str() stays
    // valid during the call.
    return FormatFloats(Pattern(count, ":F1}").c_str(), values, count);
}

script::String* FormatFloatList(const float* values, int count, script::String* format)
{
    // Each component becomes text first, so the caller's format never reaches
    // the composite pattern.
    auto args = script::ArrayOf<script::Object*>::New(count);
    for (int i = 0; i < count; ++i)
        args[i] = script::FormatObject(BoxFloat(values[i]), format);
    return ZazavEngine::ZazavString::Format(Pattern(count, "}").c_str(), args);
}
} // namespace engine_api
