#pragma once

// The older particle components' registration: their six classes, the
// per-frame update in player-loop hook 69 (after the particle systems'
// update in 61, before their completion in 71) and the re-seeding of their
// generators after every scene load.

class MessageHandler;

// The class registrations of the start-up list, in the registry's order.
void RegisterOlderParticleClasses();
// "OnMeshFilterChanged" of the mesh emitter.
void RegisterMeshParticleEmitterMessages(MessageHandler& handler);

namespace OlderParticlesModule
{
// The engine's module list entry: its three module callbacks.
void Register();
// Installs the update in hook 69 and on the scene-integration list.
void Setup();
// Takes out what Setup installed.
void Teardown();
constexpr int kUpdateSlot = 69;
} // namespace OlderParticlesModule
