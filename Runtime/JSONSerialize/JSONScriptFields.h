#pragma once

// Script objects through the JSON transfers: the command lists of backend
// keys 9 (read) and 8 (write), built by the shared script-field builder with
// this module's commands, the read of a new managed object from JSON text,
// and the module's start-up and shut-down, which install the commands and
// register the two list providers.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Strings/CoreString.h"

class JSONReadTransfer;
class JSONWriteTransfer;
class MonoScriptCache;
struct SerializationCommandList;

// A new instance of the class (constructor run) filled from the text, which
// is parsed in place; null with the error text set when the text is not a
// JSON object.
ScriptingObjectPtr JsonUtilityReadNewObject(char* text, ScriptingClassPtr klass, CoreString& error,
                                            uint32_t backendFlags);
// With a cache record its key-9 list, else a list built for this call.
void ReadScriptObjectFromJSON(JSONReadTransfer& reader, ScriptingObjectPtr object, ScriptingClassPtr klass,
                              MonoScriptCache* cache);
void WriteScriptObjectToJSON(JSONWriteTransfer& writer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                             MonoScriptCache* cache);

// The builders of the two keys (the list is replaced). depth: how deep the
// class sits below the object being transferred (0 for the object itself).
void BuildJSONReadCommands(ScriptingClassPtr klass, SerializationCommandList& list, int depth, bool onlyReferences);
void BuildJSONWriteCommands(ScriptingClassPtr klass, SerializationCommandList& list, int depth, bool onlyReferences);

// The module's hooks on the module callback registry (start-up installs,
// shut-down removes); the player's static module list calls the first.
void RegisterJSONSerializeModuleCallbacks();
void InitializeJSONSerializeModule();
void CleanupJSONSerializeModule();
bool IsJSONSerializeModuleInitialized();
