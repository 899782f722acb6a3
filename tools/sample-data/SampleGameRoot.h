#pragma once

// The game's root on level0's "World": the GameRoot behaviour (its follow
// and overview views, SampleBattleCameras.h; the stage's camera range -10
// to 10) and BattleSceneSettings with
// their defaults, scripts of the game's image "ZazavGame.dll" in
// "globalgamemanagers.assets". A scene with a root starts the game when it
// loads.

#include <cstdint>

class GameObject;
class SerializedFileWriter;
class MonoManager;

extern const char kSampleGameRootClass[];
extern const char kSampleSceneSettingsClass[];
extern const float kSampleStageMinX;
extern const float kSampleStageMaxX;

// The game's image among the scripting manager's assemblies (once).
void AddGameRootImage(MonoManager& manager, bool imageListed);
// The two scripts and the views', in the manager assets.
void AddGameRootScripts(SerializedFileWriter& w);
// The two behaviours on the game object stored at worldLocalID, and the
// battle's view objects.
void AddGameRootObjects(SerializedFileWriter& w, GameObject& world, int64_t worldLocalID, int32_t managerAssets);
