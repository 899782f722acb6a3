#pragma once
// The running program's asset environment on engine-api: Application
// paths and platform, Resources, AssetBundle, WWW, Object.Instantiate and
// Destroy, game objects and transforms, Input and Time, the game log.
// Engine objects are held through strong handles, one wrapper per live
// instance id, so the same object compares equal however it was reached.
namespace zz::game
{

class AssetEnvironment;
// The process's engine environment (made on first use).
AssetEnvironment& EngineAssetEnvironment();
// Sets the engine environment as the asset environment unless one is set.
void UseEngineAssetEnvironment();

} // namespace zz::game
