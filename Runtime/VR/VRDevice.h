#pragma once

// The VR device: the engine's adapter around a head-mounted display that a
// native plug-in describes with a VRDeviceDescriptor. The module (VRModule.h)
// chooses, owns and drives at most one. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/VR/VRMath.h"

struct VRDeviceState;
class VRSplashScreen;

// The plug-in's record, copied at registration. Binary interface with VR
// plug-ins: the offsets of the fields the engine reads are fixed.
struct VRDeviceDescriptor
{
    char deviceName[64];       // the key; compared ASCII case-insensitively
    char deviceNameSecond[64]; // the engine's own "None" sets both
    uint8_t reserved0[133];
    uint8_t activeFlag;         // slot 5 answers it while active
    uint8_t usesEyeViewport;    // eyes drawn through the device's per-eye viewport
    uint8_t reserved1;
    bool (*initialize)(VRDeviceState* state, bool allowPause); // may be null
    bool (*isDisplayPresent)(VRDeviceState* state);
    int (*refresh)(VRDeviceState* state, int argument);
    const uint8_t* (*getAudioOutputID)(VRDeviceState* state); // 16 bytes or null
    const uint8_t* (*getAudioInputID)(VRDeviceState* state);
    uint8_t reserved2[384];
};
static_assert(offsetof(VRDeviceDescriptor, deviceNameSecond) == 64, "descriptor layout");
static_assert(offsetof(VRDeviceDescriptor, activeFlag) == 261, "descriptor layout");
static_assert(offsetof(VRDeviceDescriptor, usesEyeViewport) == 262, "descriptor layout");
static_assert(offsetof(VRDeviceDescriptor, initialize) == 264, "descriptor layout");
static_assert(offsetof(VRDeviceDescriptor, isDisplayPresent) == 272, "descriptor layout");
static_assert(offsetof(VRDeviceDescriptor, refresh) == 280, "descriptor layout");
static_assert(offsetof(VRDeviceDescriptor, getAudioOutputID) == 288, "descriptor layout");
static_assert(offsetof(VRDeviceDescriptor, getAudioInputID) == 296, "descriptor layout");
static_assert(sizeof(VRDeviceDescriptor) == 688, "descriptor layout");

// Codes of the device's event function, in the order they are sent.
enum VRDeviceEventCode
{
    kVREventEarlyFrame = 0,
    kVREventFixedStep = 1,
    kVREventAfterLateUpdateBegin = 2,
    kVREventFirstEyeScale = 3,
    kVREventFirstEye = 4,
    kVREventAfterLateUpdateEnd = 5,
    kVREventRecreateWindow = 6,
    kVREventAfterRender = 7,
    kVREventEndOfFrame = 8,
    kVREventAfterStart = 9,
    kVREventStop = 10,
    kVREventRenderScale = 11,
    kVREventShutdown = 14,
};

// The graphics device's VR events.
enum GfxVREventCode
{
    kGfxVREventAfterLateUpdate = 0,
    kGfxVREventEndEye = 1,
    kGfxVREventBeforeRender = 2,
    kGfxVREventEndOfFrame = 3,
    kGfxVREventStart = 4,
    kGfxVREventStopRendering = 5,
    kGfxVREventRecreateWindow = 6,
    kGfxVREventFirstEye = 8,
    kGfxVREventShutdown = 9,
};

struct VRTrackedNode
{
    char name[64];
    Vector3f position = Vector3f::zero();
    Quaternionf rotation = Quaternionf::identity();
};

// Eye-texture layouts.
enum VREyeTextureLayout
{
    kVREyeTexturesSeparate = 1,
    kVREyeTexturesDoubleWide = 2,
    kVREyeTexturesArray = 4,
};

// What a device's controller function fills, up to 12 a call.
struct VRControllerRecord
{
    char name[64];      // NUL-terminated; empty: unused record
    float buttons[20];  // -1: no value
    float axes[28];     // 255 or more: no value
};
enum
{
    kVRMaxControllers = 12,
};

