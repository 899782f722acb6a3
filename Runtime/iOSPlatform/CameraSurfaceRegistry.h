#pragma once

class SurfaceCameraRegistry;

// Points the display surface hooks at the render manager's cameras; answers
// the registry it installed.
SurfaceCameraRegistry* InstallCameraSurfaceRegistry();
