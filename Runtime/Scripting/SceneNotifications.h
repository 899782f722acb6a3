#pragma once

// Points the scene manager's loaded, unloaded and active-scene notifications
// at the managed SceneManager (installed with the common classes).
void InstallSceneNotifications();