// Filled by the descriptor's initialise function: the device's own values
// and functions. Our layout (no VR plug-in ships with this program); every
// function may be null. Zeroed when the device is constructed.
struct VRDeviceState
{
    intptr_t (*event)(VRDeviceState* state, int code, intptr_t argument);
    bool (*isDisplayUnused)(VRDeviceState* state); // the pause test
    void (*idle)(VRDeviceState* state);
    void (*wake)(VRDeviceState* state);
    bool (*wantsRenderingRestart)(VRDeviceState* state);
    void (*startRendering)(VRDeviceState* state);
    bool (*getTrackedNode)(VRDeviceState* state, int index, VRTrackedNode* out);
    VRSplashScreen* (*createSplash)(VRDeviceState* state);
    void (*splashPose)(VRDeviceState* state, const Quaternionf& cameraRotation, const Vector3f& offset,
                       const Vector3f& velocity);
    bool (*showOverlay)(VRDeviceState* state, void* texture, const Vector3f& position, const Vector3f& size);
    void (*hideOverlay)(VRDeviceState* state);
    void (*present)(VRDeviceState* state);
    void* userData;
    int eyeWidth, eyeHeight;       // 0: from the screen
    int eyeTextureCount;           // eye textures the device takes (0: none)
    int eyeTextureSets;            // buffering depth (0 counts as 1)
    int eyeTextureLayouts;         // layouts the device accepts (VREyeTextureLayout bits; 0: separate)
    bool doubleWideUnaligned;      // keep the per-eye width as it is
    bool wantsCameraRig;
    bool pauseEvenInBackground;    // pause on an unused display even with run-in-background
    bool usesTextureArrays;        // set when the texture-array path is taken
    float interpupillaryDistance;  // the rig's value
    char model[64];

    // Camera-side functions (each may be null): the eye textures handed to
    // the device, the per-eye camera set-up, the eye's own viewport, its
    // projection and culling, and the mirror to the screen.
    void (*setEyeTexture)(VRDeviceState* state, int set, int eye, const void* texture, int width, int height);
    void (*eyeTextureUpdated)(VRDeviceState* state, int set, int eye, const void* texture);
    void (*setupCameraForEye)(VRDeviceState* state, int eye);
    bool (*eyeViewport)(VRDeviceState* state, int eye, VRRect* out);
    bool (*eyeProjection)(VRDeviceState* state, int eye, float* matrix16);
    bool (*eyeCulling)(VRDeviceState* state, int eye, float* matrix16);
    bool (*mirrorRect)(VRDeviceState* state, VRRect* out);
    // The controllers' state this frame: the number of records filled.
    int (*readControllers)(VRDeviceState* state, VRControllerRecord* out, int capacity);
    int mirrorMode;               // 0 none, 1 left eye, 2 right eye, 3 both
    bool eyesUpsideDown;          // eye images are flipped vertically
    // Device-defined flags, value and pointers the engine hands on as they are.
    bool activeFlags[4];
    float stateValue;
    void* statePointers[2];
};

// One set of eye textures per buffering index. Names and sizes only: the
// render textures come with the graphics subsystem.
struct VREyeTexture
{
    std::string name;
    int width = 0, height = 0;
    // The render texture behind it, once the graphics side made one.
    const void* renderTexture = nullptr;
};

// One eye image drawn to the screen by the mirror: source and destination
// rectangles in normalised coordinates.
struct VRMirrorBlit
{
    const VREyeTexture* texture;
    VRRect source;
    VRRect destination;
    bool flipVertically;
};

