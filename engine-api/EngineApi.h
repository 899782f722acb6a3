#pragma once

// The managed engine API as the image "ZazavEngine.dll". The program adds its
// registrar once, before the runtime starts (AddImageRegistrar runs it when
// the scripting manager opens the image); the registrar registers the classes
// in the order of ZZ_ENGINE_API_CLASSES, parents before their children.

#include "engine-api/InternalCallSlots.h"

namespace engine_api
{
constexpr const char* kImageFileName = "ZazavEngine.dll";

// Adds the image registrar; later calls do nothing.
void AddEngineApiImageRegistrar();

// Every internal-call slot of the API, class by class in registration order.
struct ClassInternalCalls
{
    const char* nameSpace;
    const char* name;
    InternalCallSlotList slots;
};
// *count receives the number of classes.
const ClassInternalCalls* GetEngineApiInternalCalls(size_t* count);
} // namespace engine_api
