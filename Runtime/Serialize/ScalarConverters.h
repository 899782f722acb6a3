#pragma once

// The converters between stored scalar types: integer widths and signs,
// bool, float/double, and persistent type ids into type-record pointers.

#include <cstdint>

// Registers the 79 converters (persistent manager construction) and empties
// the registry again (its destruction).
void RegisterScalarConverters();
void ClearScalarConverters();

// How a persistent type id becomes a type record for "Type*" fields; by
// default the type registry (its placeholder record for unknown ids). Null
// restores the default.
typedef const void* (*PersistentTypeLookup)(int32_t persistentTypeID);
void SetPersistentTypeLookup(PersistentTypeLookup lookup);
