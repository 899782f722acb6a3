#pragma once

// Shared by the script-field builder and the per-backend commands (the
// binary backends here, the JSON ones in Runtime/JSONSerialize); nobody else
// includes it.

#include "Runtime/Scripting/ScriptFieldSerialization.h"

// The execute functions of one backend, by command kind.
struct ScriptFieldBackendTable
{
    SerializationCommandFunction single[kCommandArrayOfNested + 1];  // primitive, string, value class, reference
    SerializationCommandFunction element[kCommandArrayOfNested + 1]; // the same kinds, plus arrays of nested objects
    SerializationCommandFunction nestedObject;
    SerializationCommandFunction array;
    SerializationCommandFunction callback;
};

// Null for a backend id without commands (the JSON ones until their module
// installs its tables).
const ScriptFieldBackendTable* GetScriptFieldBackendTable(uint8_t backendId);
// The JSON module's tables for backends 8 and 9 (null removes one).
void SetScriptFieldBackendTable(uint8_t backendId, const ScriptFieldBackendTable* table);

// Primitive codes 2-14: serialized type name and stored size (0 for strings).
const char* ScriptPrimitiveTypeName(int code);
uint32_t ScriptPrimitiveSize(int code);
// The engine value classes: serialized type name and managed size (8 for the
// wrapped classes, which are references).
const char* ScriptValueClassTypeName(int index);
uint32_t ScriptValueClassSize(int index);
bool ScriptValueClassIsWrapped(int index);

// The field's array and count: a plain array field, or a list's backing
// array and count; setting a list's makes the list when the field is null.
struct ScriptArrayAccessor
{
    const SerializationCommand& c;
    void* field;

    ScriptingClassPtr ElementClass() const { return c.elementClass; }
    ScriptArraySlot GetSlot() const;
    void SetSlot(const ScriptArraySlot& slot) const;
};
