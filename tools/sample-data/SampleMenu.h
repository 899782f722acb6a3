#pragma once

// The menu road's two scenes after level0 (and level1 when written), named
// as the game's application states load them: "Transit", one empty root
// object, and "Menu", whose "MenuRoot" holds the game's MenuStateController
// and whose "PushToken" holds its PushTokenRegistrar. Scripts of
// "ZazavGame.dll" in "globalgamemanagers.assets".

#include <string>

class SerializedFileWriter;

extern const char kSampleTransitScenePath[];
extern const char kSampleMenuScenePath[];
extern const char kSampleMenuRootName[];
extern const char kSamplePushTokenName[];

// The two scripts, in the manager assets.
void AddSampleMenuScripts(SerializedFileWriter& w);
// "levelN" of the two scenes: after level0, and level1 when it is written.
const char* SampleTransitLevelFile(bool secondScene);
const char* SampleMenuLevelFile(bool secondScene);
// The menu scene's shared assets: a PreloadData naming the two scripts, so
// they are read before the scene's behaviours (a scene load first unloads
// the assets nothing uses, the scripts among them).
const char* SampleMenuSharedAssetsFile(bool secondScene);
bool WriteSampleMenuSharedAssets(const std::string& path);
bool WriteSampleTransitScene(const std::string& path);
bool WriteSampleMenuScene(const std::string& path);
