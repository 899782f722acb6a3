#pragma once

// A text as a JSON string literal, quotes included: quote, backslash and
// the control characters escaped, everything else (UTF-8 included) as is.

#include <string>

void AppendJsonString(std::string& out, const std::string& text);
