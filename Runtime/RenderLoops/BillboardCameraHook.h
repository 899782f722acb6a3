#pragma once

// The billboard renderers' camera set-up, as the cameras and the shadow code
// beneath them reach it: the billboard module (above both) installs it.
// Unset, nothing is published (a build without billboards). Main thread.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

struct BuiltinShaderValues;
struct ShaderKeywordMask;

// Sets "BILLBOARD_FACE_CAMERA_POS" from `faceCameraPosition` and writes the
// camera's billboard vectors into `globals`.
typedef void (*BillboardCameraSetupFunction)(ShaderKeywordMask& keywords, BuiltinShaderValues& globals,
                                             bool faceCameraPosition, const Matrix4x4f& worldToCamera,
                                             const Vector3f& cameraPosition);
void SetBillboardCameraSetup(BillboardCameraSetupFunction setup);
BillboardCameraSetupFunction GetBillboardCameraSetup();
