#pragma once

// The full-screen orthographic set-up of immediate drawing and clear quads:
// projection over (0, 1) in x and y with the given planes, identity view.

class GfxDevice;

void LoadFullScreenOrthoMatrix(GfxDevice& device, float nearPlane, float farPlane);
