/*
 * Drives a VR display through a plug-in's callbacks, turning player-loop stages into plug-in
 * events and graphics-device events. Initialize installs the loop hooks and must succeed before
 * StartRendering can make the device active; the per-frame slots do nothing while it is inactive.
 * In an active frame AfterLateUpdate refreshes textures and tracking, each eye runs from
 * SetupCameraForEye to EndEye, and AfterRender closes the camera phase. Pause and presence checks
 * can release the eye textures or stop rendering. Shutdown takes the hooks out before anything
 * else.
 */
#include "Runtime/VR/VRDevice.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/VR/VRModule.h"
#include "Runtime/VR/VRSplashScreen.h"

// Index: construction and shutdown; per-frame slots; eyes and viewports;
// start, scales and eye textures; audio, pause and presence; splash.

namespace
{
const float kScaleEpsilon = 1e-6f;
const float kDefaultIPD = 0.064f;
// ScreenOrientation: landscape left.
const int kVROrientation = 3;

// Without a graphics device the event is dropped, so callers such as Shutdown need no check of
// their own. The result is 0 either way.
intptr_t GfxVREvent(int code, intptr_t argument = 0)
{
    if (!IsGfxDevicePresent())
        return 0;
    GetGfxDevice().IssueVRDeviceEvent(code, argument);
    return 0;
}

VRDevice* Current() { return GetVRDevice(); }

// The hook slots hold plain function pointers with no user data, so each hook looks up the current
// device on every call and does nothing when there is none.
void AfterLateUpdateHook() { if (Current()) Current()->AfterLateUpdate(); }
void AfterRenderHook() { if (Current()) Current()->AfterRender(); }
void EarlyFrameHook() { if (Current()) Current()->EarlyFrame(); }
void FixedStepHook()
{
    if (Current() && GetPlayModeFlag())
        Current()->FixedStep();
}
void EndOfFrameHook() { if (Current()) Current()->EndOfFrame(); }

const int kEarlyFrameSlot = 25;
const int kFixedStepSlot = 38;

void SplashPoseTrampoline(const Quaternionf& rotation, const Vector3f& offset, const Vector3f& velocity,
                          void* userData)
{
    VRDeviceState* state = static_cast<VRDeviceState*>(userData);
    state->splashPose(state, rotation, offset, velocity);
}
} // namespace

VRDevice::VRDevice(const VRDeviceDescriptor& descriptor)
{
    // Both structs are handled as raw bytes, so they must stay plain data; a std::string member
    // would break here. Zeroing leaves the state's callbacks null, which the methods below treat
    // as not supplied.
    std::memcpy(&m_Descriptor, &descriptor, sizeof(m_Descriptor));
    std::memset(&m_State, 0, sizeof(m_State));
    const VRServices& s = GetVRServices();
    const int requested = s.getRequestedOrientation != nullptr ? s.getRequestedOrientation() : 0;
    const int startup = s.getStartupOrientation != nullptr ? s.getStartupOrientation() : 0;
    // A non-zero startup orientation wins over the requested one. Shutdown puts this value back
    // after Initialize has forced kVROrientation.
    m_SavedOrientation = startup != 0 ? startup : requested;
}

VRDevice::~VRDevice()
{
    DeleteSplash();
}

intptr_t VRDevice::SendEvent(int code, intptr_t argument)
{
    return m_State.event != nullptr ? m_State.event(&m_State, code, argument) : 0;
}

void VRDevice::Shutdown()
{
    // Hooks go first, so no later loop stage can enter a device whose textures and rig are being
    // dropped.
    if (m_HooksInstalled)
    {
        VRAfterLateUpdateHook = nullptr;
        VRAfterRenderHook = nullptr;
        PlayerLoopHooks[kEarlyFrameSlot] = nullptr;
        PlayerLoopHooks[kFixedStepSlot] = nullptr;
        PlayerLoopHooks[kPlayerLoopVREndOfFrameSlot] = nullptr;
        m_HooksInstalled = false;
    }
    DeleteSplash();
    StopRendering();
    if (m_State.present != nullptr)
        GfxVREvent(kGfxVREventShutdown);
    m_RigNodes.clear();
    m_HasRig = false;
    ReleaseEyeTextures();
    SendEvent(kVREventShutdown, 0);
    const VRServices& s = GetVRServices();
    // Only a successful Initialize changed these, so only then are they put back. Clearing the
    // flag below makes a second Shutdown skip this part.
    if (m_Initialized)
    {
        if (s.setRequestedOrientation != nullptr)
            s.setRequestedOrientation(m_SavedOrientation);
        if (s.resetAudioOutput != nullptr)
            s.resetAudioOutput();
    }
    m_Initialized = false;
}

int VRDevice::Refresh(int argument)
{
    if (m_Descriptor.refresh == nullptr)
        return 0;
    const int result = m_Descriptor.refresh(&m_State, argument);
    m_LastRefreshWasZero = result == 0;
    return result;
}

