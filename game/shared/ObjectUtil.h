#pragma once

// ObjectUtil: typed forwards to the engine's Object.Instantiate, a class of
// the game's image. No checks of its own: the engine raises its argument
// error for a missing source.

#include "engine-api/Object.h"
#include "engine-api/Quaternion.h"
#include "engine-api/TypedObjects.h"
#include "engine-api/Vector3.h"

namespace zz::game
{
struct ObjectUtil
{
    template <class T> static T* Instantiate(T* source)
    {
        return engine_api::CastTo<T>(ZazavEngine::Object::Instantiate(source));
    }
    template <class T>
    static T* Instantiate(T* source, const ZazavEngine::Vector3& position, const ZazavEngine::Quaternion& rotation)
    {
        return engine_api::CastTo<T>(ZazavEngine::Object::Instantiate(source, position, rotation));
    }
};
} // namespace zz::game
