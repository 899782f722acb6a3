#pragma once

// The forward loop's shadows: the main directional light's shadow map drawn
// (or taken from the camera's cache) before the opaque pass, bound with its
// cascade values and sampled by the objects that receive shadows.

// Installs the loop's shadow hooks and the lighting table's shadow test.
void InstallCameraShadows();
void UninstallCameraShadows();
