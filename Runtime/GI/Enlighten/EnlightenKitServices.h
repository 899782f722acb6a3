#pragma once

// Hands the GI kit the engine's services: its allocations go to the GI
// memory label, its error report to the log as errors, its console lines
// to the console. Installed once at start-up, before any GI data loads.

void InstallEnlightenKitServices();
void UninstallEnlightenKitServices();
