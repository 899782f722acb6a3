#pragma once
// Per-type converters from a value text back to a value, in one registry
// keyed by type: numbers parsed in the C locale, the Boolean true exactly
// for "True", texts as they are, a vector from three float texts joined by
// "|" (any other number of parts gives the zero vector), Fixed and
// FixedVector3 through the kernel's Parse, a colour from an unsigned decimal
// holding red << 24 | green << 16 | blue << 8 | alpha, and the game's
// enumerations of TextValueEnums.h. TryParse for a type without a converter
// (double, for one) gives the default and false; a text a converter cannot
// parse raises the format, overflow or argument error.
#include <typeindex>

#include "game/network/encoding/KernelText.h"

namespace zz::game {

class TextValueConverter {
public:
    // Stores the value at `out` (a T) or raises the format error.
    using Converter = void (*)(TextView text, void* out);

    template <class T>
    static bool TryParse(TextView text, T& out) {
        Converter c = Find(typeid(T));
        if (!c) {
            out = T{};
            return false;
        }
        T value{};
        c(text, &value);
        out = std::move(value);
        return true;
    }
    template <class T>
    static bool Has() { return Find(typeid(T)) != nullptr; }
    // The number of registered types.
    static size_t Count();
    // Registers (or replaces) the converter of a type.
    static void Register(std::type_index type, Converter converter);

private:
    static Converter Find(std::type_index type);
};

// The data layer's other name for the same registry.
using ValueParser = TextValueConverter;

} // namespace zz::game
