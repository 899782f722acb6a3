#pragma once

// Writes a sample data folder the player boots from: "globalgamemanagers"
// (every registered global manager under local id slot + 1),
// "globalgamemanagers.assets" and "sharedassets0.assets" (each a PreloadData
// as object 1; the manager assets add the screen-space shadow shader the
// graphics settings and the script mapper name, the shared assets the cube
// mesh, the unlit shader and its material) and "level0" (a small game-object hierarchy with a camera and a
// cube, a crate that falls onto it: SamplePhysics.h, and a seeded particle
// emitter: SampleParticles.h). Sets the object
// model up for the writing and takes it down again, so it runs in a process
// whose engine is not started.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

// One corrupted reference in level0, for folders that test the player's
// repairs of damaged scene files. Each damages the "Camera" game object.
enum class SampleSceneDamage
{
    kNone,
    // Its first component reference names its camera, not its transform.
    kFirstComponentNotTransform,
    // Its first component reference names a path id the file does not hold.
    kFirstComponentUnloadable,
    // Its transform is left out of the file; the references to it stay.
    kTransformMissing,
};
// The tool's names for them ("first-component-not-transform", ...); false
// for a name it does not know.
bool ParseSampleSceneDamage(const std::string& name, SampleSceneDamage& damage);
const char* SampleSceneDamageNames();

// What to leave out, for folders that must fail to boot.
struct SampleDataOptions
{
    bool buildSettings = true;             // the manager in slot 10
    bool globalManagerAssets = true;       // "globalgamemanagers.assets"
    // "zazav default resources": the built-in primitive meshes, and the
    // error and clear shaders at local ids 17 and 68.
    bool builtinMeshes = true;
    // The player settings' start-up splash. Off: scripted sessions expect
    // the first scene at once, and the engine logo alone holds it 2 s.
    bool splashScreen = false;
    SampleSceneDamage sceneDamage = SampleSceneDamage::kNone;
    // A script class of another image on "Player" in place of the sample's
    // (its serialized fields start empty; the image joins the scripting
    // manager's assemblies), for suites that bring a script of their own.
    const char* scriptImage = nullptr;
    const char* scriptClass = nullptr;
    // A second scene, "level1", in the build settings: its one game object
    // is kSampleSecondSceneObjectName.
    bool secondScene = false;
    // The cube's material in the resource index as kSampleResourcePath.
    bool resources = false;
    // One character's action set asset with its script and shape text
    // assets, and the game's image among the assemblies (SampleActions.h).
    bool actionSet = false;
    // Asset bundles in the streaming assets "Raw" (SampleBundles.h).
    bool bundles = false;
    // The seeded particle emitter on "Sparks" (SampleParticles.h); off
    // leaves "Sparks" an empty game object.
    bool particles = true;
    // The older emitter on "Embers" (SampleOlderParticles.h); off leaves
    // "Embers" an empty game object.
    bool olderParticles = true;
    // The game's root and battle scene settings on "World" (SampleGameRoot.h):
    // level0 starts the game when it loads.
    bool gameRoot = false;
    // The scene camera manager on "Camera" and an orbiting view of the cube
    // (SampleOrbitCamera.h); the game's image among the assemblies.
    bool orbitCamera = false;
    // The game's table files as bundles and built-in text assets (SampleTables.h).
    bool tableFiles = false;
    // The arena scene bundle and its dependency bundle in "Raw" (SampleArenaScene.h).
    bool arenaBundles = false;
    // The game's start-up sound bank in "Raw" (SampleBundles.h).
    bool soundBank = false;
    // The online services' settings with addresses under this URL
    // (SampleOnline.h); empty writes none.
    std::string online;
    // level0 is the spot-shadow scene instead (SampleSpotShadow.h): 1 with
    // the spot light's shadows, 2 with them off.
    int spotShadow = 0;
    // Not empty: level0 is the post effects' stage with these effect
    // classes on its camera, in order (SampleEffectStage.h).
    std::vector<std::string> imageEffects;
};

// False (with the reason in error) when a file could not be written.
bool WriteSampleDataFolder(const std::string& folder, std::string& error,
                           const SampleDataOptions& options = SampleDataOptions());

// The host scenario the run plays on the sample folder: one touch in the
// middle of the screen that begins at kSampleTouchTick and ends two ticks
// later (the sample script turns the cube red on it), and a second finger
// held on the toolkit check panel's button from tick 200 to 240.
extern const int kSampleTouchTick;
std::string SampleScenario();
bool WriteSampleScenario(const std::string& path, std::string& error);

// The names of level0's game objects, parents before children.
extern const char* const kSampleSceneObjectNames[];
extern const int kSampleSceneObjectCount;

extern const char kSampleSecondSceneObjectName[];
extern const char kSampleResourcePath[];

// The scene's camera ("Camera", clear flags 2, this background) looks down
// +z from its position at a unit cube at the origin ("Ground"), drawn with
// the unlit shader of this name in this colour.
extern const char kSampleShaderName[];
extern const float kSampleCubeColor[4];
extern const ColorRGBAf kSampleBackgroundColor;
extern const Vector3f kSampleCameraPosition;

// "Weapon" carries a unit quad facing the camera at this world position,
// lightmapped with lightmap 0 ("sharedassets0.assets"): a 4 x 4 texture of
// one colour. Its shader draws the lightmap's colour when the lightmap is
// bound (LIGHTMAP_ON) and this other colour when it is not.
extern const Vector3f kSampleQuadPosition;
extern const uint8_t kSampleLightmapColor[4];
extern const float kSampleUnlitQuadColor[4];

// The screen-space shadow mask's GLSL ES 3.00 program ("Hidden/ScreenSpaceShadows"):
// the mask rebuilds each pixel's world position from the camera depth and
// the view-space far-plane ray of the quad's corners.
std::string SampleScreenSpaceShadowProgram();
