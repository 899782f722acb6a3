#pragma once

// The spot-shadow scene (zazav_sample_data --spot-shadow): level0 holds only
// a camera at kSpotShadowCameraPosition looking down +z, a lit wall (the
// cube mesh flattened) whose front face is at z = kSpotShadowWallFront, a
// unit cube at the origin and a spot light at kSpotShadowLightPosition
// shining along +z that casts hard shadows; nothing else. The wall and the
// cube draw with "Zazav/SpotLit": a dim base pass (the colour times
// kSpotShadowAmbient) and an additive pass that lights them with a spot or
// point light and samples its shadow map. The cube's shadow falls on the
// wall around kSpotShadowCentre, lit wall lies at kSpotShadowBeside. The
// camera renders forward whatever the graphics tier's default path.

#include <cstdint>
#include <string>

#include "Runtime/Math/Vector3.h"

class SerializedFileWriter;

// Here, so that a suite reading the frames needs no more than this header.
inline const Vector3f kSpotShadowCameraPosition(0.0f, 0.0f, -5.0f);
inline const Vector3f kSpotShadowLightPosition(-1.0f, 0.0f, -2.0f);
inline const float kSpotShadowWallFront = 2.9f;
inline const float kSpotShadowAmbient = 0.15f;
// On the wall's front face: inside the cube's shadow (the ray from the
// light through the cube's centre meets the wall at x = -1 + 1 x 4.9 / 2),
// and lit 2.2 above it.
inline const Vector3f kSpotShadowCentre(1.45f, 0.0f, 2.9f);
inline const Vector3f kSpotShadowBeside(1.45f, 2.2f, 2.9f);

// The lit shader and the wall's and cube's material, in
// "sharedassets0.assets".
void AddSpotShadowAssets(SerializedFileWriter& w);
// Writes level0; `cubeMeshLocalID` is the cube mesh's id in
// "sharedassets0.assets". Without `lightCastsShadows` the same scene with
// the light's shadows off.
bool WriteSpotShadowScene(const std::string& path, int64_t cubeMeshLocalID, bool lightCastsShadows);
// The lit shader's additive pass as the fixtures compile it: spot or point
// light (keywords "SPOT", "POINT"), with "SHADOWS_DEPTH" or "SHADOWS_CUBE".
std::string SpotLitAdditiveProgram(const std::string& defines);
std::string SpotLitBaseProgram();
