#pragma once

// Hands the scripting bindings the iOS layer's side: the preference store,
// reachability, system language, URL opening and the system's name. Process
// entry, before the scripting runtime starts.
void InstallScriptingPlatformServicesIPhone();
