#pragma once

// Colours written as text: "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" or one of
// 22 names (ASCII case ignored), as rich-text markup writes them.

#include <cstddef>
#include <cstdint>

// rgba is first set to opaque white; false (and white) when the text is no
// colour. Bytes are r, g, b, a.
bool ParseColorString(const char* text, size_t length, uint8_t rgba[4]);
