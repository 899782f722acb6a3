#pragma once

// The seam the shell uses when it chooses Metal: renderer 16 gets the Metal
// device (other renderers go to the factory installed before), and Metal
// programs build on the system Metal device.
void InstallMetalDeviceFactory();
