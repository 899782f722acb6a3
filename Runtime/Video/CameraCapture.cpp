/*
 * Implements camera capture as stubs: enumeration never calls back, starting gives null, and the
 * size query leaves its outputs untouched.
 */
#include "Runtime/Video/CameraCapture.h"

void CameraEnumerateDevices(CameraDeviceCallback, void*) {}
void* CameraStart(int, int, int, float)
{
    return nullptr;
}
void CameraPlay(void*) {}
void CameraPause(void*) {}
void CameraStop(void*) {}
void CameraFrameSize(void*, int*, int*) {}
void CameraCopyFrame(void*, uint32_t*, int, int) {}
int CameraRotationAngle(void*)
{
    return 0;
}
bool CameraIsMirrored(void*)
{
    return false;
}
