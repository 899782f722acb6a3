#pragma once

// The converters between stored scalar types: integer widths and signs,
// bool, float/double, and persistent type ids into type-record pointers.

#include <cstdint>

// Registers the 79 converters (persistent manager construction) and empties
// the registry again (its destruction).
void RegisterScalarConverters();
void ClearScalarConverters();

// How a persistent type id becomes a type record for "Type*" fields: the
// type registry installs it (answering its placeholder for unknown ids).
// Without one, every id converts to null.
typedef const void* (*PersistentTypeLookup)(int32_t persistentTypeID);
void SetPersistentTypeLookup(PersistentTypeLookup lookup);
