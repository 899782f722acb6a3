// The signature code of an internal call (InternalCallSignature<Sig>), apart
// from the runtime so that binding tables can record it cheaply.
#pragma once

#include <type_traits>

namespace script {

template <class E>
class ArrayOf;

namespace detail {
template <class T>
struct IsArrayRef : std::false_type {};
template <class E>
struct IsArrayRef<ArrayOf<E>> : std::true_type {};

template <class T>
constexpr char SignatureCode() {
    using U = std::remove_cv_t<T>;
    // The order of the tests matters: bool has to come before the integral types, of which it is
    // one. Integers and enums are told apart by size alone, so int32_t, uint32_t and a 4-byte enum
    // all give '4'.
    if constexpr (std::is_void_v<U>) return 'v';
    else if constexpr (std::is_same_v<U, bool>) return 'b';
    else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>)
        return sizeof(U) == 1 ? '1' : sizeof(U) == 2 ? '2' : sizeof(U) == 4 ? '4' : '8';
    else if constexpr (std::is_same_v<U, float>) return 'f';
    else if constexpr (std::is_same_v<U, double>) return 'd';
    else if constexpr (std::is_pointer_v<U> || std::is_reference_v<T> || std::is_null_pointer_v<U> ||
                       IsArrayRef<U>::value)
        return 'p';
    else return 's';
}
template <class Sig>
struct SignatureOf;
template <class R, class... A>
struct SignatureOf<R(A...)> {
    // The result comes first, then the arguments in order: void(bool, int64_t) gives "vb8" and
    // float() gives "f". The closing zero makes the text a C string.
    static constexpr char text[] = {SignatureCode<R>(), SignatureCode<A>()..., '\0'};
};
}  // namespace detail

template <class Sig>
constexpr const char* InternalCallSignature() {
    return detail::SignatureOf<Sig>::text;
}

}  // namespace script
