#pragma once

// The sample navigation data "SampleNavMesh": 2 × 2 tiles of 32 × 32 west of
// the sample scene (grid columns -32 and -31, the cells around x -1000), the
// north row a ramp, a height mesh per tile and one bidirectional link from
// the flat floor to the top of the ramp. Every tile is inserted into a
// navigation mesh first: a refused tile stops the bake with its status.

#include <cstdint>
#include <string>

class NavMeshData;
class SerializedFileWriter;
class Transform;

// In level0, under "World": "WalkerA" and "WalkerB" 0.2 apart and "Walker"
// on the floor, "Stray" 100 above it (the one agent that gets no crowd
// member); "Pillar", a carving 1 x 1 box obstacle where "Walker" stands, and
// "NavLink", an off-mesh link over "NavWall" between "NavLinkStart" and
// "NavLinkEnd". The scene's NavMeshSettings names "SampleNavMesh".
extern const int kSampleNavigationAgentCount;
extern const int kSampleNavigationGameObjectCount;
extern const char* const kSampleNavigationWalkerNames[];

// Bakes into `data`; false with the reason in error.
bool BakeSampleNavMesh(NavMeshData& data, int& borderLinks, std::string& error);
// Bakes, prints "sample navigation data: 4 tiles, N border links" and
// writes the asset's stream form to "<folder>/SampleNavMesh.bytes" for the
// navigation manager to load.
bool WriteSampleNavMesh(const std::string& folder, std::string& error);
// The baked data as an asset of "sharedassets0.assets".
bool AddSampleNavMeshAsset(SerializedFileWriter& w, std::string& error);
// level0's NavMeshSettings naming that asset, and the walkers with their agents.
void AddSampleNavigationObjects(SerializedFileWriter& w, Transform& world, int32_t sharedAssets);
