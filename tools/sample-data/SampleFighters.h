#pragma once

// The battle arena of level0 (game/scene/units/SampleArena.h): a root
// "Arena" holding six spawn points "SpawnPoint0".."SpawnPoint5" (FixedAnchor),
// the walk floor and a ledge (FixedBoxVolume on the surface layer, the
// floor tagged with the surface tag) and the set-up object the battle wakes
// (BattleSceneBehaviour) and the two camera views (FixedView). Scripts of the game's image "ZazavGame.dll" in
// "globalgamemanagers.assets"; the surface layer and tag in the tag manager.

#include <cstdint>

class SerializedFileWriter;
class TagManager;

// The arena's layer name at its index and its tag.
void AddSampleArenaLayer(TagManager& tags);
// The four scripts, in the manager assets.
void AddSampleFighterScripts(SerializedFileWriter& w);
// The arena's objects and components, in level0.
void AddSampleFighterObjects(SerializedFileWriter& w, int32_t managerAssets);
