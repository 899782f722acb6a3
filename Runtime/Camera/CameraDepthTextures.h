#pragma once

// The camera's depth textures, rendered before its render loop from the
// whole node queue ("Camera DepthTexture" with the depth pass, "Camera
// DepthNormalsTexture" with the "RenderType" replacement pass), and its
// motion vectors after the opaque geometry. The textures live in the render
// loop's built-in slots until the camera releases its loop targets.

class Camera;
class CameraRenderLoop;
class RenderTexture;
struct CameraCullResults;

enum
{
    kBuiltinDepthTexture = 3,
    kBuiltinDepthNormalsTexture = 4,
};

void RenderCameraDepthTextures(Camera& camera, CameraRenderLoop& loop, CameraCullResults& results);
void RenderCameraMotionVectors(Camera& camera, CameraRenderLoop& loop);
