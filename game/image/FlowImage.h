#pragma once
// The flow's services in the running program: the game main behaviour's
// engine calls (the physics layer rule, the audio listener, the scene camera
// manager, the back key), the battle's cameras over the presentation the
// audio start-up installs, the state machine's camera and audio steps, the
// player's session as the character models read it, the camera rigs' and
// the motor's engine rays. Called once from the game's image registrar,
// after the start-up services are set.

namespace zz::game
{
void InstallFlowServices();
} // namespace zz::game
