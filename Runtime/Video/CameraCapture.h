#pragma once

// The platform's camera capture entry points. This platform has no
// capture layer: no device is ever reported and nothing is captured.

#include <cstdint>

typedef void (*CameraDeviceCallback)(void* context, const char* name, bool frontFacing);

void CameraEnumerateDevices(CameraDeviceCallback callback, void* context);
// A capture handle, or null when none could be opened.
void* CameraStart(int deviceIndex, int width, int height, float frameRate);
void CameraPlay(void* capture);
void CameraPause(void* capture);
void CameraStop(void* capture);
void CameraFrameSize(void* capture, int* width, int* height);
void CameraCopyFrame(void* capture, uint32_t* pixels, int width, int height);
int CameraRotationAngle(void* capture);
bool CameraIsMirrored(void* capture);