// Does nothing when already inactive, so Shutdown, UpdatePresence and a failed StartRendering can
// call it without a check. The eye textures stay in the list until Shutdown releases them or
// CreateEyeTextures replaces them.
void VRDevice::StopRendering()
{
    if (!m_Active)
        return;
    SendEvent(kVREventStop, 0);
    GfxVREvent(kGfxVREventStopRendering);
    m_Active = false;
}

// --- per-frame slots

void VRDevice::AfterLateUpdate()
{
    if (!m_Active)
        return;
    GfxVREvent(kGfxVREventAfterLateUpdate);
    SendEvent(kVREventAfterLateUpdateBegin, 0);
    // SetRenderScale only sets this flag. Rebuilding here keeps a scale change from swapping
    // textures while cameras are drawing.
    if (m_RebuildEyeTextures)
    {
        m_RebuildEyeTextures = false;
        CreateEyeTextures(m_RenderScale);
    }
    UpdateCameraRig();
    SendEvent(kVREventAfterLateUpdateEnd, 0);
}

void VRDevice::EarlyFrame()
{
    if (!m_Active)
        return;
    SendEvent(kVREventEarlyFrame, 0);
    UpdateControllers();
    CheckAudioOutput();
}

// Polls the plug-in's controllers and feeds them to the input manager as named joysticks. A name
// stays in m_KnownControllers once seen, so a controller missing from a later poll is reported as
// disconnected. Without an input manager, names and connection states are still updated and only
// buttons and axes are skipped.
void VRDevice::UpdateControllers()
{
    if (m_State.readControllers == nullptr)
        return;
    InputManager* input = GetInputManagerIfExists();
    std::vector<bool> connected(m_KnownControllers.size(), false);
    VRControllerRecord records[kVRMaxControllers];
    std::memset(records, 0, sizeof(records));
    int count = m_State.readControllers(&m_State, records, kVRMaxControllers);
    // Keeps the loop inside records when the plug-in reports a negative count or more than it was
    // given room for.
    count = count < 0 ? 0 : (count > kVRMaxControllers ? kVRMaxControllers : count);
    bool anyHas[20] = {};
    bool anyPressed[20] = {};
    JoystickNameRegistry& joysticks = GetJoystickNameRegistry();
    for (int r = 0; r < count; r++)
    {
        VRControllerRecord& record = records[r];
        record.name[sizeof(record.name) - 1] = '\0';
        if (record.name[0] == '\0')
            continue;
        // Joystick 0 stands for any joystick.
        const int joystick = joysticks.FindOrAdd(record.name) + 1;
        size_t known = 0;
        while (known < m_KnownControllers.size() && m_KnownControllers[known] != record.name)
            known++;
        if (known == m_KnownControllers.size())
        {
            m_KnownControllers.push_back(record.name);
            connected.push_back(false);
        }
        connected[known] = true;
        if (input == nullptr || joystick <= 0 || joystick >= InputManager::kJoystickRows)
            continue;
        for (int b = 0; b < 20; b++)
        {
            // A button at -1 is treated as not reported; any other non-zero value counts as
            // pressed. Axes use 255 and up in the same way.
            if (record.buttons[b] == -1.0f)
                continue;
            const bool pressed = record.buttons[b] != 0.0f;
            // Joysticks past the named key codes have no buttons to set.
            const int code = JoystickButtonKeyCode(joystick, b);
            if (code > 0)
                input->SetKeyState(code, pressed);
            anyHas[b] = true;
            anyPressed[b] = anyPressed[b] || pressed;
        }
        for (int a = 0; a < 28; a++)
            if (record.axes[a] < 255.0f)
                input->SetJoystickAxis(joystick, a, record.axes[a]);
    }
    // Joystick 0 gets the OR of this poll's controllers: button 3 up on one and down on another
    // counts as pressed. A button that no controller reported keeps its previous state.
    if (input != nullptr)
        for (int b = 0; b < 20; b++)
            if (anyHas[b] && JoystickButtonKeyCode(0, b) > 0)
                input->SetKeyState(JoystickButtonKeyCode(0, b), anyPressed[b]);
    for (size_t i = 0; i < m_KnownControllers.size(); i++)
        joysticks.SetConnected(m_KnownControllers[i].c_str(), connected[i]);
}

void VRDevice::FixedStep()
{
    if (m_Active)
        SendEvent(kVREventFixedStep, 0);
}

void VRDevice::AfterRender()
{
    if (!m_Active)
        return;
    GfxVREvent(kGfxVREventBeforeRender);
    SendEvent(kVREventAfterRender, 0);
    // Ends the camera phase: SetViewportScale accepts changes again, and the next
    // SetupCameraForEye counts as the first eye of a frame.
    m_CamerasNotRendering = true;
}

void VRDevice::EndOfFrame()
{
    if (!m_Active)
        return;
    GfxVREvent(kGfxVREventEndOfFrame);
    SendEvent(kVREventEndOfFrame, 0);
    m_EyeCounter++;
}

