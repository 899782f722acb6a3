#pragma once

// Shader property names as process-wide ids. -1 is no name; dynamic ids
// count from 0 in interning order; built-in device parameters carry their
// table in the top two bits (vector 0x40000000, matrix 0x80000000, texture
// 0xC0000000) and their slot in the low 30.

#include <cstdint>

enum : uint32_t
{
    kFastPropertyNameTagMask = 0xC0000000u,
    kFastPropertyNameIndexMask = 0x3FFFFFFFu,
};

struct FastPropertyName
{
    int32_t index = -1;

    FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { Init(name); }

    // Before the registry exists the request is queued (the text must then
    // live until start-up) and the id stays as it is.
    void Init(const char* name);
    // Never null; valid until CleanupRegistry.
    const char* GetName() const;

    bool IsValid() const { return index != -1; }
    bool IsBuiltin() const { return index != -1 && (static_cast<uint32_t>(index) & kFastPropertyNameTagMask) != 0; }
    bool operator==(const FastPropertyName& o) const { return index == o.index; }
    bool operator!=(const FastPropertyName& o) const { return index != o.index; }
    bool operator<(const FastPropertyName& o) const { return index < o.index; }

    static void InitializeRegistry(void* = nullptr);
    static void CleanupRegistry(void* = nullptr);
    static bool IsRegistryCreated();
    // The id of an interned name whose ComputePropertyNameHash is `hash`;
    // with colliding hashes the greatest text wins; -1 when none.
    static int FindIdByNameHash(uint32_t hash);
};

int PropertyNameToID(const char* name);
// CRC-32 of the text masked to 28 bits.
uint32_t ComputePropertyNameHash(const char* name);

// Count of names queued before the registry existed and dropped because
// the queue was full (diagnostics).
int GetDroppedPendingPropertyNameCount();
