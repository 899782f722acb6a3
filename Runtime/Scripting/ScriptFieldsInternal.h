#pragma once

// Shared by the script-field builder and the per-backend commands; nobody
// else includes it.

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

// Null for a backend id without built-in commands (the JSON ones).
const ScriptFieldBackendTable* GetScriptFieldBackendTable(uint8_t backendId);

// Primitive codes 2-14: serialized type name and stored size (0 for strings).
const char* ScriptPrimitiveTypeName(int code);
uint32_t ScriptPrimitiveSize(int code);
// The engine value classes: serialized type name and managed size (8 for the
// wrapped classes, which are references).
const char* ScriptValueClassTypeName(int index);
uint32_t ScriptValueClassSize(int index);
bool ScriptValueClassIsWrapped(int index);
