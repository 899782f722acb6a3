/*
 * Registers the hide flags enum without constants, marked with System.FlagsAttribute so managed
 * code treats its values as combinable bits.
 */
#include "engine-api/HideFlags.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterHideFlags(script::ImageBuilder& image)
{
    image.Enum<HideFlags>("ZazavEngine", "HideFlags")
        .Attribute(script::ClassFromName(script::GetCorlib(), "System", "FlagsAttribute"));
}
} // namespace ZazavEngine
