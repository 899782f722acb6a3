#pragma once

// The battle's two camera views on level0 beside the game root: root
// objects "BattleFollowView", an OrbitCamera of the game's image that does
// not sweep (angle 0: the camera stands at target + (0, height + elevation,
// -distance) and looks along (0, -elevation, distance)), and
// "BattleOverviewView", a FighterFramingCamera framing the two active
// fighters. The game root names them as its follow and overview views; the
// battle's start aims the follow view at the local fighter and puts the
// overview on top. Both are persistent views: the camera manager never
// destroys them. The scripts are in "globalgamemanagers.assets".

#include <cstdint>

class SerializedFileWriter;

extern const char kSampleFollowViewName[];
extern const char kSampleOverviewViewName[];
// height, elevation, distance of each view.
extern const float kSampleFollowViewSettings[3];
// The framing view's fields after its target, in order (minimum distance
// ... distance, look height).
inline constexpr int kSampleOverviewFramingCount = 12;
extern const float kSampleOverviewFraming[kSampleOverviewFramingCount];
// The views' components in level0, for the game root's references.
extern const int64_t kSampleFollowViewLocalID;
extern const int64_t kSampleOverviewViewLocalID;

// The views' script, in the manager assets.
void AddSampleBattleCameraScripts(SerializedFileWriter& w);
// The two view objects, in level0.
void AddSampleBattleCameraObjects(SerializedFileWriter& w, int32_t managerAssets);
