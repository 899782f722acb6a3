/*
 * Connects the older particle classes to the engine. A class with a generator registers an
 * initialiser that puts its re-seed on the scene-load callback and a clean-up that takes it off.
 * Setup and Teardown, which Register hands to the module registry, do the same for the emitter
 * update.
 */
#include "Runtime/ParticleSystem/Legacy/OlderParticlesModule.h"

#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/ParticleSystem/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticleRenderer.h"
#include "Runtime/ParticleSystem/Legacy/ParticleAnimator.h"
#include "Runtime/ParticleSystem/Legacy/WorldParticleCollider.h"
#include "Runtime/Player/PlayerLoop.h"

namespace
{
// Restores the seed g_AnimatorRandom is built with, so the draws after a scene load repeat those
// of a fresh start.
void ReseedAnimator()
{
    ParticleAnimator::Random().Seed(2);
}
void ReseedEllipsoid()
{
    EllipsoidParticleEmitter::Random().Seed(3);
}
void ReseedMesh()
{
    MeshParticleEmitter::Random().Seed(4);
}
void ReseedEmitter()
{
    ParticleEmitter::Random().Seed(5);
}

// The callback list takes a plain function pointer, so the re-seed is a template argument.
// Unregister must get the same pointer that Register got.
template <void (*Reseed)()> void SubscribeReseed()
{
    GetGlobalCallbacks().afterSceneLoad.Register(Reseed);
}
template <void (*Reseed)()> void UnsubscribeReseed()
{
    GetGlobalCallbacks().afterSceneLoad.Unregister(Reseed);
}

void InitializeMeshEmitterClass()
{
    SubscribeReseed<&ReseedMesh>();
    MessageHandler& handler = GetMessageHandler();
    // Read before the new callback is added. A non-zero count means the handler knows its classes
    // already, so the callback has to be resolved here.
    const bool resolved = handler.GetClassCount() != 0;
    RegisterMeshParticleEmitterMessages(handler);
    if (resolved)
        handler.ResolveCallbacks();
}

// Fills the module's class-registration slot; the classes themselves go through
// RegisterOlderParticleClasses.
void Nothing() {}
} // namespace

void SeedOlderParticleGenerators()
{
    ReseedAnimator();
    ReseedEllipsoid();
    ReseedMesh();
    ReseedEmitter();
}

// Does not follow inheritance: both emitter subclasses come before their base, ParticleEmitter.
void RegisterOlderParticleClasses()
{
    ParticleAnimator::RegisterClass();
    EllipsoidParticleEmitter::RegisterClass();
    ParticleRenderer::RegisterClass();
    WorldParticleCollider::RegisterClass();
    MeshParticleEmitter::RegisterClass();
    ParticleEmitter::RegisterClass();
}

void ParticleAnimator::RegisterClass()
{
    RegisterObjectClass<ParticleAnimator, Zazav::Component>("ParticleAnimator", "", 12, false, false,
                                                            &SubscribeReseed<&ReseedAnimator>, nullptr,
                                                            &UnsubscribeReseed<&ReseedAnimator>);
}

void EllipsoidParticleEmitter::RegisterClass()
{
    RegisterObjectClass<EllipsoidParticleEmitter, ParticleEmitter>("EllipsoidParticleEmitter", "", 15, false, false,
                                                                   &SubscribeReseed<&ReseedEllipsoid>, nullptr,
                                                                   &UnsubscribeReseed<&ReseedEllipsoid>);
}

// The initialiser differs from the others: it also registers the mesh filter message.
void MeshParticleEmitter::RegisterClass()
{
    RegisterObjectClass<MeshParticleEmitter, ParticleEmitter>("MeshParticleEmitter", "", 87, false, false,
                                                              &InitializeMeshEmitterClass, nullptr,
                                                              &UnsubscribeReseed<&ReseedMesh>);
}

void ParticleEmitter::RegisterClass()
{
    RegisterObjectClass<ParticleEmitter, Zazav::Component>("ParticleEmitter", "", 88, true, false,
                                                           &SubscribeReseed<&ReseedEmitter>, nullptr,
                                                           &UnsubscribeReseed<&ReseedEmitter>);
}

// Has no re-seed callbacks, as none of the four generators above belongs to it.
void WorldParticleCollider::RegisterClass()
{
    RegisterObjectClass<WorldParticleCollider, Zazav::Component>("WorldParticleCollider", "", 76, false);
}

void OlderParticlesModule::Setup()
{
    PlayerLoopHooks[kUpdateSlot] = &UpdateAllEmitters;
    GetGlobalCallbacks().sceneLoadOperationFinished.Register(&UpdateAllEmitters);
}

void OlderParticlesModule::Teardown()
{
    // Clears the slot only while it still holds this update, so a hook installed there later by
    // other code survives.
    if (PlayerLoopHooks[kUpdateSlot] == &UpdateAllEmitters)
        PlayerLoopHooks[kUpdateSlot] = nullptr;
    GetGlobalCallbacks().sceneLoadOperationFinished.Unregister(&UpdateAllEmitters);
}

void OlderParticlesModule::Register()
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    registry.initializeModule.Register(&OlderParticlesModule::Setup);
    registry.registerModuleClasses.Register(&Nothing);
    registry.cleanupModule.Register(&OlderParticlesModule::Teardown);
}
