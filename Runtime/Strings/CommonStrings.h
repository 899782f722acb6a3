#pragma once

// The common-string buffer: 100 NUL-terminated names back to back, then the
// empty string at offset 1,051. Serialized type trees store offsets into it,
// so its order and contents are fixed.

#include <cstddef>
#include <cstdint>

enum : size_t
{
    kCommonStringBufferSize = 1052,
    kCommonStringCount = 100,
    kCommonStringEmptyOffset = 1051,
};

// The buffer itself.
const char* GetCommonStringBuffer();
inline bool IsCommonStringPointer(const char* p)
{
    const char* b = GetCommonStringBuffer();
    return p >= b && p < b + kCommonStringBufferSize;
}

// Names the transfer code uses, one pointer per string.
namespace CommonString
{
extern const char* const AABB;
extern const char* const Array;
extern const char* const Base;
extern const char* const bitset;
extern const char* const _bool;
extern const char* const _char;
extern const char* const Component;
extern const char* const data;
extern const char* const _double;
extern const char* const first;
extern const char* const _float;
extern const char* const GameObject;
extern const char* const GUID;
extern const char* const _int;
extern const char* const map;
extern const char* const m_Name;
extern const char* const m_GameObject;
extern const char* const m_Enabled;
extern const char* const m_Script;
extern const char* const Object;
extern const char* const pair;
extern const char* const PPtr_Component;
extern const char* const PPtr_GameObject;
extern const char* const PPtr_Object;
extern const char* const second;
extern const char* const SInt16;
extern const char* const SInt32;
extern const char* const SInt64;
extern const char* const SInt8;
extern const char* const size;
extern const char* const string;
extern const char* const Transform;
extern const char* const TypelessData;
extern const char* const UInt16;
extern const char* const UInt32;
extern const char* const UInt64;
extern const char* const UInt8;
extern const char* const unsigned_int;
extern const char* const vector;
extern const char* const Vector3f;
extern const char* const Gradient;
} // namespace CommonString

// Looks a text up among the common strings: a pointer already inside the
// buffer is answered as it is; otherwise the pooled pointer with equal
// characters, or null.
class CommonStringPool
{
public:
    static const char* Find(const char* text);
    // Builds and frees the hash table (the start-up record of order 0).
    // Find works before Build too, by scanning the buffer.
    static void Build();
    static void Destroy();
    static uint32_t Hash(const char* text);
};