void VRDevice::RecreateWindow()
{
    if (IsGfxDevicePresent() && !GetGfxDevice().IsValidState())
        LogMessageF("Could not recreate Oculus VR window because GfxDevice is in an invalid state (device lost)");
    GfxVREvent(kGfxVREventRecreateWindow);
}

// --- eyes and viewports

void VRDevice::SetupCameraForEye(int eye, int mode, VRRect& viewport)
{
    // Runs once per camera phase, on whichever eye comes first. The plug-in gets the viewport
    // scale in thousandths, 0.75 as 750, and its answer becomes the argument of the first-eye
    // event. Clearing the flag locks SetViewportScale until AfterRender.
    if (m_CamerasNotRendering)
    {
        const intptr_t r = SendEvent(kVREventFirstEyeScale, intptr_t(m_ViewportScale * 1000.0f));
        SendEvent(kVREventFirstEye, r);
        GfxVREvent(kGfxVREventFirstEye);
        m_CamerasNotRendering = false;
    }
    m_EyeIndex = eye;

    const bool shared = m_Descriptor.usesEyeViewport == 0 && m_State.eyeTextureCount == 0;
    const bool haveSet = !m_EyeTextures.empty();
    const float v = m_ViewportScale;
    // Comes down to: the eyes share one target, or a double-wide set exists. The layout alone is
    // not enough, because it keeps its last value after ReleaseEyeTextures empties the list.
    if ((!haveSet && shared) || (haveSet && (shared || m_EyeTextureLayout == kVREyeTexturesDoubleWide)))
    {
        // Mode 1 gives each eye the full width; other modes give it half, shifted by eye. At scale
        // 0.8 a full viewport for eye 1 becomes x 0.5, width 0.4, height 0.8, but in mode 1 x 0,
        // width 0.8, height 0.8.
        const float s = mode == 1 ? v : v / 2;
        const float o = mode == 1 ? 0.0f : float(eye) / 2;
        viewport = {viewport.x * s + o, viewport.y * v, viewport.width * s, viewport.height * v};
    }
    else
    {
        VRRect own;
        if (m_State.eyeViewport != nullptr && m_State.eyeViewport(&m_State, eye, &own))
            viewport = own;
        else
            viewport = {viewport.x * v, viewport.y * v, viewport.width * v, viewport.height * v};
    }
}

// --- eye textures, cameras and the mirror (the camera side calls these)

namespace
{
// Separate textures, or no layout chosen yet (0), mean a left and right pair per set; other
// layouts have one texture per set. This must match how CreateEyeTextures fills the list.
int EyeTexturesPerSet(int layout)
{
    return layout == kVREyeTexturesSeparate || layout == 0 ? 2 : 1;
}

// The source cut down, centred, to the destination's aspect, so the
// destination is filled.
VRRect CropToAspect(VRRect source, float sourcePixelAspect, const VRRect& destination, float screenAspect)
{
    // The pixel aspect belongs to the whole texture, so multiplying by the source width gives the
    // true shape of a part. With a full source of pixel aspect 1 and a destination half as wide as
    // a 1.6 screen, the destination aspect is 0.8 and the source is cut to x 0.1, width 0.8. A
    // zero height gives aspect 0, and the source is returned uncut.
    const float sourceAspect = source.height > 0 ? source.width * sourcePixelAspect / source.height : 0;
    const float destinationAspect = destination.height > 0 ? destination.width * screenAspect / destination.height : 0;
    if (sourceAspect <= 0 || destinationAspect <= 0)
        return source;
    if (sourceAspect > destinationAspect)
    {
        const float w = source.width * destinationAspect / sourceAspect;
        source.x += (source.width - w) * 0.5f;
        source.width = w;
    }
    else if (sourceAspect < destinationAspect)
    {
        const float h = source.height * sourceAspect / destinationAspect;
        source.y += (source.height - h) * 0.5f;
        source.height = h;
    }
    return source;
}
} // namespace

void VRDevice::SetEyeTextureForRenderTexture(const void* renderTexture)
{
    const int perSet = EyeTexturesPerSet(m_EyeTextureLayout);
    // A null or unknown texture is ignored. The list index splits into set and eye: in the
    // separate layout index 3 is set 1, eye 1; with one texture per set it is set 3, eye 0.
    for (size_t i = 0; i < m_EyeTextures.size(); i++)
        if (renderTexture != nullptr && m_EyeTextures[i].renderTexture == renderTexture)
        {
            if (m_State.setEyeTexture != nullptr)
                m_State.setEyeTexture(&m_State, int(i) / perSet, int(i) % perSet, renderTexture,
                                      m_EyeTextures[i].width, m_EyeTextures[i].height);
            return;
        }
}

