#pragma once

// What the backends need to know about a field's C++ type: its type name in
// type trees and which of the standard shapes it has.
//
//   kScalar     1, 2, 4 or 8 bytes in the stream
//   kString     32-bit length, bytes, alignment to 4
//   kArray      32-bit count, then the elements (std::vector, dynamic_array)
//   kReference  an object reference: file id (32) and path id (64), 12 bytes
//   kStruct     anything with a member `template <class TF> void Transfer(TF&)`
//   kMap        32-bit count, then (first, second) pairs ("map" of "pair");
//               reading inserts into the emptied container (std::multimap:
//               SerializeTraitsMap.h)
//   kScalarProxy a value stored as a scalar of type proxy_type: ToProxy on
//               writing, FromProxy on reading
//
// A structure names itself with `static const char* GetTypeString()`; the
// type-tree and converting backends need it, the stream backends do not.
// A reference type specialises SerializeTraits with kind kReference and
// GetInstanceID / SetInstanceID.

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Strings/ConstantString.h"
#include "Runtime/Strings/CoreString.h"

enum SerializeKind
{
    kSerializeScalar,
    kSerializeString,
    kSerializeArray,
    kSerializeReference,
    kSerializeStruct,
    kSerializeMap,
    kSerializeScalarProxy,
};

template <class T, class Enable = void>
struct SerializeTraits
{
    static constexpr SerializeKind kKind = kSerializeStruct;
    static const char* GetTypeString()
    {
        if constexpr (requires { T::GetTypeString(); })
            return T::GetTypeString();
        else
            return "Generic";
    }
};

#define ZZ_SCALAR_TRAITS(Type, Name)                                                                                   \
    template <>                                                                                                        \
    struct SerializeTraits<Type>                                                                                       \
    {                                                                                                                  \
        static constexpr SerializeKind kKind = kSerializeScalar;                                                       \
        static const char* GetTypeString() { return Name; }                                                            \
    };

ZZ_SCALAR_TRAITS(float, "float")
ZZ_SCALAR_TRAITS(double, "double")
ZZ_SCALAR_TRAITS(int32_t, "int")
ZZ_SCALAR_TRAITS(uint32_t, "unsigned int")
ZZ_SCALAR_TRAITS(int64_t, "SInt64")
ZZ_SCALAR_TRAITS(uint64_t, "UInt64")
ZZ_SCALAR_TRAITS(int16_t, "SInt16")
ZZ_SCALAR_TRAITS(uint16_t, "UInt16")
ZZ_SCALAR_TRAITS(int8_t, "SInt8")
ZZ_SCALAR_TRAITS(uint8_t, "UInt8")
ZZ_SCALAR_TRAITS(char, "char")
ZZ_SCALAR_TRAITS(bool, "bool")
#undef ZZ_SCALAR_TRAITS

// Strings: Data/Size to write, Assign to store what was read.
template <>
struct SerializeTraits<std::string>
{
    static constexpr SerializeKind kKind = kSerializeString;
    static const char* GetTypeString() { return "string"; }
    static const char* Data(const std::string& s) { return s.data(); }
    static size_t Size(const std::string& s) { return s.size(); }
    static void Assign(std::string& s, const char* text, size_t length) { s.assign(text, length); }
};

template <>
struct SerializeTraits<CoreString>
{
    static constexpr SerializeKind kKind = kSerializeString;
    static const char* GetTypeString() { return "string"; }
    static const char* Data(const CoreString& s) { return s.c_str(); }
    static size_t Size(const CoreString& s) { return s.size(); }
    static void Assign(CoreString& s, const char* text, size_t length) { s.assign(text, length); }
};

// Object names and other interned texts; a text with a NUL ends there.
template <>
struct SerializeTraits<ConstantString>
{
    static constexpr SerializeKind kKind = kSerializeString;
    static const char* GetTypeString() { return "string"; }
    static const char* Data(const ConstantString& s) { return s.c_str(); }
    static size_t Size(const ConstantString& s) { return std::strlen(s.c_str()); }
    static void Assign(ConstantString& s, const char* text, size_t length)
    {
        std::string copy(text, length);
        s.Assign(copy.c_str(), kMemString);
    }
    // The readers' own buffer is terminated already: no copy.
    static void Assign(ConstantString& s, const std::string& text) { s.Assign(text.c_str(), kMemString); }
};

// Stores a string a reader produced into a field of string kind.
template <class S>
inline void AssignReadString(S& data, const std::string& text)
{
    if constexpr (requires { SerializeTraits<S>::Assign(data, text); })
        SerializeTraits<S>::Assign(data, text);
    else
        SerializeTraits<S>::Assign(data, text.data(), text.size());
}

// std::vector with a labelled allocator.
template <class T, class A>
struct SerializeTraits<std::vector<T, A>>
{
    static constexpr SerializeKind kKind = kSerializeArray;
    typedef T value_type;
    static const char* GetTypeString() { return "vector"; }
    static void Resize(std::vector<T, A>& c, size_t n) { c.resize(n); }
};


template <class T>
struct SerializeTraits<dynamic_array<T>>
{
    static constexpr SerializeKind kKind = kSerializeArray;
    typedef T value_type;
    static const char* GetTypeString() { return "vector"; }
    static void Resize(dynamic_array<T>& c, size_t n) { c.resize_initialized(n); }
    // For a reader that writes every element next (zeros where the stream
    // fails): no fill first.
    static void ResizeForOverwrite(dynamic_array<T>& c, size_t n)
    {
        if constexpr (std::is_trivially_copyable_v<T>)
            c.resize_uninitialized(n);
        else
            c.resize_initialized(n);
    }
};

// Sizes an array whose every element the caller writes next: without a
// fill where the container's traits allow it.
template <class T>
inline void ResizeArrayForOverwrite(T& c, size_t n)
{
    if constexpr (requires { SerializeTraits<T>::ResizeForOverwrite(c, n); })
        SerializeTraits<T>::ResizeForOverwrite(c, n);
    else
        SerializeTraits<T>::Resize(c, n);
}

// One entry of a map as the backends see it: a structure "pair" of
// "first" and "second".
template <class K, class V>
struct SerializePair
{
    K first{};
    V second{};
    static const char* GetTypeString() { return "pair"; }
    template <class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// std::multimap fields: SerializeTraitsMap.h, included where they are.

// Enumerations travel as their underlying integer.
template <class T>
struct SerializeTraits<T, std::enable_if_t<std::is_enum_v<T>>>
{
    static constexpr SerializeKind kKind = kSerializeScalar;
    static const char* GetTypeString() { return SerializeTraits<std::underlying_type_t<T>>::GetTypeString(); }
};

// Byte reversal of a scalar of 1, 2, 4 or 8 bytes.
template <class T>
inline void SwapEndianBytes(T& value)
{
    if constexpr (sizeof(T) > 1)
    {
        unsigned char bytes[sizeof(T)];
        __builtin_memcpy(bytes, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T) / 2; ++i)
        {
            unsigned char t = bytes[i];
            bytes[i] = bytes[sizeof(T) - 1 - i];
            bytes[sizeof(T) - 1 - i] = t;
        }
        __builtin_memcpy(&value, bytes, sizeof(T));
    }
}