class IVRDevice
{
public:
    virtual ~IVRDevice() = default;
    virtual void Shutdown() = 0;
    virtual bool GetActive() const = 0;
    virtual int Refresh(int argument) = 0;
    virtual bool GetActiveAndDescriptorFlag() const = 0;
    virtual bool UsesEyeViewport() const = 0;
    virtual void StopRendering() = 0;
    virtual void SetEyeTextureForRenderTexture(const void* renderTexture) = 0;
    virtual void EyeTextureUpdated(const void* renderTexture) = 0;
    virtual void SetRebuildEyeTextures() = 0;
    virtual void AfterLateUpdate() = 0;
    virtual void EarlyFrame() = 0;
    virtual void FixedStep() = 0;
    virtual void SetupCamera(const VRRect& cameraViewport) = 0;
    virtual void AfterRender() = 0;
    virtual void EndOfFrame() = 0;
    virtual void RecreateWindow() = 0;
    virtual void SendRecreateEvent(intptr_t argument) = 0;
    virtual void SetupCameraForEye(int eye, int mode, VRRect& viewport) = 0;
    virtual void EndEye() = 0;
    virtual void MirrorToScreen() = 0;
    virtual bool GetStartFlag() const = 0;
    virtual void GetEyePose(int eye, const Vector3f& cameraPosition, const Quaternionf& cameraRotation,
                            Vector3f& position, Quaternionf& rotation) const = 0;
    virtual bool GetEyeProjection(int eye, float* matrix16) = 0;
    virtual bool GetEyeCullingParameters(int eye, float* matrix16) = 0;
    virtual bool GetActiveStateFlag0() const = 0;
    virtual void AdjustDoubleWideViewport(int eye, VRRect& viewport) const = 0;
    virtual bool GetActiveStateFlag1() const = 0;
    virtual bool GetActiveStateFlag2() const = 0;
    virtual float GetStateValue() const = 0;
    virtual float GetEyeTextureAspect() const = 0;
    virtual bool GetActiveStateFlag3() const = 0;
    virtual float GetInterpupillaryDistance() const = 0;
    virtual int GetEyeTextureWidth() const = 0;
    virtual int GetEyeTextureHeight() const = 0;
    virtual void* GetStatePointer0() const = 0;
    virtual void* GetStatePointer1() const = 0;
    virtual void Present() = 0;
    virtual bool ShouldShowSplash() const = 0;
    virtual void StartSplash() = 0;
    virtual bool HasPauseTest() const = 0;
    virtual bool CanPlayerRun(int argument) const = 0;
    virtual bool ShowSplashOverlay(void* texture, const Vector3f& position, const Vector3f& size) = 0;
    virtual void HideSplashOverlay() = 0;
    virtual std::string GetDeviceName() const = 0;
    virtual std::string GetDeviceModel() const = 0;
};

class VRDevice final : public IVRDevice
{
public:
    explicit VRDevice(const VRDeviceDescriptor& descriptor);
    ~VRDevice() override;

    void Shutdown() override;
    bool GetActive() const override { return m_Active; }
    int Refresh(int argument) override;
    bool GetActiveAndDescriptorFlag() const override { return m_Active && m_Descriptor.activeFlag != 0; }
    bool UsesEyeViewport() const override { return m_Descriptor.usesEyeViewport != 0; }
    void StopRendering() override;
    void SetEyeTextureForRenderTexture(const void* renderTexture) override;
    void EyeTextureUpdated(const void* renderTexture) override;
    void SetRebuildEyeTextures() override { m_RebuildEyeTextures = true; }
    void AfterLateUpdate() override;
    void EarlyFrame() override;
    void FixedStep() override;
    void SetupCamera(const VRRect& cameraViewport) override;
    void AfterRender() override;
    void EndOfFrame() override;
    void RecreateWindow() override;
    void SendRecreateEvent(intptr_t argument) override { SendEvent(kVREventRecreateWindow, argument); }
    void SetupCameraForEye(int eye, int mode, VRRect& viewport) override;
    void EndEye() override;
    void MirrorToScreen() override;
    bool GetStartFlag() const override { return m_StartFlag; }
    void GetEyePose(int eye, const Vector3f& cameraPosition, const Quaternionf& cameraRotation, Vector3f& position,
                    Quaternionf& rotation) const override;
    bool GetEyeProjection(int eye, float* matrix16) override;
    bool GetEyeCullingParameters(int eye, float* matrix16) override;
    bool GetActiveStateFlag0() const override { return m_Active && m_State.activeFlags[0]; }
    void AdjustDoubleWideViewport(int eye, VRRect& viewport) const override;
    bool GetActiveStateFlag1() const override { return m_Active && m_State.activeFlags[1]; }
    bool GetActiveStateFlag2() const override { return m_Active && m_State.activeFlags[2]; }
    float GetStateValue() const override { return m_State.stateValue; }
    float GetEyeTextureAspect() const override;
    bool GetActiveStateFlag3() const override { return m_Active && m_State.activeFlags[3]; }
    float GetInterpupillaryDistance() const override;
    int GetEyeTextureWidth() const override;
    int GetEyeTextureHeight() const override;
    void* GetStatePointer0() const override { return m_State.statePointers[0]; }
    void* GetStatePointer1() const override { return m_State.statePointers[1]; }
    // The blits the mirror would draw now (what MirrorToScreen hands to the
    // graphics side).
    std::vector<VRMirrorBlit> ComputeMirrorBlits() const;
    void Present() override;
    bool ShouldShowSplash() const override;
    void StartSplash() override;
    bool HasPauseTest() const override { return m_Active && m_State.isDisplayUnused != nullptr; }
    bool CanPlayerRun(int argument) const override;
    bool ShowSplashOverlay(void* texture, const Vector3f& position, const Vector3f& size) override;
    void HideSplashOverlay() override;
    std::string GetDeviceName() const override;
    std::string GetDeviceModel() const override;

