#pragma once

// level0's networking: a NetworkView on "Player" (scene view 1, state off)
// that the run's peer (tools/net-peer, `scripts/run -net`) calls
// SampleHero's RPC method on; and "NetMarker", the sample cube far to the
// side of the scene with a NetworkView (scene view 2, reliable delta) on its
// Transform that the peer's observed state moves, framed by "NetCamera"
// (orthographic, depth 7, its own clear colour) in a small viewport of its
// own. Who owns which region of level0's frame: Level0Regions.md.

#include <cstdint>

class GameObject;
class SerializedFileWriter;
class Transform;

// In level0: the marker and its camera, under "World".
extern const int kSampleNetworkGameObjectCount;
// The scene view ids the peer names (its --view and --state-view).
extern const uint32_t kSampleNetworkViewSceneID;
extern const uint32_t kSampleNetMarkerViewSceneID;
// Where the peer's streamed positions are taken from (its --state-origin):
// the marker stands at x -1.5 from it until the first state arrives.
extern const float kSampleNetMarkerOrigin[3];
// In PNG pixels of the 750 x 1334 present (x0, y0, x1, y1, exclusive ends).
extern const int kSampleNetViewRect[4];

// The player's view joins `player` before it is stored; the marker and its
// camera go under `world`, the marker with the cube's mesh and material.
void AddSampleNetworkObjects(SerializedFileWriter& w, GameObject& player, Transform& world, int32_t cubeMesh,
                             int32_t cubeMaterial);
