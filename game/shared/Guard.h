#pragma once

// Argument guards and small generic operations other classes call with their
// own types. The guards raise the class library's ArgumentNullException,
// which callers do not catch.

#include <utility>

#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
struct Guard
{
    template <class T> static T* NotNull(T* value)
    {
        if (value == nullptr)
            script::Raise(script::ExceptionFromName(script::GetCorlib(), "System", "ArgumentNullException", nullptr));
        return value;
    }
    template <class T> static T* NotNull(T* value, const char* parameterName)
    {
        if (value == nullptr)
            script::RaiseArgumentNull(parameterName);
        return value;
    }
};

struct GenericUtil
{
    template <class T> static void Swap(T& first, T& second)
    {
        T kept = std::move(first);
        first = std::move(second);
        second = std::move(kept);
    }
};
} // namespace zz::game
