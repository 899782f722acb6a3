/*
 * Supplies the defaults, repairs and load-time effects of the project-wide player options.
 * Construction runs Reset; CheckConsistency brings the colour space and the stack-trace list into
 * range, and AfterLoad passes the cursor and stack-trace modes on to the input and log modules.
 * Class registration adds callbacks that register old field names and set the cursor. The two
 * getters at the end look the object up in the manager table.
 */
#include "Runtime/Player/PlayerSettings.h"

#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

namespace
{
// The log types are indexes 0 to 5, one list entry each.
constexpr size_t kStackTraceTypeCount = 6;

void ResizeStackTraceTypes(std::vector<int32_t, LabelAllocator<int32_t, kMemManager>>& types)
{
    // Entries already present keep their values and only new ones become 1. A list {0, 2} turns
    // into {0, 2, 1, 1, 1, 1}, and a list of eight loses its last two.
    types.resize(kStackTraceTypeCount, 1);
}

void SetCursorFromSettings(const PlayerSettings& settings)
{
    SetDefaultCursor(settings.defaultCursor.GetInstanceID(), settings.cursorHotspot.x, settings.cursorHotspot.y);
}

void InitializePlayerSettingsClass()
{
    // The null pair ends the loop, so no count has to be kept in step when a rename is added.
    for (size_t i = 0; PlayerSettings::kFieldRenames[i][0] != nullptr; ++i)
        RegisterFieldRename("PlayerSettings", PlayerSettings::kFieldRenames[i][0], PlayerSettings::kFieldRenames[i][1]);
}

void PostInitializePlayerSettingsClass()
{
    // The settings object may not exist yet, in which case the default cursor is left alone.
    // Unlike AfterLoad, this path does not ask for a graphics device.
    if (PlayerSettings* settings = GetPlayerSettingsIfExists())
        SetCursorFromSettings(*settings);
}

void CleanupPlayerSettingsClass() {}
} // namespace

// Each pair is the old name, then the current one. New pairs go before the null pair, since the
// registering loop stops there. The second name must match the one given to the transfer call, not
// the C++ member where the two differ.
const char* const PlayerSettings::kFieldRenames[][2] = {
    {"defaultWebScreenWidth", "defaultScreenWidthWeb"},
    {"defaultWebScreenHeight", "defaultScreenHeightWeb"},
    {"iPhoneBundleIdentifier", "bundleIdentifier"},
    {"iPhoneBundleVersion", "bundleVersion"},
    {"enableHWStatistics", "submitAnalytics"},
    {"singlePassStereoRendering", "m_StereoRenderingPath"},
    {"Override IPod Music", "muteOtherAudioSources"},
    {nullptr, nullptr},
};

void SplashScreenSettings::Reset()
{
    // The byte colour 34, 44, 54 scaled to the 0 to 1 range, about 0.13, 0.17 and 0.21, fully
    // opaque.
    m_SplashScreenBackgroundColor = ColorRGBAf(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f);
    m_ShowZazavSplashScreen = true;
    m_ShowZazavSplashLogo = true;
    m_SplashScreenOverlayOpacity = 1.0f;
    m_SplashScreenAnimation = 1;
    m_SplashScreenLogoStyle = 1;
    m_SplashScreenDrawMode = 0;
    m_SplashScreenBackgroundAnimationZoom = 1.0f;
    m_SplashScreenLogoAnimationZoom = 1.0f;
    m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    m_SplashScreenBackgroundPortraitAspect = 1.0f;
    // Origin 0, 0 and size 1, 1 select the whole background image.
    m_SplashScreenBackgroundLandscapeUvs = SettingsRect{0.0f, 0.0f, 1.0f, 1.0f};
    m_SplashScreenBackgroundPortraitUvs = SettingsRect{0.0f, 0.0f, 1.0f, 1.0f};
    // The logos are kept (the owner's Reset leaves them alone).
    m_SplashScreenBackgroundLandscape = PPtr<Texture2D>();
    m_SplashScreenBackgroundPortrait = PPtr<Texture2D>();
    m_VirtualRealitySplashScreen = PPtr<Texture2D>();
}

// The splash settings get the owner's address while the owner is still under construction. That
// works because their constructor only stores the pointer and fills its own fields.
PlayerSettings::PlayerSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_SplashScreen(this)
{
    // Construction leaves the texts empty, the GUID zero and the lists empty;
    // the aspect ratios start all true (their own initialisers).
    Reset();
}

