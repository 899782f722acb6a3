// Native side of ZazavEngine.VR.VRSettings. The analytics classes that share
// this group (CustomEventData, ZazavAnalyticsHandler) wait for the engine's
// analytics service and are not registered yet.

#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRModule.h"

namespace
{
// The device's enabled flag is its rendering state; no device, no VR.
ScriptingBool VRSettings_get_enabled()
{
    const VRDevice* device = GetVRDevice();
    return ScriptingBoolFromNative(device != nullptr && device->GetActive());
}
} // namespace

#define ZZ_VRSETTINGS_BINDINGS(ROW) ROW("ZazavEngine.VR.VRSettings::get_enabled", VRSettings_get_enabled)

ZZ_DEFINE_BINDING_TABLE(GetVRSettingsBindings, ZZ_VRSETTINGS_BINDINGS)
