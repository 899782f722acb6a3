#pragma once

// The sample scene's 2D physics, away from everything drawn: "Box2D" (a
// Rigidbody2D with a BoxCollider2D) falls onto "Ground2D" (an
// EdgeCollider2D), and "Capsule2D" (a Rigidbody2D with a
// CapsuleCollider2D) falls beside it. No renderer: the picture is unchanged.

#include <cstdint>

class SerializedFileWriter;

// Writes the three root objects with their transforms and components into
// level0, from local id 40001 on.
void AddSamplePhysics2DObjects(SerializedFileWriter& w);
