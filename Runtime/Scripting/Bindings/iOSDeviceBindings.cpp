// Native side of ZazavEngine.iOS.Device: the no-backup file mark and the
// vendor identifier. The notification classes of the same group
// (LocalNotification, RemoteNotification, NotificationServices) bind in the
// iOS layer beside the received lists they read (Runtime/iOSPlatform/
// Notifications.cpp).

#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "platform/ios/BackupExclusion.h"
#include "platform/ios/DeviceInfo.h"

namespace
{
// The mark's result is not reported to scripts.
void Device_SetNoBackupFlag(ScriptingStringPtr path)
{
    const CoreString utf8 = ManagedStringArg(path).ToUTF8();
    PlatformSetExcludedFromBackup(utf8.c_str(), true);
}

ScriptingStringPtr Device_get_vendorIdentifier()
{
    const char* id = GetVendorIdentifier();
    return id != nullptr ? ScriptingStringNew(id) : nullptr;
}
} // namespace

#define ZZ_IOSDEVICE_BINDINGS(ROW)                                                                                     \
    ROW("ZazavEngine.iOS.Device::SetNoBackupFlag", Device_SetNoBackupFlag)                                             \
    ROW("ZazavEngine.iOS.Device::get_vendorIdentifier", Device_get_vendorIdentifier)

ZZ_DEFINE_BINDING_TABLE(GetiOSDeviceBindings, ZZ_IOSDEVICE_BINDINGS)
