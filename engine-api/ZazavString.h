#pragma once

// ZazavEngine.ZazavString: the string formatter behind the text forms of the
// engine's value types and records.

#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
class ZazavString : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    // The runtime's composite formatting of args into format.
    static script::String* Format(script::String* format, script::ArrayOf<script::Object*> args);
    static script::String* Format(const char* format, script::ArrayOf<script::Object*> args);
};

void RegisterZazavString(script::ImageBuilder& image);
} // namespace ZazavEngine
