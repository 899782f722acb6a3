#pragma once
// The string form of an engine object for the effects' log lines.
#include <cstdlib>
#include <string>

#include "engine-api/Object.h"

namespace zz::game
{
inline std::string TextOf(ZazavEngine::Object* o)
{
    if (!ZazavEngine::Object::op_Implicit(o))
        return "null";
    char* text = script::StringToCString(o->ToString());
    std::string out = text != nullptr ? text : "";
    std::free(text);
    return out;
}
} // namespace zz::game
