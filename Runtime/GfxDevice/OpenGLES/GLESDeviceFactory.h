#pragma once

// The seam the shell uses when it chooses OpenGL ES: renderer codes 8, 11
// and 17 get the OpenGL ES device; other codes keep the factory that was
// installed before (or the null device).
void InstallGLESDeviceFactory();
