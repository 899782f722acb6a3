#pragma once

// The lighting module's classes, registered with the other renderer-module
// classes at start-up: Light, RenderSettings, LightProbes, LightProbeGroup
// and LightProbeProxyVolume. The render settings' class initialisation also
// installs the renderers' probe sampling and proxy-volume lookup and the
// per-frame proxy-volume update (player-loop hook 73, after what the
// renderers run there).
void RegisterLightingModuleClasses();

// The per-frame update of the proxy volumes and what ran at hook 73 before.
void RunLightingFrameUpdate();

// Installed by the render settings' class initialisation, removed by its
// clean-up.
void InstallLightingServices();
void RemoveLightingServices();
