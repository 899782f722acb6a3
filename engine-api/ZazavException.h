#pragma once

// ZazavEngine.ZazavException: the engine's own exception class, raised by the
// bindings for engine-level refusals. Its constructors and result code come
// with the unhandled-exception handling.

#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class ZazavException : public script::Exception
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};

void RegisterZazavException(script::ImageBuilder& image);
} // namespace ZazavEngine
