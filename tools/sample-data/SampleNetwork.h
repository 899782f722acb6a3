#pragma once

// level0's networking: a NetworkView on "Player" (scene view id 1, state
// off) that the run's peer (tools/net-peer, `scripts/run -net`) calls
// SampleHero's RPC method on. No game objects of its own.

#include <cstdint>

class GameObject;
class SerializedFileWriter;

// The scene view id the peer names (its --view).
extern const uint32_t kSampleNetworkViewSceneID;

// Joins `player` before it is stored and writes the view.
void AddSampleNetworkObjects(SerializedFileWriter& w, GameObject& player);
