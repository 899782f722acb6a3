#pragma once

// Text forms of the maths value types: a fixed pattern per type, "(a, b, c)",
// the components in field order, through ZazavString::Format. The plain form
// writes each component with one decimal ("F1"); the formatted form with the
// caller's numeric format under the runtime's (invariant) culture. Only these
// allocate.

namespace script
{
class String;
}

namespace engine_api
{
// Numeric formats as the runtime's float-to-text conversion takes them; the
// empty or null format is "G". A bad one raises System.FormatException.
script::String* FormatFloatList(const float* values, int count);
script::String* FormatFloatList(const float* values, int count, script::String* format);
// The values boxed as floats, in order, through ZazavString::Format of pattern.
script::String* FormatFloats(const char* pattern, const float* values, int count);
} // namespace engine_api
