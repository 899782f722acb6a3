#pragma once

// The sample navigation data "SampleNavMesh": 2 × 2 tiles of 32 × 32 west of
// the sample scene (grid columns -32 and -31, the cells around x -1000), the
// north row a ramp, a height mesh per tile and one bidirectional link from
// the flat floor to the top of the ramp. Every tile is inserted into a
// navigation mesh first: a refused tile stops the bake with its status.

#include <string>

class NavMeshData;

// Bakes into `data`; false with the reason in error.
bool BakeSampleNavMesh(NavMeshData& data, int& borderLinks, std::string& error);
// Bakes, prints "sample navigation data: 4 tiles, N border links" and
// writes the asset's stream form to "<folder>/SampleNavMesh.bytes" for the
// navigation manager to load.
bool WriteSampleNavMesh(const std::string& folder, std::string& error);
