#pragma once

// Remote calls of the network manager: the generic handler every script RPC
// name is registered with, the server's relay, buffering for late joiners
// (at most NetworkManager::kMaxBufferedRPCsPerPlayer per player), forwarding
// to one target, and the engine's own calls (view-id batches, network
// destruction and instantiation).
//
// Call data of a script RPC: [view id, compact][mode: 3 bits][only for
// mode & 3 == 3: forward bit, then int32 target when set][arguments].

#include <string>

#include "platform/udp/UdpPeer.h"

class GameObject;
class NetworkManager;
class NetworkView;
class UdpBitStream;

// Runs the method on the view's game object. Installed by the scripting
// bindings; without it calls are logged as not delivered.
typedef void (*NetworkRPCInvokeHook)(NetworkManager& manager, NetworkView& view, const std::string& name,
                                     UdpBitStream& data, const UdpAddress& sender, uint64_t timestamp);
void SetNetworkRPCInvokeHook(NetworkRPCInvokeHook hook);
NetworkRPCInvokeHook GetNetworkRPCInvokeHook();

// After a network instantiation has cloned and woken its objects: runs
// OnNetworkInstantiate on their scripts (installed by the scripting
// bindings; without it nothing runs).
typedef void (*NetworkInstantiateHook)(NetworkManager& manager, GameObject& root, double timestamp, int sender);
void SetNetworkInstantiateHook(NetworkInstantiateHook hook);
NetworkInstantiateHook GetNetworkInstantiateHook();

// Script methods carrying the RPC attribute, as their classes are cached
// (any thread); each manager registers them with its peer under their names
// at construction and at the start of every update. A call to a name no
// script declared is refused by the kit.
void NoteScriptRPCName(const char* name);

// The kit handler of script calls, and the registration of the four engine
// names (construction of the manager).
void ReceiveScriptRPC(const UdpRpcCall& call, void* manager);
void RegisterEngineRPCs(NetworkManager& manager);
