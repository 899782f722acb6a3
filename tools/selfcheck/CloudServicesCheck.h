#pragma once

// The cloud services' check of the self-check: a service handler of kind
// "Analytics" in a folder of its own sends three events to the online
// server and its archive ends empty. Blocks a killed check left behind are
// sent too. 0 on success.
int RunCloudServicesCheck(const char* onlineURL, const char* sandbox);