    // Module side.
    bool Initialize(bool allowPause);
    bool StartRendering();
    void SetRenderScale(float scale);
    void SetViewportScale(float scale);
    float GetRenderScale() const { return m_RenderScale; }
    float GetViewportScale() const { return m_ViewportScale; }
    void ApplyAudioOutput();
    void CheckAudioOutput();
    void UpdatePause();
    void UpdatePresence();
    // Early frame: the controllers' buttons and axes into the input manager.
    void UpdateControllers();
    // Advances the splash; deletes it once it has finished.
    void UpdateSplash();
    void ClearStartFlag() { m_StartFlag = false; }

    VRDeviceState& GetState() { return m_State; }
    const VRDeviceDescriptor& GetDescriptor() const { return m_Descriptor; }
    bool IsInitialized() const { return m_Initialized; }
    bool WasInitializedWithFlag() const { return m_AllowPause; }
    bool IsDisplayPresent() const { return m_DisplayPresent; }
    bool IsPausedByDevice() const { return m_PausedByDevice; }
    bool AreCamerasRendering() const { return !m_CamerasNotRendering; }
    int GetEyeIndex() const { return m_EyeIndex; }
    int GetEyeCounter() const { return m_EyeCounter; }
    bool HasCameraRig() const { return m_HasRig; }
    const VRTrackedNode* FindRigNode(const char* name) const;
    const std::vector<VREyeTexture>& GetEyeTextures() const { return m_EyeTextures; }
    // The graphics side binds the render texture it made for an eye texture.
    void SetEyeRenderTexture(size_t index, const void* renderTexture);
    int GetEyeTextureLayout() const { return m_EyeTextureLayout; }
    VRSplashScreen* GetSplash() const { return m_Splash; }

private:
    intptr_t SendEvent(int code, intptr_t argument);
    void UpdateCameraRig();
    bool CreateEyeTextures(float scale);
    void ReleaseEyeTextures();
    void DeleteSplash();

    VRDeviceDescriptor m_Descriptor;
    VRDeviceState m_State;
    std::vector<VRTrackedNode> m_RigNodes;
    bool m_HasRig = false;
    std::vector<VREyeTexture> m_EyeTextures;
    int m_EyeTextureLayout = 0;
    VRSplashScreen* m_Splash = nullptr;
    bool m_Active = false;
    bool m_StartFlag = true;
    bool m_DisplayPresent = false;
    bool m_RebuildEyeTextures = false;
    bool m_CamerasNotRendering = true;
    bool m_PausedByDevice = false;
    bool m_Initialized = false;
    bool m_AllowPause = false;
    bool m_LastRefreshWasZero = false;
    bool m_HooksInstalled = false;
    float m_RenderScale = 1.0f;
    float m_ViewportScale = 1.0f;
    int m_EyeIndex = -1;
    int m_EyeCounter = 0;
    uint8_t m_AudioOutputID[16] = {};
    uint8_t m_AudioInputID[16] = {};
    int m_SavedOrientation = 0;
    // Controllers seen in earlier frames, by name.
    std::vector<std::string> m_KnownControllers;
};
