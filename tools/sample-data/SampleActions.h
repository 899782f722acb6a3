#pragma once

// One sample character's action data in the sample folder: the action set
// asset "SampleFighter_Actions" (a script object of the game's image,
// "ZazavGame.dll"), its three script text assets from the sources in
// actions/ and its shape file, written with the game's shape writer. The
// asset and its text assets sit in "sharedassets0.assets", its script in
// "globalgamemanagers.assets", and the resource index names the asset
// under kSampleActionSetResourcePath.

#include <cstdint>

class SerializedFileWriter;
class ResourceManager;
class MonoManager;

extern const char kSampleActionSetName[];
extern const char kSampleActionSetResourcePath[];
extern const char kSampleActionSetImage[];
// The battle's fighters' action set ("BattleFighter_Actions", from
// actions/BattleFighter_A.txt), in the same files beside the sample set.
extern const char kBattleActionSetName[];
extern const char kBattleActionSetResourcePath[];

// The game's image among the scripting manager's assemblies, the asset's
// script among its scripts.
void AddSampleActionImage(SerializedFileWriter& w, MonoManager& manager);
// The asset's script, in the manager assets.
void AddSampleActionScript(SerializedFileWriter& w);
// The asset and its four text assets, in the shared assets; false when a
// script source cannot be read.
bool AddSampleActionAssets(SerializedFileWriter& w);
// The resource index entry, in the managers' file.
void AddSampleActionResource(SerializedFileWriter& w, ResourceManager& manager);
