#pragma once

// The terrain module's classes (WindZone, TerrainData) and its start-up
// records, as the player registers them.

void RegisterTerrainModuleClasses();