void VRDevice::EyeTextureUpdated(const void* renderTexture)
{
    const int perSet = EyeTexturesPerSet(m_EyeTextureLayout);
    for (size_t i = 0; i < m_EyeTextures.size(); i++)
        if (renderTexture != nullptr && m_EyeTextures[i].renderTexture == renderTexture)
        {
            if (m_State.eyeTextureUpdated != nullptr)
                m_State.eyeTextureUpdated(&m_State, int(i) / perSet, int(i) % perSet, renderTexture);
            return;
        }
}

void VRDevice::SetEyeRenderTexture(size_t index, const void* renderTexture)
{
    if (index < m_EyeTextures.size())
        m_EyeTextures[index].renderTexture = renderTexture;
}

// Calls the plug-in only between SetupCameraForEye and EndEye, and only for a camera whose
// viewport starts at the origin and measures m_ViewportScale both ways, such as 0.8 by 0.8 at
// scale 0.8.
void VRDevice::SetupCamera(const VRRect& cameraViewport)
{
    if (m_EyeIndex < 0 || m_State.setupCameraForEye == nullptr)
        return;
    const float e = 1e-6f;
    const bool whole = std::fabs(cameraViewport.x) <= e && std::fabs(cameraViewport.y) <= e &&
                       std::fabs(cameraViewport.width - m_ViewportScale) <= e &&
                       std::fabs(cameraViewport.height - m_ViewportScale) <= e;
    if (whole)
        m_State.setupCameraForEye(&m_State, m_EyeIndex);
}

// Works out what to mirror without drawing it. Mode 0 gives nothing, 2 the right eye, 3 both eyes
// side by side, and other values the left eye. Each blit points into m_EyeTextures, so the result
// must be used before that list is rebuilt or released.
std::vector<VRMirrorBlit> VRDevice::ComputeMirrorBlits() const
{
    std::vector<VRMirrorBlit> blits;
    const int mode = m_State.mirrorMode;
    if (!m_Active || mode == 0 || m_EyeTextures.empty())
        return blits;
    VRRect screen{0, 0, 1, 1};
    if (m_State.mirrorRect != nullptr)
        m_State.mirrorRect(const_cast<VRDeviceState*>(&m_State), &screen);
    const VRServices& s = GetVRServices();
    // A mirror target takes the left eye instead of the screen.
    const bool target = s.hasMirrorTarget != nullptr && s.hasMirrorTarget();
    const int eyes = target ? 1 : mode;
    int sw = 1, sh = 1;
    if (s.getScreenSize != nullptr)
        s.getScreenSize(&sw, &sh);
    const float screenAspect = sh > 0 ? float(sw) / float(sh) : 1.0f;
    const bool doubleWide = m_EyeTextureLayout == kVREyeTexturesDoubleWide;
    auto add = [&](int eye, VRRect destination) {
        const VREyeTexture& texture = doubleWide ? m_EyeTextures[0] : m_EyeTextures[size_t(eye) % m_EyeTextures.size()];
        VRRect source{0, 0, 1, 1};
        float pixelAspect = texture.height > 0 ? float(texture.width) / float(texture.height) : 1.0f;
        if (doubleWide)
        {
            source = {eye == 1 ? 0.5f : 0.0f, 0, 0.5f, 1};
        }
        source = CropToAspect(source, pixelAspect, destination, screenAspect);
        source = {source.x * m_RenderScale, source.y * m_RenderScale, source.width * m_RenderScale,
                  source.height * m_RenderScale};
        blits.push_back({&texture, source, destination, m_State.eyesUpsideDown});
    };
    if (eyes == 3)
    {
        add(0, {screen.x, screen.y, screen.width * 0.5f, screen.height});
        add(1, {screen.x + screen.width * 0.5f, screen.y, screen.width * 0.5f, screen.height});
    }
    else
        add(eyes == 2 ? 1 : 0, screen);
    return blits;
}

void VRDevice::MirrorToScreen()
{
    const VRServices& s = GetVRServices();
    if (s.drawMirrorBlit == nullptr)
        return;
    for (const VRMirrorBlit& blit : ComputeMirrorBlits())
        s.drawMirrorBlit(blit);
}

// Prefers the tracked eye node. Without one, the eye sits half the interpupillary distance along
// the camera's own x axis: with the default 0.064, eye 0 is at -0.032 and eye 1 at +0.032, both
// with the camera's rotation.
void VRDevice::GetEyePose(int eye, const Vector3f& cameraPosition, const Quaternionf& cameraRotation,
                          Vector3f& position, Quaternionf& rotation) const
{
    const VRTrackedNode* node = m_HasRig ? FindRigNode(eye == 0 ? "HMD1_LeftEye" : "HMD1_RightEye") : nullptr;
    if (node != nullptr)
    {
        position = node->position;
        rotation = node->rotation;
        return;
    }
    const float half = GetInterpupillaryDistance() * 0.5f * (eye == 0 ? -1.0f : 1.0f);
    position = cameraPosition + RotateVectorByQuat(cameraRotation, Vector3f(half, 0.0f, 0.0f));
    rotation = cameraRotation;
}

