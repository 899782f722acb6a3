#pragma once

// Fills the graphics device's table of engine services with what the player
// module offers: the player settings' graphics jobs, the
// player-loop hooks, the plug-ins' device events. Graphics start-up calls it
// before it creates the device.
void InstallPlayerGfxDeviceServices();
