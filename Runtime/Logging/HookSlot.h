#pragma once
// HookSlot: one hook or provider the start-up installs into a module below
// it. The first stays while it is installed: a second, different one is
// refused with one warning in the process (a second installer would
// otherwise silently undo the first); null restores the module's default.
#include <string>

#include "Runtime/Logging/LogAssert.h"

template <class T> class HookSlot
{
public:
    static constexpr const char* kWarningSuffix = ": a second hook was not installed; the first one stays";

    explicit constexpr HookSlot(const char* name) : name_(name) {}

    // True when value is the installed hook afterwards.
    bool Install(T value)
    {
        if (value == T{} || value_ == T{} || value_ == value)
        {
            value_ = value;
            return true;
        }
        if (!warned_)
        {
            warned_ = true;
            const std::string message = std::string(name_) + kWarningSuffix;
            WriteLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogWarning);
        }
        return false;
    }
    T Get() const { return value_; }

private:
    const char* name_;
    T value_{};
    bool warned_ = false;
};
