#pragma once
// Text constants of the data layer, shared with the action scripts: the
// comment prefix of script and settings lines, the escape that stands for a
// line break inside a settings value, and that line break.
#include "game/network/encoding/KernelText.h"

namespace zz::game {

struct DataText {
    static constexpr TextView CommentPrefix = u"//";
    static constexpr TextView EscapeText = u"\\n";
    static constexpr TextView LineEnd = u"\n";
};

} // namespace zz::game
