#pragma once
// The running program's asset environment on engine-api: Application
// paths and platform, Resources, AssetBundle, WWW, Object.Instantiate and
// Destroy, game objects and transforms, Input and Time, the game log.
// Engine objects are held through strong handles, one wrapper per live
// instance id, so the same object compares equal however it was reached.
#include <memory>

namespace ZazavEngine
{
class Object;
}

namespace zz::game
{

class AssetEnvironment;
class AssetObject;
// The engine environment's wrapper of an engine object (one per live
// instance), null for a null or destroyed one.
std::shared_ptr<AssetObject> EngineAsset(ZazavEngine::Object* object);
// The engine object behind one of the engine environment's objects; null
// for another environment's or a destroyed one.
ZazavEngine::Object* EngineObjectOf(const AssetObject* object);
// The process's engine environment (made on first use).
AssetEnvironment& EngineAssetEnvironment();
// Sets the engine environment as the asset environment unless one is set.
void UseEngineAssetEnvironment();

} // namespace zz::game
