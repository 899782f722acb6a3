#pragma once

// The sample scene's 2D physics, far from everything else drawn: "Box2D" (a
// thin cube with a Rigidbody2D, a BoxCollider2D and the sample's
// SampleBox2D script) falls onto "Ground2D" (a static EdgeCollider2D), and
// "Capsule2D" (a Rigidbody2D with a CapsuleCollider2D) falls beside it.
// Beside them, in "Camera2DJoints"'s view (depth 5, top left of the
// frame's middle column):
// "PendulumBob" swings on a HingeJoint2D from "PendulumPivot"; "BeltBox"
// rides "Belt2D"'s SurfaceEffector2D to the right; "LaunchBox" is thrown up
// by "Launcher2D"'s AreaEffector2D through "Platform2D"'s one-way
// PlatformEffector2D and lands on it; "FallingBox" breaks the
// DistanceJoint2D "HangingBox" hangs by from "HangAnchor" (break force 30),
// whose SampleJoints2D script says so.
// "Camera2D" frames them, orthographic, in the top right corner of the
// frame (depth 5, its own clear colour), so the scene's and the battle's
// pictures are unchanged elsewhere. Who owns which region of level0's
// frame: Level0Regions.md beside this file.

#include <cstdint>

#include "Runtime/Math/Vector3.h"

class SerializedFileWriter;
class Transform;

// In level0: the ground, the box, the capsule and the camera, and the
// group's eleven.
extern const int kSamplePhysics2DGameObjectCount;
// Where the box rests: the edge's height plus the box's half height.
extern const Vector3f kSampleBox2DRest;
// The corner the 2D camera draws into, in PNG pixels of the 750 x 1334
// present (exclusive ends), and the box's centre there once it rests.
extern const int kSample2DViewRect[4];
extern const int kSampleBox2DPixel[2];
// The group's corner (PNG pixels, exclusive ends), its centre in the world
// and its scale; the pendulum's pivot, the belt box's start and the
// platform's top.
extern const int kSample2DGroupViewRect[4];
extern const Vector3f kSample2DGroupCentre;
extern const float kSample2DGroupPixelsPerUnit;
extern const Vector3f kSamplePendulumPivot;
extern const Vector3f kSampleBeltBoxStart;
extern const Vector3f kSamplePlatformTop;

// The box's script asset, in the manager assets.
void AddSamplePhysics2DScripts(SerializedFileWriter& w);
// The objects with their components under "World", in level0.
void AddSamplePhysics2DObjects(SerializedFileWriter& w, Transform& world, int32_t managerAssets, int32_t meshID,
                               int32_t sharedAssets);
