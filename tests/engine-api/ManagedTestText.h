#pragma once

// Texts of managed values and the exception a call raises, shared by every
// suite of this folder (one definition, so that the suites can share a
// jumbo unit).

#include <cstdlib>
#include <string>

#include "platform/scriptruntime/ScriptRuntime.h"

namespace engine_api_test
{
inline std::string Utf8(script::String* s)
{
    if (s == nullptr)
        return "<null>";
    char* text = script::StringToCString(s);
    std::string out = text != nullptr ? text : "";
    std::free(text);
    return out;
}
inline std::string MessageOf(script::Object* exception)
{
    return exception != nullptr ? Utf8(script::ExceptionGetMessage(exception)) : "<no exception>";
}
inline std::string ClassNameOf(script::Object* object)
{
    if (object == nullptr)
        return "<null>";
    char* text = script::TypeGetName(script::ClassGetType(script::ObjectGetClass(object)));
    std::string s = text != nullptr ? text : "";
    std::free(text);
    return s;
}
// The managed exception f raises, or null.
template <class F> script::Object* Raised(F&& f)
{
    try
    {
        f();
    }
    catch (const script::ManagedException& e)
    {
        return e.object;
    }
    return nullptr;
}
} // namespace engine_api_test