bool VRDevice::GetEyeProjection(int eye, float* matrix16)
{
    return m_State.eyeProjection != nullptr && m_State.eyeProjection(&m_State, eye, matrix16);
}

bool VRDevice::GetEyeCullingParameters(int eye, float* matrix16)
{
    return m_State.eyeCulling != nullptr && m_State.eyeCulling(&m_State, eye, matrix16);
}

void VRDevice::AdjustDoubleWideViewport(int eye, VRRect& viewport) const
{
    if (m_EyeTextureLayout != kVREyeTexturesDoubleWide)
        return;
    viewport.x = (float(eye) + viewport.x) * 0.5f;
    viewport.width = viewport.width * 0.5f * m_ViewportScale;
    viewport.height = viewport.height * m_ViewportScale;
}

float VRDevice::GetEyeTextureAspect() const
{
    const int h = GetEyeTextureHeight();
    return h > 0 ? float(GetEyeTextureWidth()) / float(h) : 1.0f;
}

void VRDevice::EndEye()
{
    // -1 means no eye is being drawn, which makes SetupCamera do nothing until the next
    // SetupCameraForEye.
    m_EyeIndex = -1;
    GfxVREvent(kGfxVREventEndEye);
}

float VRDevice::GetInterpupillaryDistance() const
{
    return m_HasRig ? m_State.interpupillaryDistance : kDefaultIPD;
}

int VRDevice::GetEyeTextureWidth() const
{
    int w = m_State.eyeWidth;
    if (w == 0 && GetVRServices().getScreenSize != nullptr)
    {
        int h;
        GetVRServices().getScreenSize(&w, &h);
    }
    return int(float(w) * m_RenderScale + 0.5f);
}

int VRDevice::GetEyeTextureHeight() const
{
    int h = m_State.eyeHeight;
    if (h == 0 && GetVRServices().getScreenSize != nullptr)
    {
        int w;
        GetVRServices().getScreenSize(&w, &h);
    }
    return int(float(h) * m_RenderScale + 0.5f);
}

void VRDevice::Present()
{
    if (IsGfxDevicePresent())
        GetGfxDevice().PresentFrame();
    if (m_State.present != nullptr)
        m_State.present(&m_State);
}

// Holds the player back only while a pause made by UpdatePause is in force, no splash is up and
// the display is still unused. The display is asked afresh, so the player may run as soon as it is
// in use. The callback must stay last, behind HasPauseTest.
bool VRDevice::CanPlayerRun(int argument) const
{
    if (m_Active && HasPauseTest() && argument == 0 && m_PausedByDevice && m_Splash == nullptr &&
        const_cast<VRDeviceState&>(m_State).isDisplayUnused(const_cast<VRDeviceState*>(&m_State)))
        return false;
    return true;
}

bool VRDevice::ShowSplashOverlay(void* texture, const Vector3f& position, const Vector3f& size)
{
    return m_State.showOverlay != nullptr && m_State.showOverlay(&m_State, texture, position, size);
}

void VRDevice::HideSplashOverlay()
{
    if (m_State.hideOverlay != nullptr)
        m_State.hideOverlay(&m_State);
}

std::string VRDevice::GetDeviceName() const
{
    return std::string(m_Descriptor.deviceName, strnlen(m_Descriptor.deviceName, sizeof(m_Descriptor.deviceName)));
}

std::string VRDevice::GetDeviceModel() const
{
    return std::string(m_State.model, strnlen(m_State.model, sizeof(m_State.model)));
}

// --- start, scales and eye textures

bool VRDevice::Initialize(bool allowPause)
{
    if (m_Descriptor.initialize != nullptr && !m_Descriptor.initialize(&m_State, allowPause))
        return false;
    m_AllowPause = allowPause;
    m_Initialized = true;
    if (m_State.wantsCameraRig)
    {
        m_HasRig = true;
        UpdateCameraRig();
    }
    VRAfterLateUpdateHook = &AfterLateUpdateHook;
    VRAfterRenderHook = &AfterRenderHook;
    PlayerLoopHooks[kEarlyFrameSlot] = &EarlyFrameHook;
    PlayerLoopHooks[kFixedStepSlot] = &FixedStepHook;
    PlayerLoopHooks[kPlayerLoopVREndOfFrameSlot] = &EndOfFrameHook;
    m_HooksInstalled = true;
    ApplyAudioOutput();
    if (GetVRServices().setRequestedOrientation != nullptr)
        GetVRServices().setRequestedOrientation(kVROrientation);
    return true;
}

