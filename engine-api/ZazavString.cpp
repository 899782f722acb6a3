/*
 * Passes composite formatting on to the script runtime, with one entry for managed format strings,
 * which scripts can call, and one for native literals.
 */
#include "engine-api/ZazavString.h"

#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"

namespace ZazavEngine
{
script::String* ZazavString::Format(script::String* format, script::ArrayOf<script::Object*> args)
{
    return script::StringFormat(format, args.Get());
}

script::String* ZazavString::Format(const char* format, script::ArrayOf<script::Object*> args)
{
    // The new managed string selects the other overload, so this doesn't call itself.
    return Format(script::StringNew(format), args);
}

void RegisterZazavString(script::ImageBuilder& image)
{
    // Format is overloaded, so the cast is needed to pick the managed-string version.
    image.Class<ZazavString>("ZazavEngine", "ZazavString")
        .Sealed()
        .Method(
            "Format",
            static_cast<script::String* (*)(script::String*, script::ArrayOf<script::Object*>)>(&ZazavString::Format),
            script::kMethodPublic | script::kMethodHideBySig | script::kMethodStatic);
}
} // namespace ZazavEngine
