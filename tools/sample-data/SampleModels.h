#pragma once
// The fighters' character models in the streaming assets ("Raw"): one
// bundle "models/<Key>" per fighter of the sample roster, its main asset
// the model "<Key>" built from the sample humanoid: the humanoid's body
// bones as a hierarchy of bone objects named as its human bones (its
// reference places, the arms lowered; the model faces +z, its soles at its
// root, which is its pivot), two skinned meshes over that one bone array
// ("BodyMesh" in the body material the team's replaces, "HeadMesh" in
// skin colour: boxes along the bones, each vertex fully on its bone, the
// bind poses the bones' rest places), the chest bone's effect mark
// "ChestMark" on the body's front, a legacy Animation whose clips (one
// per clip name of the battle fighters' action set) turn the bones, the
// part-name list "<Key>_parts" (the bone names, one a line) and the slot
// definition "slots" (its slot names, one a line). The root's Animator
// holds the model's avatar "<Key>Avatar" (no controller): a human one over
// the bones the model has (fingers, toes, eyes and jaw left out). Two team
// materials, "teams/body/BodyRed" and "teams/body/BodyBlue", are bundles of
// their own.
// The arena is the model bundle "models/ArenaSample" (SampleArena.h): its
// ground, the walk floor's top in kSampleArenaGroundColor, and a bound post
// at each end. They use the sample's cube mesh and the models' unlit colour
// shader (kSampleModelShaderName: it writes depth) of "sharedassets0.assets".
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/Quaternion.h"

class Avatar;
class GameObject;
class SerializedFileWriter;
class Material;
class Object;

// The roster keys that get a model (the character table's rows).
extern const char* const kSampleModelKeys[];
extern const int kSampleModelKeyCount;
// The bones, in the part-name list's order (the human bone order, hips to
// hands): the skinned meshes' bone array.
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

// The two skinned renderers' objects.
extern const char kSampleModelBodyName[];
extern const char kSampleModelHeadName[];
// The chest's effect mark: a child of the chest bone in front of the body,
// where the hits' effects are placed in its stead.
extern const char kSampleModelChestMarkName[];

// The model "<key>" without its Animation: root, bones and the two skinned
// renderers with their meshes, appended to `objects` in the preload order.
GameObject* BuildSampleFighterRig(const char* key, Material& body, Material& skin, std::vector<Object*>& objects);

// The model's avatar "<key>Avatar": its skeleton is the rig's root and
// bones, each named by its path under the root; its human maps the human
// bones the model has to them.
Avatar* MakeSampleFighterAvatar(const char* key);

// A clip's pose at its middle: each bone it turns (its path under the
// model's root) with its local rotation there; at its ends the bones rest.
struct SampleFighterTurn
{
    std::string path;
    Quaternionf rotation;
};
std::vector<SampleFighterTurn> SampleFighterPose(const char* clip);

// The models' shader in "sharedassets0.assets": unlit colour, depth-tested
// and depth-writing.
extern const char kSampleModelShaderName[];
extern const int64_t kSampleModelShaderLocalID;
// Called by the shared assets' writer.
void AddSampleModelAssets(SerializedFileWriter& w);