// Resets both scales to 1, then activates the device if it was initialised with allowPause and a
// display is present. Returns whether it is active now; on a device already active no second start
// event is sent.
bool VRDevice::StartRendering()
{
    UpdateCameraRig();
    if (m_Descriptor.isDisplayPresent != nullptr)
        m_DisplayPresent = m_Descriptor.isDisplayPresent(&m_State);
    SetRenderScale(1.0f);
    SetViewportScale(1.0f);
    m_EyeCounter = 0;
    if (!(m_Initialized && m_AllowPause && m_DisplayPresent))
        return m_Active;
    if (m_Active)
        return true;

    if (m_Descriptor.refresh != nullptr && m_LastRefreshWasZero)
        LogWarningF("If your machine has multiple graphics adapters, Zazav may have created a WindowContext on the "
                    "wrong adapter. If you experience a black screen when playing, please restart the Editor.");
    GfxVREvent(kGfxVREventStart);
    const VRServices& s = GetVRServices();
    if (GetVRSettings().stereoRenderingPath == 2 && s.graphicsSupportsTextureArrays != nullptr &&
        s.graphicsSupportsTextureArrays())
        m_State.usesTextureArrays = true;
    if (m_State.startRendering != nullptr)
        m_State.startRendering(&m_State);
    SendEvent(kVREventAfterStart, 0);
    // Must be set before the textures are made: StopRendering ignores an inactive device, so a
    // failed CreateEyeTextures could not otherwise undo the start.
    m_Active = true;
    if (!CreateEyeTextures(m_RenderScale))
        StopRendering();
    return m_Active;
}

namespace
{
// Bytes of one eye-texture set at a scale; not positive when it cannot be had.
int64_t EyeTextureEstimate(int eyeWidth, int eyeHeight, float scale, int sets)
{
    // Uses double so that a huge scale cannot overflow before the limit is tested. One set of 1000
    // by 1000 needs 800,000,000 bytes at scale 10, while scale 20 passes INT32_MAX and gives 0.
    // The negated comparisons also catch a NaN scale.
    const double w = std::floor(double(eyeWidth) * scale + 0.5), h = std::floor(double(eyeHeight) * scale + 0.5);
    if (!(w > 0) || !(h > 0))
        return 0;
    const double bytes = w * h * 4.0 * 2.0 * double(sets);
    if (bytes > double(INT32_MAX))
        return 0;
    return int64_t(bytes);
}
} // namespace

void VRDevice::SetRenderScale(float scale)
{
    if (std::fabs(scale - m_RenderScale) <= kScaleEpsilon)
        return;
    if (!m_EyeTextures.empty())
    {
        const int sets = m_State.eyeTextureSets > 0 ? m_State.eyeTextureSets : 1;
        int baseW = m_State.eyeWidth, baseH = m_State.eyeHeight;
        if (baseW == 0 && GetVRServices().getScreenSize != nullptr)
        {
            GetVRServices().getScreenSize(&baseW, &baseH);
            baseW /= 2;
        }
        // The requested scale, not the clamped one the textures would use:
        // an absurd request is refused rather than silently capped.
        if (EyeTextureEstimate(baseW, baseH, scale, sets) <= 0)
        {
            LogWarningF("The Requested Render Scale: %f, is too large. Not enough memory to allocate Eye Textures. "
                        "VRSettings.renderScale reverted to %f.",
                        double(scale), double(m_RenderScale));
            return;
        }
    }
    m_RenderScale = scale;
    if (m_Active)
    {
        SendEvent(kVREventRenderScale, intptr_t(scale * 1000.0f));
        m_RebuildEyeTextures = true;
    }
}

void VRDevice::SetViewportScale(float scale)
{
    // The plug-in has already been told this frame's scale, so a change before AfterRender could
    // give the two eyes different viewports.
    if (!m_CamerasNotRendering)
    {
        LogErrorF("Cannot change renderViewportScale while cameras are rendering!");
        return;
    }
    scale = scale < 0 ? 0 : (scale > 1 ? 1 : scale);
    if (std::fabs(scale - m_ViewportScale) > kScaleEpsilon)
        m_ViewportScale = scale;
}

