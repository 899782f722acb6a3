#pragma once

// The load operations' view of the persistent manager. Install once the
// persistent manager exists; uninstall before it is destroyed.

class PersistentManager;

// Installs an adapter over the manager (null: the global one) as the preload
// manager's persistence; replaces an earlier adapter.
void InstallPersistentManagerPreload(PersistentManager* manager = nullptr);
void UninstallPersistentManagerPreload();
