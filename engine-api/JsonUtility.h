#pragma once

// ZazavEngine.JsonUtility: new instances of plain serializable classes from
// JSON text, through the engine's script-field serialization.

#include "engine-api/InternalCallSlots.h"
#include "engine-api/TypedObjects.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
class JsonUtility;

// clang-format off
#define ZZ_JSONUTILITY_INTERNAL_CALLS(ICALL)                                                                           \
    ICALL(s_FromJson, "ZazavEngine.JsonUtility::FromJson(System.String,System.Type)",                                  \
          script::Object*(script::String*, script::Object*))
// clang-format on

class JsonUtility : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_JSONUTILITY_INTERNAL_CALLS)

    // type: a System.Type object. Null for empty text; ArgumentException for
    // engine-object or abstract types and for malformed text.
    static script::Object* FromJson(script::String* json, script::Object* type) { return s_FromJson(json, type); }
    // Null stays null; an object of another class raises the invalid-cast error.
    template <class T> static T* FromJson(script::String* json)
    {
        return engine_api::CastTo<T>(FromJson(json, engine_api::TypeOfArgument<T>()));
    }
};

void RegisterJsonUtility(script::ImageBuilder& image);
} // namespace ZazavEngine
