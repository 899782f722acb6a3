#pragma once

// The online services of the sample data (--online URL): the connected
// services' settings in test mode with addresses under URL, crash reporting
// on with its event address, and the project's cloud id in the player
// settings. Without the switch none of it is written.

#include <string>

class Object;

// The cloud id the sample project reports under.
extern const char kSampleCloudProjectId[];

// The three manager classes of the online services, registered before the
// manager context is filled.
void RegisterSampleOnlineClasses();
// Fills the manager of `slot` for the online services (no-op for others).
void ConfigureSampleOnlineManager(int slot, Object& manager, const std::string& onlineURL);
