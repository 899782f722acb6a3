#pragma once

// Start and stop of the script runtime. The application shell calls
// InitializeScriptingRuntime at launch and passes the "Managed"
// folder of the bundle's "Data" folder for both folders and one argument.

// In this order: the internal-call registration sequence, the
// unhandled-exception policy 0, the command line, the configuration and then
// the data folder, the start with the domain "AOT Root Domain"; then the
// object model's wrapper hooks and the player's scripting hooks are
// installed. Answers true.
bool InitializeScriptingRuntime(const char* configDirectory, const char* dataDirectory, int argc,
                                const char* const* argv);

// Removes the log's stack-trace hook, the player's scripting hooks and the
// wrapper hooks, empties the common class table, then stops the runtime.
// Called from the player's shut-down.
void CleanupScriptingRuntime();

// The engine classes of the scripting bridge ("MonoManager", "TextAsset"),
// for the start-up's class registration.
void RegisterScriptingEngineClasses();

// The player module's tables of scripting services.
void InstallScriptingPlayerHooks();
void RemoveScriptingPlayerHooks();

// The culling groups' event sender ("SendEvents" of ZazavEngine.CullingGroup)
// and the release of their managed handles (Bindings/BehaviourBindings.cpp).
void InstallCullingGroupScripting();
void RemoveCullingGroupScripting();
