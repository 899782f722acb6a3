#pragma once

// Optional engine modules publish one object behind an abstract interface in
// a process-wide slot; other code reaches them only through the slot, which
// is null while the module is absent or not initialised. Slots are written on
// the main thread during start-up and shutdown and read from any thread.
// The interfaces' operations are declared by the modules that implement them.

#include <cstddef>

#include "Runtime/Utilities/NonCopyable.h"

// The interface classes (abstract classes of virtual operations only, most of
// them NonCopyable) are defined by the modules that implement them; the
// slots need only their names.
class IAnimation;
class IAnimationStateNetworkProvider;
class IAudio;
class ICloth;
class IEnlighten;
class IIMGUI;
class IParticleSystem;
class IPhysics;
class IPhysics2D;
class IRaycast;
class ITerrainManager;
class ITerrainPhysics;

IAnimation* GetIAnimation();
IAnimation* SetIAnimation(IAnimation* value);
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider();
IAnimationStateNetworkProvider* SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* value);
IAudio* GetIAudio();
IAudio* SetIAudio(IAudio* value);
ICloth* GetICloth();
ICloth* SetICloth(ICloth* value);
IEnlighten* GetIEnlighten();
IEnlighten* SetIEnlighten(IEnlighten* value);
IIMGUI* GetIIMGUI();
IIMGUI* SetIIMGUI(IIMGUI* value);
IParticleSystem* GetIParticleSystem();
IParticleSystem* SetIParticleSystem(IParticleSystem* value);
IPhysics* GetIPhysics();
IPhysics* SetIPhysics(IPhysics* value);
IPhysics2D* GetIPhysics2D();
IPhysics2D* SetIPhysics2D(IPhysics2D* value);
IRaycast* GetIRaycast();
IRaycast* SetIRaycast(IRaycast* value);
ITerrainManager* GetITerrainManager();
ITerrainManager* SetITerrainManager(ITerrainManager* value);
ITerrainPhysics* GetITerrainPhysics();
ITerrainPhysics* SetITerrainPhysics(ITerrainPhysics* value);

// Overlap pre-test of the raycast module: four boxes in structure-of-arrays
// form against a list of boxes; true as soon as one listed box overlaps one
// of the four on all three axes (touching counts).
struct FourBoxesSoA
{
    float centerX[4], centerY[4], centerZ[4];
    float extentX[4], extentY[4], extentZ[4];
};
struct BoxCenterExtent
{
    float centerX, centerY, centerZ;
    float extentX, extentY, extentZ;
};
bool AnyBoxOverlapsFour(const FourBoxesSoA& four, const BoxCenterExtent* boxes, size_t count);
