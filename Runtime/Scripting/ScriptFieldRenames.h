#pragma once

// Former names of script fields: every field of the game's and the engine's
// managed classes that carries FormerlySerializedAsAttribute gets its old
// names registered as field renames, under the name of its class and of every
// class that inherits it, so the readers that find fields by name (JSON and
// the converting read) take data stored under an old name into the field.
//
// Runs at the scripting manager's after-load, on the main thread, before any
// such read; the rename table is only read afterwards. Registering twice adds
// nothing.
void RegisterScriptFieldRenames();
