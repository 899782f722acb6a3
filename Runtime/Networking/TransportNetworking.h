#pragma once

// The transport-networking module's share of the engine: no classes of its
// own, and a final clean-up of its global manager. Nothing here creates that
// manager, so the pointer stays null and the clean-up finds nothing to do.

class TransportNetworkManager;

// Registers nothing; its slot in the module class registration is kept so
// the modules after it register in their usual order.
void RegisterTransportNetworkingClasses();

// Registered at static initialisation as a clean-up with no initialise
// function and order 0, so it runs in the runtime's final clean-up.
void ShutdownTransportNetworking(void* userData = nullptr);

// Null in this player (no code path creates the manager).
TransportNetworkManager* GetTransportNetworkManager();
