#pragma once
// Per-type converters from a value text back to a value, in one registry
// keyed by type: numbers parsed in the C locale, the Boolean true exactly
// for "True", texts as they are, a vector from three float texts joined by
// "|" (any other number of parts gives the zero vector), Fixed and
// FixedVector3 through the kernel's Parse, a colour from an unsigned decimal
// holding red << 24 | green << 16 | blue << 8 | alpha, and the game's
// enumerations of TextValueEnums.h. TryParse for a type without a converter
// (double, for one) gives the default and false; a text a converter cannot
// parse raises the format, overflow or argument error. Lookup is by exact
// type: an enumeration's underlying integer does not match it. The registry
// is built on the first lookup of the process and is read-only afterwards.
#include <cstdint>
#include <typeindex>

#include "game/network/encoding/KernelText.h"

namespace zz::game {

class TextValueConverter {
public:
    // Stores the value at `out` (a T) or raises the format error.
    using Converter = void (*)(TextView text, void* out);

    template <class T>
    static bool TryParse(TextView text, T& out) {
        bool registered = false;
        Converter c = Find(typeid(T), registered);
        if (!registered) {
            out = T{};
            return false;
        }
        if (!c) ThrowNullConverter();
        T value{};
        c(text, &value);
        out = std::move(value);
        return true;
    }
    template <class T>
    static bool Has() {
        bool registered = false;
        Find(typeid(T), registered);
        return registered;
    }
    // The member-name text of a value of one of the game's enumerations the
    // registry reads by name (flags joined by ", "; an undefined value gives
    // its number); false for any other type.
    static bool TryFormatName(std::type_index type, int64_t value, Text& out);
    // The number of registered types.
    static size_t Count();
    // How often the registry was built in this process (once).
    static int BuildCount();

private:
    static Converter Find(std::type_index type, bool& registered);
    [[noreturn]] static void ThrowNullConverter();
};

// The data layer's other names for the same registry.
using ValueParser = TextValueConverter;
using TextValueParser = TextValueConverter;

} // namespace zz::game
