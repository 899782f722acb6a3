#pragma once

// Connects the resource managers to the persistent manager: instance ids for
// (file path, local file id) and the stored class of an object not in
// memory. The player installs it once its persistent manager exists; the
// hooks look the manager up on every call, so none answers 0 / null.

void InstallResourceManagerPersistenceHooks();
