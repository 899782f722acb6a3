#pragma once

// ConstantString: a shared, reference-counted name. Its one pointer points
// either into the common-string buffer (static, never counted or freed) or
// just after an 8-byte header {count: int32, label: int32} at the start of a
// heap block that all copies share. Counts are atomic, so names may be copied
// and released on loading threads.

#include <cstddef>

#include "Runtime/Memory/MemoryLabels.h"

class ConstantString
{
public:
    ConstantString() { InitEmpty(); }
    ConstantString(const char* text, MemLabelIdentifier label) : m_Buffer(nullptr) { Assign(text, label); }
    ConstantString(const ConstantString& other);
    ConstantString& operator=(const ConstantString& other);
    ~ConstantString() { Release(); }

    // Points at the buffer's empty string (no release of the old value).
    void InitEmpty();
    void Assign(const char* text, MemLabelIdentifier label);
    void Release();

    const char* c_str() const { return m_Buffer; }
    bool empty() const { return m_Buffer[0] == 0; }
    // True when the characters are pooled (no heap block).
    bool IsCommonString() const;
    // Reference count of a heap value; 0 for pooled values.
    int GetRefCount() const;

    bool operator==(const ConstantString& o) const;
    bool operator==(const char* text) const;

private:
    const char* m_Buffer;
};

static_assert(sizeof(ConstantString) == sizeof(void*), "a single pointer");
