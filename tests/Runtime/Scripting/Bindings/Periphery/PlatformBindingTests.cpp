// The small platform bindings: VRSettings.enabled over the VR module, the
// iOS device's no-backup mark and vendor identifier, and the inert Java
// interop (every stub gives its zero value and touches nothing).

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRModule.h"
#include "platform/ios/BackupExclusion.h"
#include "platform/ios/DeviceInfo.h"
#include "platform/ios/DeviceProfile.h"
#include "tests/Runtime/Scripting/Bindings/ObjectModel/ObjectModelWorld.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace
{
using PlatformBindings = ObjectModelWorld;

// Stands in for a device's start-up: it reports 64 x 64 eye targets and success. The flag in the
// second parameter is ignored.
bool FakeInitialize(VRDeviceState* state, bool)
{
    state->eyeWidth = 64;
    state->eyeHeight = 64;
    return true;
}
// Always reports a connected display, so that the device can be started without hardware.
bool FakePresent(VRDeviceState*)
{
    return true;
}

// Takes a fake VR device through its life and reads VRSettings.enabled at each stage: no device,
// created, rendering, stopped and destroyed. The value is 1 in the rendering stage alone, so
// having a device is not enough.
TEST_F(PlatformBindings, VRSettingsEnabledIsTheDevicesRenderingState)
{
    auto enabled = Binding<ScriptingBool (*)()>("ZazavEngine.VR.VRSettings::get_enabled");
    EXPECT_EQ(GetVRDevice(), nullptr);
    EXPECT_EQ(enabled(), 0);

    // A local object, so the global device pointer set next has to be cleared before this function
    // returns.
    NullGfxDevice gfx;
    SetGfxDevice(&gfx);
    PlayerSettings* settings = NewTestObject<PlayerSettings>();
    SetManagerInSlot(kManagerPlayerSettings, settings);
    // The same name as the descriptor's below, so that the registered device is one the settings
    // ask for.
    GetVRSettings().enabledVRDevices = {"Fake"};
    CreateVRModule();
    VRDeviceDescriptor d;
    // Zeroing the whole descriptor leaves the callbacks that are not set below null, and not stack
    // garbage.
    std::memset(&d, 0, sizeof d);
    std::strcpy(d.deviceName, "Fake");
    std::strcpy(d.deviceNameSecond, "Fake");
    d.initialize = &FakeInitialize;
    d.isDisplayPresent = &FakePresent;
    // The device is registered between creating and initializing the module, and exists once
    // InitializeVRModule has run.
    GetVRHostInterface()->registerVRDevice(&d);
    InitializeVRModule();
    // Fatal, since the rest of the test has no meaning without a device.
    ASSERT_NE(GetVRDevice(), nullptr);
    EXPECT_EQ(enabled(), 0); // created, not rendering
    // Starting the device may print. The output is captured and thrown away to keep the test's own
    // output readable.
    testing::internal::CaptureStdout();
    // This is the step that starts rendering, and with it the value turns to 1.
    EXPECT_TRUE(EnsureVRDevice());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(enabled(), 1);
    // Rendering stops but the device is still there, so this checks the rendering state apart from
    // the next check, which has no device at all.
    StopVRRendering();
    EXPECT_EQ(enabled(), 0);
    DestroyVRDevice();
    EXPECT_EQ(enabled(), 0);
    // What was set up is undone: the module goes first, then the settings are put back to their
    // defaults, the manager slot is emptied and the graphics device is unset while gfx is still
    // alive.
    DestroyVRModule();
    GetVRSettings() = VRSettings();
    SetManagerInSlot(kManagerPlayerSettings, nullptr);
    SetGfxDevice(nullptr);
}

// Marks a real file through the managed binding and asks the platform layer for the mark, then
// reads the vendor identifier under two device profiles.
TEST_F(PlatformBindings, DeviceMarksFilesAndGivesTheVendorIdentifier)
{
    ScratchFolder folder("zz-device-bindings");
    const std::string path = folder.File("save.dat");
    // The unnamed stream is destroyed at the end of this statement, so the file is written and
    // closed before it is marked.
    std::ofstream(path) << "x";
    auto setNoBackup = Binding<void (*)(ScriptingStringPtr)>("ZazavEngine.iOS.Device::SetNoBackupFlag");
    // Checked beforehand, so that the mark found later must come from the binding.
    EXPECT_FALSE(PlatformIsExcludedFromBackup(path.c_str()));
    setNoBackup(Str(path.c_str()));
    EXPECT_TRUE(PlatformIsExcludedFromBackup(path.c_str()));
    // Neither this path, which has no file, nor a null string may raise or crash. There is no
    // result to compare.
    setNoBackup(Str(folder.File("missing").c_str())); // not reported
    setNoBackup(nullptr);

    auto vendor = Binding<ScriptingStringPtr (*)()>("ZazavEngine.iOS.Device::get_vendorIdentifier");
    // The profile is shared by the whole process, so a copy is kept and put back at the end.
    const DeviceProfile saved = GetDeviceProfile();
    DeviceProfile p = saved;
    p.vendorIdentifier = "5C1A5E7E-0000-4000-8000-00000000ABCD";
    SetDeviceProfile(p);
    // The identifier is cached once read, so the cache is dropped after each change of profile.
    // Without that, the second read could give the first identifier again.
    ResetDeviceInfoCache();
    EXPECT_EQ(Utf8(vendor()), p.vendorIdentifier);
    p.vendorIdentifier.clear();
    SetDeviceProfile(p);
    ResetDeviceInfoCache();
    // An empty identifier comes out as a null string and not as an empty one.
    EXPECT_EQ(vendor(), nullptr);
    // The checks above are non-fatal, so a failed one does not keep the profile from being
    // restored.
    SetDeviceProfile(saved);
    ResetDeviceInfoCache();
}

// Every AndroidJNI stub, called with arguments that would crash any stub
// that looked at them: out values become 0, results are zero, nothing is
// raised or logged.
TEST_F(PlatformBindings, JavaInteropStubsAreInert)
{
    // The pointer has two uses: as an argument that must not be followed, and in out below as the
    // starting content of the result, so that a stub which writes nothing is noticed.
    void* const poison = reinterpret_cast<void*>(uintptr_t(0xdead0000));
    auto* badString = reinterpret_cast<ScriptingStringPtr>(poison);
    auto* badArray = reinterpret_cast<ScriptingArrayPtr>(poison);
    // Capturing starts before the first stub is called, so the check at the end covers all of
    // them.
    LogCapture log;
    const std::string prefix = "ZazavEngine.AndroidJNI::";
    // Gives the address untyped, because the stubs differ in signature. Each use casts it to the
    // exact parameters and return type before calling.
    auto jni = [&](const char* name) { return Binding<void*>((prefix + name).c_str()); };
    // Runs one stub that returns through its last parameter and hands back what it wrote. RaisedBy
    // gives the exception object here, so null means that nothing was raised.
    auto out = [&](auto call)
    {
        void* value = poison;
        EXPECT_EQ(RaisedBy([&] { call(&value); }), nullptr);
        return value;
    };

    using StrOut = void (*)(ScriptingStringPtr, void**);
    // The null name comes first and the invalid pointer next: the result must not depend on the
    // argument.
    EXPECT_EQ(out([&](void** v) { Binding<StrOut>("ZazavEngine.AndroidJNI::INTERNAL_CALL_FindClass")(nullptr, v); }),
              nullptr);
    EXPECT_EQ(out([&](void** v) { Binding<StrOut>("ZazavEngine.AndroidJNI::INTERNAL_CALL_FindClass")(badString, v); }),
              nullptr);
    EXPECT_EQ(
        out([&](void** v) { Binding<StrOut>("ZazavEngine.AndroidJNI::INTERNAL_CALL_NewStringUTF")(badString, v); }),
        nullptr);
    EXPECT_EQ(
        out([&](void** v) { Binding<void (*)(void**)>("ZazavEngine.AndroidJNI::INTERNAL_CALL_ExceptionOccurred")(v); }),
        nullptr);
    // These three share one signature, a Java reference and an out value, so one cast serves the
    // loop.
    for (const char* name :
         {"INTERNAL_CALL_FromReflectedMethod", "INTERNAL_CALL_NewGlobalRef", "INTERNAL_CALL_GetObjectClass"})
        EXPECT_EQ(out([&](void** v) { reinterpret_cast<void (*)(void*, void**)>(jni(name))(poison, v); }), nullptr)
            << name;
    for (const char* name : {"INTERNAL_CALL_GetMethodID", "INTERNAL_CALL_GetStaticMethodID"})
        EXPECT_EQ(out(
                      [&](void** v)
                      {
                          reinterpret_cast<void (*)(void*, ScriptingStringPtr, ScriptingStringPtr, void**)>(jni(name))(
                              poison, badString, badString, v);
                      }),
                  nullptr)
            << name;
    for (const char* name : {"INTERNAL_CALL_CallObjectMethod", "INTERNAL_CALL_CallStaticObjectMethod"})
        EXPECT_EQ(out(
                      [&](void** v) {
                          reinterpret_cast<void (*)(void*, void*, ScriptingArrayPtr, void**)>(jni(name))(poison, poison,
                                                                                                         badArray, v);
                      }),
                  nullptr)
            << name;
    // For each primitive kind the two directions are called by built names: "Int" gives
    // INTERNAL_CALL_ToIntArray and FromIntArray.
    for (const char* kind : {"Boolean", "Byte", "Char", "Short", "Int", "Long", "Float", "Double"})
    {
        const std::string to = std::string("INTERNAL_CALL_To") + kind + "Array";
        EXPECT_EQ(
            out([&](void** v) { reinterpret_cast<void (*)(ScriptingArrayPtr, void**)>(jni(to.c_str()))(badArray, v); }),
            nullptr)
            << to;
        // This direction returns the managed array directly and has no out parameter. The result
        // is null, not an array of length 0.
        const std::string from = std::string("From") + kind + "Array";
        EXPECT_EQ(reinterpret_cast<ScriptingArrayPtr (*)(void*)>(jni(from.c_str()))(poison), nullptr) << from;
    }
    EXPECT_EQ(out(
                  [&](void** v)
                  {
                      reinterpret_cast<void (*)(ScriptingArrayPtr, void*, void**)>(jni("INTERNAL_CALL_ToObjectArray"))(
                          badArray, poison, v);
                  }),
              nullptr);
    // A negative length would be refused by a real allocation. The stub gives null without
    // raising.
    EXPECT_EQ(out(
                  [&](void** v)
                  {
                      reinterpret_cast<void (*)(int32_t, void*, void*, void**)>(jni("INTERNAL_CALL_NewObjectArray"))(
                          -5, poison, poison, v);
                  }),
              nullptr);
    EXPECT_EQ(out(
                  [&](void** v) {
                      reinterpret_cast<void (*)(void*, int32_t, void**)>(jni("INTERNAL_CALL_GetObjectArrayElement"))(
                          poison, 7, v);
                  }),
              nullptr);
    // This one belongs to AndroidJNIHelper, so the full name is written out and the prefixing
    // helper is not used.
    EXPECT_EQ(out(
                  [&](void** v)
                  {
                      Binding<void (*)(ScriptingObjectPtr, void**)>(
                          "ZazavEngine.AndroidJNIHelper::INTERNAL_CALL_CreateJavaProxy")(
                          reinterpret_cast<ScriptingObjectPtr>(poison), v);
                  }),
              nullptr);

    EXPECT_EQ(reinterpret_cast<ScriptingStringPtr (*)(void*)>(jni("GetStringUTFChars"))(poison), nullptr);
    EXPECT_EQ(reinterpret_cast<int32_t (*)(void*)>(jni("GetArrayLength"))(poison), 0);
    // The names are put together from form and kind: "Call" + "Int" + "Method" is CallIntMethod,
    // and "CallStatic" gives CallStaticIntMethod.
    for (const char* form : {"Call", "CallStatic"})
    {
        // The temporary name lives until jni returns, which is long enough because the address
        // found does not refer to it.
        auto call = [&](const char* kind) { return jni((std::string(form) + kind + "Method").c_str()); };
        // The casts below differ in return type, and this matters: floating-point results come
        // back in other registers than integers, so a wrong type would read an unrelated value.
        EXPECT_EQ(reinterpret_cast<ScriptingStringPtr (*)(void*, void*, ScriptingArrayPtr)>(call("String"))(
                      poison, poison, badArray),
                  nullptr);
        EXPECT_EQ(reinterpret_cast<int32_t (*)(void*, void*, ScriptingArrayPtr)>(call("Int"))(poison, poison, badArray),
                  0);
        EXPECT_EQ(reinterpret_cast<ScriptingBool (*)(void*, void*, ScriptingArrayPtr)>(call("Boolean"))(poison, poison,
                                                                                                        badArray),
                  0);
        EXPECT_EQ(
            reinterpret_cast<int16_t (*)(void*, void*, ScriptingArrayPtr)>(call("Short"))(poison, poison, badArray), 0);
        EXPECT_EQ(
            reinterpret_cast<uint8_t (*)(void*, void*, ScriptingArrayPtr)>(call("Byte"))(poison, poison, badArray), 0);
        EXPECT_EQ(
            reinterpret_cast<char16_t (*)(void*, void*, ScriptingArrayPtr)>(call("Char"))(poison, poison, badArray), 0);
        EXPECT_EQ(
            reinterpret_cast<int64_t (*)(void*, void*, ScriptingArrayPtr)>(call("Long"))(poison, poison, badArray), 0);
        EXPECT_EQ(reinterpret_cast<float (*)(void*, void*, ScriptingArrayPtr)>(call("Float"))(poison, poison, badArray),
                  0.0f);
        EXPECT_EQ(
            reinterpret_cast<double (*)(void*, void*, ScriptingArrayPtr)>(call("Double"))(poison, poison, badArray),
            0.0);
        // There is no result to compare. The call has to come back, and it counts towards the log
        // check at the end.
        reinterpret_cast<void (*)(void*, void*, ScriptingArrayPtr)>(call("Void"))(poison, poison, badArray);
    }
    reinterpret_cast<void (*)()>(jni("ExceptionClear"))();
    reinterpret_cast<void (*)(void*)>(jni("DeleteGlobalRef"))(poison);
    reinterpret_cast<void (*)(void*)>(jni("DeleteLocalRef"))(poison);
    // An index of -1 with invalid pointers: a stub that tried to store anything would fail here.
    reinterpret_cast<void (*)(void*, int32_t, void*)>(jni("SetObjectArrayElement"))(poison, -1, poison);
    // Covers the void stubs too, whose silence is the one thing that can be observed.
    EXPECT_TRUE(log.Entries().empty());
}
} // namespace
