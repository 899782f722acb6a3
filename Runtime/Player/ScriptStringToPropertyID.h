#pragma once

// Shader property ids from names that arrive from scripts (the bindings of
// Shader.PropertyToID and Material's texture offset and scale setters).

#include <cstddef>

// The shader module's name table: adds an unknown UTF-8 name and answers its
// id (FastPropertyName::Init). The shader module installs it when it
// initialises; until then every name answers -1.
typedef int (*PropertyNameToIDFunction)(const char* utf8Name);
void SetPropertyNameToIDFunction(PropertyNameToIDFunction function);

// A script string as the scripting layer hands it over: UTF-16 code units,
// null for a null string.
// -1 for a null string (the name table is not asked); otherwise the id of the
// name converted to UTF-8.
int ScriptStringToPropertyID(const char16_t* chars, size_t length);
