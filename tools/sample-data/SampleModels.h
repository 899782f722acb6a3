#pragma once
// The fighters' character models in the streaming assets ("Raw"): one
// bundle "models/<Key>" per fighter of the sample roster, its main asset
// the model "<Key>": seven boxes on bones named like the sample humanoid's
// human bones (hips, spine, head, arms, legs; the model faces +z, its feet
// at its root), a "Chest" marker the hits' effects are placed at, a legacy Animation with one clip per clip name of the
// battle fighters' action set, the part-name list "<Key>_parts" (the bone
// names, one a line) and the slot definition "slots" (its slot names, one
// a line). Two team materials, "teams/body/BodyRed" and
// "teams/body/BodyBlue", are bundles of their own. The arena is the model
// bundle "models/ArenaSample" (SampleArena.h): its ground, the walk floor's
// top in kSampleArenaGroundColor, and a bound post at each end. The boxes use the
// sample's cube mesh and unlit colour shader of "sharedassets0.assets".
#include <string>

// The roster keys that get a model (the character table's rows).
extern const char* const kSampleModelKeys[];
extern const int kSampleModelKeyCount;
// The bones, in the part-name list's order; the first is the hips.
extern const char* const kSampleModelBones[];
extern const int kSampleModelBoneCount;
// The clips each model's Animation holds.
extern const char* const kSampleModelClips[];
extern const int kSampleModelClipCount;
// The team materials' names (their bundles are "teams/body/" + name) and
// colours: side 0, side 1.
extern const char* const kSampleTeamMaterials[2];
extern const float kSampleTeamColors[2][4];
extern const float kSampleArenaGroundColor[4];

// Called by the folder writer with the object model up, with the data
// folder's "Raw"; false on a write error.
bool WriteSampleModelBundles(const std::string& rawFolder);
