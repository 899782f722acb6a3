#include "engine-api/ValueText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/scriptruntime/ScriptRuntime.h"

namespace engine_api
{
namespace
{
[[noreturn]] void BadFormat()
{
    script::RaiseFormat("Format specifier was invalid.");
}

std::string WithGroups(const std::string& fixed)
{
    size_t start = fixed[0] == '-' ? 1 : 0;
    size_t point = fixed.find('.');
    size_t end = point == std::string::npos ? fixed.size() : point;
    std::string out = fixed.substr(0, start);
    for (size_t i = start; i < end; ++i)
    {
        out.push_back(fixed[i]);
        size_t left = end - i - 1;
        if (left > 0 && left % 3 == 0)
            out.push_back(',');
    }
    out += fixed.substr(end);
    return out;
}

std::string FormatOne(float value, char kind, bool lower, int digits)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    double v = value == 0.0f ? 0.0 : static_cast<double>(value); // no "-0"
    char buffer[96];
    switch (kind)
    {
    case 'F':
    case 'N':
        std::snprintf(buffer, sizeof buffer, "%.*f", digits < 0 ? 2 : digits, v);
        return kind == 'N' ? WithGroups(buffer) : std::string(buffer);
    case 'E':
    {
        std::snprintf(buffer, sizeof buffer, lower ? "%.*e" : "%.*E", digits < 0 ? 6 : digits, v);
        // Three exponent digits, as the runtime's class library writes them.
        std::string s = buffer;
        size_t e = s.find(lower ? 'e' : 'E');
        std::string mantissa = s.substr(0, e + 2);
        int exponent = std::abs(std::atoi(s.c_str() + e + 2));
        std::snprintf(buffer, sizeof buffer, "%03d", exponent);
        return mantissa + buffer;
    }
    default: // 'G'
        std::snprintf(buffer, sizeof buffer, lower ? "%.*g" : "%.*G", digits <= 0 ? 7 : digits, v);
        return buffer;
    }
}

script::String* Join(const float* values, int count, char kind, bool lower, int digits)
{
    std::string text = "(";
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            text += ", ";
        text += FormatOne(values[i], kind, lower, digits);
    }
    text += ")";
    return script::StringNewLength(text.data(), text.size());
}
} // namespace

script::String* FormatFloatList(const float* values, int count)
{
    return Join(values, count, 'F', false, 1);
}

script::String* FormatFloatList(const float* values, int count, script::String* format)
{
    char* spec = script::StringToCString(format);
    std::string s = spec != nullptr ? spec : "";
    std::free(spec);
    if (s.empty())
        return Join(values, count, 'G', false, -1);
    bool lower = s[0] >= 'a' && s[0] <= 'z';
    char kind = static_cast<char>(lower ? s[0] - 'a' + 'A' : s[0]);
    if (kind != 'F' && kind != 'E' && kind != 'G' && kind != 'N')
        BadFormat();
    int digits = -1;
    if (s.size() > 1)
    {
        if (s.size() > 3)
            BadFormat();
        digits = 0;
        for (size_t i = 1; i < s.size(); ++i)
        {
            if (s[i] < '0' || s[i] > '9')
                BadFormat();
            digits = digits * 10 + (s[i] - '0');
        }
    }
    return Join(values, count, kind, lower, digits);
}
} // namespace engine_api
