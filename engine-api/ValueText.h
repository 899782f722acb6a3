#pragma once

// Text forms of the maths value types: a fixed pattern per type, "(a, b, c)",
// the components in field order. The plain form writes each component with
// one decimal ("F1"); the formatted form with the caller's numeric format
// under the runtime's (invariant) culture. Only these allocate.

namespace script
{
class String;
}

namespace engine_api
{
// Numeric formats: "F<n>", "E<n>", "G[<n>]", "N<n>" (either case) and the
// empty or null format ("G"); anything else raises System.FormatException.
script::String* FormatFloatList(const float* values, int count);
script::String* FormatFloatList(const float* values, int count, script::String* format);
} // namespace engine_api
