#pragma once
// One installed service of an installer: the first service installed stays;
// a second, different one is refused with one warning for the slot (not one
// per call); null puts the default back, after which another may be
// installed. Main thread only, as the installers are.
#include <cstdint>

namespace zz::game
{

// "<name>: a second service was not installed; the first one stays"
void WarnSecondService(const char* name);

template <class T>
class ServiceSlot
{
public:
    static constexpr const char* kWarningSuffix = ": a second service was not installed; the first one stays";

    explicit constexpr ServiceSlot(const char* name) : name_(name) {}

    // True when value is the installed service afterwards.
    bool Install(T* value)
    {
        if (value == nullptr || installed_ == nullptr || installed_ == value)
        {
            installed_ = value;
            return true;
        }
        if (!warned_)
        {
            warned_ = true;
            WarnSecondService(name_);
        }
        return false;
    }
    T* Get() const { return installed_; }

private:
    const char* name_;
    T* installed_ = nullptr;
    bool warned_ = false;
};

} // namespace zz::game
