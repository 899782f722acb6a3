#pragma once

// Helpers of the event types' text forms.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine::EventSystems::event_text
{
inline std::string Of(script::String* s)
{
    char* c = script::StringToCString(s);
    std::string out = c != nullptr ? c : "";
    std::free(c);
    return out;
}
// An object's own text form; "Null" for none.
inline std::string Of(script::Object* o)
{
    return o != nullptr ? Of(o->ToString()) : "Null";
}
inline std::string Number(float v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
    return buffer;
}
} // namespace ZazavEngine::EventSystems::event_text
