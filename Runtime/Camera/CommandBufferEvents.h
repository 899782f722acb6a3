#pragma once

// The command buffers attached to cameras: 23 event lists per camera, kept
// beside the camera by its instance id, replayed where the camera's
// rendering reaches each event, and cleaned up at the end of its render.
// Also installs what the replay asks of the camera module (the current
// camera's built-in textures and the blits). Main thread.

class Camera;
class CommandBufferEventLists;
class RenderingCommandBuffer;
class RenderNodeQueue;

enum CameraEvent
{
    kCameraEventBeforeDepthTexture = 0,
    kCameraEventAfterDepthTexture = 1,
    kCameraEventBeforeDepthNormalsTexture = 2,
    kCameraEventAfterDepthNormalsTexture = 3,
    kCameraEventBeforeForwardOpaque = 10,
    kCameraEventAfterForwardOpaque = 11,
    kCameraEventBeforeImageEffectsOpaque = 12,
    kCameraEventAfterImageEffectsOpaque = 13,
    kCameraEventBeforeSkybox = 14,
    kCameraEventAfterSkybox = 15,
    kCameraEventBeforeForwardAlpha = 16,
    kCameraEventAfterForwardAlpha = 17,
    kCameraEventBeforeImageEffects = 18,
    kCameraEventAfterImageEffects = 19,
    kCameraEventAfterEverything = 20,
};

// The camera's lists, made on first use when `create`.
CommandBufferEventLists* GetCameraCommandBuffers(const Camera& camera, bool create);
void AddCameraCommandBuffer(Camera& camera, int event, RenderingCommandBuffer* buffer);
void RemoveCameraCommandBuffer(Camera& camera, int event, RenderingCommandBuffer* buffer);
// Prepares and executes the event's buffers on `queue` (null: a
// temporary queue).
void ExecuteCameraCommandBuffers(Camera& camera, int event, RenderNodeQueue* queue);
void CleanupCameraCommandBuffersAfterRender(Camera& camera);
// The camera goes away: its lists and their references with it.
void DestroyCameraCommandBuffers(const Camera& camera);
void DestroyAllCameraCommandBuffers();
void InstallCommandBufferCameraHooks();
void UninstallCommandBufferCameraHooks();