// Rebuilds the list of texture descriptions; the render textures are attached through
// SetEyeRenderTexture. A device that asks for no eye textures succeeds with an empty list, while a
// size that rounds to zero fails.
bool VRDevice::CreateEyeTextures(float scale)
{
    ReleaseEyeTextures();
    if (m_State.eyeTextureCount <= 0)
        return true;
    int eyeW = m_State.eyeWidth, eyeH = m_State.eyeHeight;
    if (eyeW == 0)
    {
        int sw = 0, sh = 0;
        if (GetVRServices().getScreenSize != nullptr)
            GetVRServices().getScreenSize(&sw, &sh);
        eyeW = sw / 2;
        eyeH = sh;
    }
    scale = scale < 0.01f ? 0.01f : (scale > 10.0f ? 10.0f : scale);
    const int w = int(float(eyeW) * scale + 0.5f), h = int(float(eyeH) * scale + 0.5f);
    if (w <= 0 || h <= 0)
        return false;

    const VRServices& s = GetVRServices();
    const int path = GetVRSettings().stereoRenderingPath;
    int requested = kVREyeTexturesSeparate;
    if (path == 1 && s.graphicsSupportsDoubleWide != nullptr && s.graphicsSupportsDoubleWide())
        requested = kVREyeTexturesDoubleWide;
    else if (path == 2 && s.graphicsSupportsTextureArrays != nullptr && s.graphicsSupportsTextureArrays())
        requested = kVREyeTexturesArray;
    const int allowed = m_State.eyeTextureLayouts != 0 ? m_State.eyeTextureLayouts : kVREyeTexturesSeparate;
    // The plug-in's layouts are a bit mask, with 0 read as separate only. The requested layout is
    // used only if the mask holds it; otherwise each eye gets its own texture.
    m_EyeTextureLayout = (allowed & requested) != 0 ? requested : kVREyeTexturesSeparate;

    const int sets = m_State.eyeTextureSets > 0 ? m_State.eyeTextureSets : 1;
    char name[64];
    for (int set = 0; set < sets; set++)
    {
        if (m_EyeTextureLayout == kVREyeTexturesDoubleWide)
        {
            // Rounds each eye up to a multiple of 128: width 1000 becomes 1024, and the texture
            // 2048. Doubling after the rounding keeps the seam in the middle, where the viewport
            // and mirror code split it.
            const int perEye = m_State.doubleWideUnaligned ? w : (w + 127) / 128 * 128;
            snprintf(name, sizeof(name), "RTEyeTextureDoubleWide%d", set);
            m_EyeTextures.push_back({name, perEye * 2, h});
        }
        else if (m_EyeTextureLayout == kVREyeTexturesArray)
        {
            snprintf(name, sizeof(name), "RTEyeTextureArray%d", set);
            m_EyeTextures.push_back({name, w, h});
        }
        else
        {
            for (const char* eye : {"Left", "Right"})
            {
                snprintf(name, sizeof(name), "RTEyeTexture%s%d", eye, set);
                m_EyeTextures.push_back({name, w, h});
            }
        }
    }
    return true;
}

void VRDevice::ReleaseEyeTextures()
{
    m_EyeTextures.clear();
}

const VRTrackedNode* VRDevice::FindRigNode(const char* name) const
{
    for (const VRTrackedNode& n : m_RigNodes)
        if (std::strncmp(n.name, name, sizeof(n.name)) == 0)
            return &n;
    return nullptr;
}

// Reads the tracked nodes afresh and adds a centre eye halfway between the two eyes. The plug-in's
// own centre eye is dropped, so the list never holds two; if either eye is missing it holds none.
void VRDevice::UpdateCameraRig()
{
    if (!m_HasRig || m_State.getTrackedNode == nullptr)
        return;
    m_RigNodes.clear();
    VRTrackedNode node;
    for (int i = 0;; i++)
    {
        std::memset(&node, 0, sizeof(node));
        if (!m_State.getTrackedNode(&m_State, i, &node))
            break;
        node.name[sizeof(node.name) - 1] = 0;
        if (std::strcmp(node.name, "HMD1_CenterEye") != 0)
            m_RigNodes.push_back(node);
    }
    const VRTrackedNode* left = FindRigNode("HMD1_LeftEye");
    const VRTrackedNode* right = FindRigNode("HMD1_RightEye");
    if (left == nullptr || right == nullptr)
        return;
    VRTrackedNode center = {};
    std::strcpy(center.name, "HMD1_CenterEye");
    center.position = (left->position + right->position) * 0.5f;
    Quaternionf b = right->rotation;
    // q and -q are the same rotation, but averaging opposite signs would cancel towards zero, so
    // one is flipped first.
    if (Dot(left->rotation, b) < 0)
        b = -b;
    const Quaternionf mid = (left->rotation + b) * 0.5f;
    // A device that reports no rotation (all zeros) gets the identity, not NaNs.
    center.rotation = Magnitude(mid) < 1e-12f ? Quaternionf::identity() : Normalize(mid);
    // left and right point into this vector and may dangle once it grows, so they must not be read
    // after this line.
    m_RigNodes.push_back(center);
}

// --- audio, pause and presence

void VRDevice::ApplyAudioOutput()
{
    const VRServices& s = GetVRServices();
    if (s.audioOutputSelectable == nullptr || !s.audioOutputSelectable())
        return;
    const uint8_t* out = m_Descriptor.getAudioOutputID != nullptr ? m_Descriptor.getAudioOutputID(&m_State) : nullptr;
    if (out != nullptr)
    {
        // The ID is remembered only on success. After a failure the old one stays, and while it
        // differs CheckAudioOutput tries again on each active frame.
        if (s.selectAudioOutput != nullptr && s.selectAudioOutput(out))
            std::memcpy(m_AudioOutputID, out, 16);
        else
            LogWarningF("VR: Error setting active audio output driver.  Falling back to default.");
    }
    const uint8_t* in = m_Descriptor.getAudioInputID != nullptr ? m_Descriptor.getAudioInputID(&m_State) : nullptr;
    if (in != nullptr)
    {
        if (s.setAudioInput != nullptr)
            s.setAudioInput(in);
        std::memcpy(m_AudioInputID, in, 16);
    }
}