void PlayerSettings::Reset()
{
    // Most plain flags and numbers have no initialiser in the class, so this list is what gives
    // them a value at construction. A new field of that kind needs a line here.
    AndroidProfiler = false;
    defaultScreenOrientation = 4;
    targetDevice = 2;
    useOnDemandResources = false;
    accelerometerFrequency = 60;
    defaultCursor = PPtr<Texture2D>();
    cursorHotspot = Vector2f(0.0f, 0.0f);
    // Also runs right after the splash settings reset themselves in their own constructor; it
    // matters when Reset is called later on a used object.
    m_SplashScreen.Reset();
    m_HolographicTrackingLossScreen = PPtr<Texture2D>();
    defaultScreenWidth = 1024;
    defaultScreenHeight = 768;
    defaultScreenWidthWeb = 960;
    defaultScreenHeightWeb = 600;
    m_StereoRenderingPath = 0;
    m_ActiveColorSpace = 0;
    m_MTRendering = true;
    m_MobileMTRendering = false;
    // Makes sure six entries exist; on a new, empty list all of them become 1.
    ResizeStackTraceTypes(m_StackTraceTypes);
    iosShowActivityIndicatorOnLoading = -1;
    androidShowActivityIndicatorOnLoading = -1;
    tizenShowActivityIndicatorOnLoading = -1;
    iosAppInBackgroundBehavior = 0;
    displayResolutionDialog = 1;
    iosAllowHTTPDownload = true;
    allowedAutorotateToPortrait = true;
    allowedAutorotateToPortraitUpsideDown = true;
    allowedAutorotateToLandscapeRight = true;
    allowedAutorotateToLandscapeLeft = true;
    useOSAutorotation = true;
    use32BitDisplayBuffer = true;
    disableDepthAndStencilBuffers = false;
    defaultIsFullScreen = true;
    defaultIsNativeResolution = true;
    runInBackground = false;
    captureSingleScreen = false;
    muteOtherAudioSources = false;
    prepareIOSForRecording = false;
    submitAnalytics = true;
    usePlayerLog = true;
    bakeCollisionMeshes = false;
    forceSingleInstance = false;
    resizableWindow = false;
    reservedFlag = false;
    gpuSkinning = false;
    graphicsJobs = false;
    xboxPIXTextureCapture = false;
    xboxEnableAvatar = false;
    xboxEnableKinect = false;
    xboxEnableKinectAutoTracking = false;
    xboxEnableFitness = false;
    visibleInBackground = false;
    allowFullscreenSwitch = true;
    graphicsJobMode = 0;
    // Any default but 0 would do for the transfer routine, which turns 0 into 1.
    macFullscreenMode = 2;
    d3d9FullscreenMode = 1;
    d3d11FullscreenMode = 1;
    xboxSpeechDB = 0;
    xboxEnableHeadOrientation = false;
    xboxEnableGuest = false;
    xboxEnablePIXSampling = false;
    n3dsDisableStereoscopicView = false;
    n3dsEnableSharedListOpt = true;
    n3dsEnableVSync = false;
    uiUse16BitDepthBuffer = false;
    ignoreAlphaClear = false;
    xboxOneResolution = 0;
    xboxOneMonoLoggingLevel = 0;
    xboxOneLoggingLevel = 1;
    videoMemoryForVertexBuffers = 0;
    psp2PowerMode = 0;
    psp2AcquireBGM = true;
    wiiUTVResolution = 0;
    wiiUGamePadMSAA = 1;
    wiiUSupportsNunchuk = false;
    wiiUSupportsClassicController = false;
    wiiUSupportsBalanceBoard = false;
    wiiUSupportsMotionPlus = false;
    wiiUSupportsProController = false;
    wiiUAllowScreenCapture = true;
    wiiUControllerCount = 0;
    bundleIdentifier = "com.Company.ProductName";
    bundleVersion = "1.0";
    metroInputSource = 0;
    m_HolographicPauseOnTrackingLoss = true;
    xboxOneDisableKinectGpuReservation = false;
    protectGraphicsMemory = false;
    cloudEnabled = false;
}

void PlayerSettings::CheckConsistency()
{
    // Values outside the range go to the nearer end: -3 becomes 0 and 7 becomes 1.
    if (m_ActiveColorSpace < 0)
        m_ActiveColorSpace = 0;
    else if (m_ActiveColorSpace > 1)
        m_ActiveColorSpace = 1;
    // A file can bring a list of any length; after this the index of a log type is also a valid
    // index into the list.
    if (m_StackTraceTypes.size() != kStackTraceTypeCount)
        ResizeStackTraceTypes(m_StackTraceTypes);
}

// The loop stops at six or at the end of the list, whichever comes first, so a short list is not
// read past its end even if CheckConsistency has not run.
void PlayerSettings::AfterLoad(int mode)
{
    if ((mode == 1 || mode == 2) && IsGfxDevicePresent())
        SetCursorFromSettings(*this);
    // A mode the log does not know (from a damaged file) leaves that log
    // type's mode as it was.
    for (size_t i = 0; i < kStackTraceTypeCount && i < m_StackTraceTypes.size(); ++i)
        if (m_StackTraceTypes[i] >= kStackTraceNone && m_StackTraceTypes[i] <= kStackTraceFull)
            SetStackTraceType(int(i), StackTraceLogType(m_StackTraceTypes[i]));
}

bool PlayerSettings::IsOrientationAllowed(int orientation) const
{
    switch (orientation)
    {
        case 0: return allowedAutorotateToPortrait;
        case 1: return allowedAutorotateToPortraitUpsideDown;
        case 2: return allowedAutorotateToLandscapeRight;
        case 3: return allowedAutorotateToLandscapeLeft;
        default: LogErrorF("orientation out of range"); return false;
    }
}

void PlayerSettings::RegisterClass()
{
    // The first callback registers the field renames, the second sets the cursor and the third has
    // nothing to release.
    RegisterObjectClass<PlayerSettings, GlobalGameManager>("PlayerSettings", "", 129, false, false,
                                                           &InitializePlayerSettingsClass,
                                                           &PostInitializePlayerSettingsClass,
                                                           &CleanupPlayerSettingsClass);
}

PlayerSettings& GetPlayerSettings()
{
    // Dereferences the slot without a test, so the caller must know that the settings exist. Code
    // that may run earlier uses GetPlayerSettingsIfExists.
    return *static_cast<PlayerSettings*>(GetManagerFromSlot(kManagerPlayerSettings));
}

PlayerSettings* GetPlayerSettingsIfExists()
{
    return static_cast<PlayerSettings*>(GetManagerIfExists(kManagerPlayerSettings));
}
