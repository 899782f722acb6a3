#pragma once
// UTF-8 <-> UTF-16 for the text formats of the data layer. Unpaired
// surrogates and malformed UTF-8 become U+FFFD.
#include <string>
#include <string_view>

#include "game/network/encoding/KernelText.h"

namespace zz::game {

std::string ToUtf8(TextView text);
Text FromUtf8(std::string_view bytes);

} // namespace zz::game