// Compares the 16-byte IDs the plug-in gives now with those last applied, to follow an audio
// device that changes while running. A difference in either one applies both again.
void VRDevice::CheckAudioOutput()
{
    const uint8_t* out = m_Descriptor.getAudioOutputID != nullptr ? m_Descriptor.getAudioOutputID(&m_State) : nullptr;
    const uint8_t* in = m_Descriptor.getAudioInputID != nullptr ? m_Descriptor.getAudioInputID(&m_State) : nullptr;
    if ((out != nullptr && std::memcmp(out, m_AudioOutputID, 16) != 0) ||
        (in != nullptr && std::memcmp(in, m_AudioInputID, 16) != 0))
        ApplyAudioOutput();
}

// Reacts to a display reported as unused. If the player does not run in the background, or the
// plug-in insists, the player is paused and the loop slowed. Otherwise it keeps running and only
// the eye textures are released, to be rebuilt once the display is in use. A splash on show counts
// as use.
void VRDevice::UpdatePause()
{
    bool unused = false;
    if (HasPauseTest() && m_Splash == nullptr)
        unused = m_State.isDisplayUnused(&m_State);

    if (!IsRunInBackground() || m_State.pauseEvenInBackground)
    {
        if (unused)
        {
            // The flag marks the pause as the device's own: it is requested once, and only a pause
            // made here is lifted below.
            if (!m_PausedByDevice)
            {
                m_PausedByDevice = true;
                SetPlayerPause(1, true);
            }
            if (m_State.idle != nullptr)
                m_State.idle(&m_State);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        else if (m_PausedByDevice)
        {
            SetPlayerPause(0, true);
            m_PausedByDevice = false;
        }
        return;
    }
    if (unused && !m_EyeTextures.empty())
        ReleaseEyeTextures();
    else if (!unused && m_EyeTextures.empty() && m_Active)
        CreateEyeTextures(m_RenderScale);
}

void VRDevice::UpdatePresence()
{
    if (m_State.wantsRenderingRestart != nullptr && m_State.wantsRenderingRestart(&m_State))
    {
        StopRendering();
        StartRendering();
    }
    const bool wasPresent = m_DisplayPresent;
    if (m_Descriptor.isDisplayPresent != nullptr)
        m_DisplayPresent = m_Descriptor.isDisplayPresent(&m_State);
    // Losing the display drops the tracked nodes, so GetEyePose falls back to the camera; getting
    // it back wakes the plug-in.
    if (wasPresent && !m_DisplayPresent)
        m_RigNodes.clear();
    else if (!wasPresent && m_DisplayPresent && m_State.wake != nullptr)
        m_State.wake(&m_State);

    // Only a device that is not rendering yet asks: the re-created device
    // starts with its own start flag set, and would ask again every frame.
    if (m_DisplayPresent && m_StartFlag && !m_Active)
    {
        m_StartFlag = false;
        RequestVRDevices({GetDeviceName()}, true);
    }
    else if (!m_DisplayPresent && m_Active)
        StopRendering();
}

// --- splash

bool VRDevice::ShouldShowSplash() const
{
    const VRSettings& settings = GetVRSettings();
    return settings.showZazavSplashScreen || settings.vrSplashTexture != nullptr;
}

// A plug-in's splash factory replaces the built-in splash, even when it returns null. The built-in
// one needs a scene from the services; without it m_Splash stays null, which the pause tests read
// as no splash.
void VRDevice::StartSplash()
{
    if (m_Splash != nullptr)
        return;
    if (m_State.createSplash != nullptr)
    {
        m_Splash = m_State.createSplash(&m_State);
        return;
    }
    VRSplashScene* scene = GetVRServices().splashScene;
    if (scene == nullptr)
        return;
    const float grey = 77.0f / 255.0f;
    m_Splash = NewWithLabel<VRSplashScreen>(kMemVR, *scene, *this, true, true, Vector3f{0, 0, 0}, 4.5, grey, grey,
                                            grey, 1.0f, 1.0f);
}

void VRDevice::UpdateSplash()
{
    if (m_Splash == nullptr)
        return;
    const bool alive = m_State.splashPose != nullptr ? m_Splash->Update(&SplashPoseTrampoline, &m_State)
                                                      : m_Splash->Update(nullptr, nullptr);
    if (!alive)
        DeleteSplash();
}

void VRDevice::DeleteSplash()
{
    // A plug-in's splash factory allocates under the same label.
    if (m_Splash != nullptr)
        DeleteObjectWithLabel(m_Splash, kMemVR);
    // Cleared so that a second call, such as the destructor's after Shutdown, deletes nothing.
    m_Splash = nullptr;
}
