/*
 * Declares the project-wide player options and defines the order in which they are stored. Small
 * value records and the splash-screen block each have a Transfer template, and
 * PlayerSettings::Transfer calls them between its own fields, so a single walk serves whichever
 * backend is passed in. That walk decides the stream layout: moving, adding or dropping a call or
 * an Align changes the format. Values come first from Reset, called by the constructors, and may
 * then be replaced by a transfer; CheckConsistency and AfterLoad do the repairs and side effects
 * that the transfer leaves out.
 */
#pragma once

// PlayerSettings: the global manager of manager-context slot 0 (persistent
// type id 129) that carries the project-wide player options. Other modules
// read its fields directly; values are read-only at run time except
// "graphicsJobs" and "graphicsJobMode", which graphics start-up overwrites
// from the command line. Many fields are options of other platforms that this
// program keeps in its files but never acts on.
//
// Sections: value records; SplashScreenSettings; PlayerSettings; the
// transfer routine (one field list for every backend, transfer version 10).

#include <cstdint>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/LabelAllocator.h"
#include "Runtime/Strings/CoreString.h"

// The names are enough for the PPtr members below, so the full texture and sprite classes are not
// needed here.
class Texture2D;
class Sprite;

// Value records serialized inline with their own type names.
struct SettingsGUID
{
    // All zero until a transfer fills it; PlayerSettings::Reset does not clear it.
    uint32_t data[4] = {0, 0, 0, 0};
    // The stored type name, which differs from the C++ name. Renaming the struct is harmless,
    // changing this string is not.
    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The four words are stored as separate fields whose names contain the brackets, not as
        // one array.
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};

// An origin and a size. A new one covers 0 to 1 on both axes, which as texture coordinates means
// the whole image.
struct SettingsRect
{
    float x = 0.0f, y = 0.0f, width = 1.0f, height = 1.0f;
    static const char* GetTypeString() { return "Rectf"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // This version belongs to the rectangle alone and is independent of the version 10 that
        // PlayerSettings sets for itself.
        transfer.SetVersion(2);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};

// One entry of the splash logo list: the sprite and its duration, which is 2 unless a file says
// otherwise.
struct SplashScreenLogo
{
    PPtr<Sprite> logo;
    float duration = 2.0f;
    static const char* GetTypeString() { return "SplashScreenLogo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(logo, "logo");
        transfer.Transfer(duration, "duration");
        // Closes the record on an aligned position, so the next logo in the list starts on one.
        transfer.Align();
    }
};

// One flag per supported screen shape. All start true here, and since PlayerSettings::Reset leaves
// them alone, a later Reset does not turn them back on.
struct AspectRatios
{
    bool ratio4x3 = true, ratio5x4 = true, ratio16x10 = true, ratio16x9 = true, others = true;
    static const char* GetTypeString() { return "AspectRatios"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The stored names are ratios such as 4:3, which could not be C++ names, so member and
        // stored name differ throughout this record.
        transfer.Transfer(ratio4x3, "4:3");
        transfer.Transfer(ratio5x4, "5:4");
        transfer.Transfer(ratio16x10, "16:10");
        transfer.Transfer(ratio16x9, "16:9");
        transfer.Transfer(others, "Others");
        // Pads after the five flags, so bundleIdentifier, the next field of PlayerSettings, starts
        // aligned.
        transfer.Align();
    }
};

class PlayerSettings;

// The splash-screen fields, serialized inline in PlayerSettings with no node
// of their own. The owner pointer is set by the owner's constructor.
class SplashScreenSettings
{
public:
    // Stores the owner without using it, as the owner is still being built at this point. Reset
    // then gives the fields without initialisers their first values.
    explicit SplashScreenSettings(PlayerSettings* owner) : m_Owner(owner) { Reset(); }

    // Sets every field except the logo list and the owner pointer.
    void Reset();
    bool GetShowSplashScreen() const { return m_ShowZazavSplashScreen; }
    float GetLandscapeAspect() const { return m_SplashScreenBackgroundLandscapeAspect; }
    float GetPortraitAspect() const { return m_SplashScreenBackgroundPortraitAspect; }
    const SettingsRect& GetLandscapeUvs() const { return m_SplashScreenBackgroundLandscapeUvs; }
    const SettingsRect& GetPortraitUvs() const { return m_SplashScreenBackgroundPortraitUvs; }
    // Gives the texture's instance ID, so a caller can name the background without needing the
    // Texture2D class.
    int32_t GetLandscapeBackgroundID() const { return m_SplashScreenBackgroundLandscape.GetInstanceID(); }
    int32_t GetPortraitBackgroundID() const { return m_SplashScreenBackgroundPortrait.GetInstanceID(); }
    // Never below 0.
    float GetOverlayOpacity() const
    {
        // Clamps only what is returned: a stored -0.5 reads as 0 but stays -0.5 in the field and
        // in what is written out. There is no upper limit, so 1.5 comes back as 1.5.
        return m_SplashScreenOverlayOpacity < 0.0f ? 0.0f : m_SplashScreenOverlayOpacity;
    }
    // The settings object this block is a member of.
    PlayerSettings* GetOwner() const { return m_Owner; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Public: other modules read them directly.
    ColorRGBAf m_SplashScreenBackgroundColor{0.0f, 0.0f, 0.0f, 0.0f};
    // From here to the portrait aspect no member has an initialiser; Reset supplies the values. A
    // field added here needs a line in Reset and one in Transfer.
    bool m_ShowZazavSplashScreen;
    bool m_ShowZazavSplashLogo;
    float m_SplashScreenOverlayOpacity;
    int32_t m_SplashScreenAnimation;
    int32_t m_SplashScreenLogoStyle;
    int32_t m_SplashScreenDrawMode;
    float m_SplashScreenBackgroundAnimationZoom;
    float m_SplashScreenLogoAnimationZoom;
    // Transfer raises a negative aspect to 0; code that sets the field directly gets no such
    // check.
    float m_SplashScreenBackgroundLandscapeAspect;
    float m_SplashScreenBackgroundPortraitAspect;
    SettingsRect m_SplashScreenBackgroundLandscapeUvs;
    SettingsRect m_SplashScreenBackgroundPortraitUvs;
    // Starts empty and survives Reset, so a Reset keeps the logos a file brought in.
    std::vector<SplashScreenLogo, LabelAllocator<SplashScreenLogo, kMemManager>> m_SplashScreenLogos;
    PPtr<Texture2D> m_SplashScreenBackgroundLandscape;
    PPtr<Texture2D> m_SplashScreenBackgroundPortrait;
    PPtr<Texture2D> m_VirtualRealitySplashScreen;

private:
    // Not owned and not transferred. It stays valid because this block lives inside the object it
    // points to.
    PlayerSettings* m_Owner;
};

// A stored option appears in up to three places that must be kept in step: the member below, its
// default in Reset and its call in Transfer. Changing the type of a member changes the stored type
// too, since the Transfer calls pass the members themselves.
class PlayerSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(PlayerSettings)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Ends by calling Reset, so a new object holds usable defaults before any file is read.
    explicit PlayerSettings(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    // Defaults of every field except the product identity, the cloud project
    // identity, the preloaded assets, the splash logos and the aspect ratios.
    void Reset() override;
    // Does nothing, so a call through this path leaves the settings unchanged, unlike Reset.
    void ResetFromScript() {}
    // Colour space clamped to 0-1; six stack-trace entries.
    void CheckConsistency() override;
    // Modes 1 and 2 set the default cursor when a graphics device exists;
    // every mode installs the six stack-trace modes.
    void AfterLoad(int mode) override;

    // 0 portrait, 1 upside down, 2 landscape right, 3 landscape left; other
    // values log "orientation out of range" and answer false.
    bool IsOrientationAllowed(int orientation) const;
    // Within 0 to 1 only once CheckConsistency has run; a transfer stores whatever number the file
    // holds.
    int32_t GetColorSpace() const { return m_ActiveColorSpace; }
    bool GetSubmitAnalytics() const { return submitAnalytics; }
    // The only way to the splash block from outside, since the member is private. The reference is
    // valid as long as this object.
    SplashScreenSettings& GetSplashScreenSettings() { return m_SplashScreen; }
    const SplashScreenSettings& GetSplashScreenSettings() const { return m_SplashScreen; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    // The renames the class registers with the converting reader when it
    // initialises, old name -> current name, ending with a null pair.
    static const char* const kFieldRenames[][2];

    // Serialized fields, in stream order; public, as every reader reads them
    // directly.
    SettingsGUID productGUID;
    // The order in the stream comes from the calls in Transfer, not from this list; the two are
    // kept alike so they can be compared line by line.
    bool AndroidProfiler;
    int32_t defaultScreenOrientation;
    int32_t targetDevice;
    bool useOnDemandResources;
    int32_t accelerometerFrequency;
    CoreString companyName;
    CoreString productName;
    // Together with cursorHotspot it is passed to SetDefaultCursor by AfterLoad and by the class's
    // post-initialise callback. Changing the field alone does not change the cursor.
    PPtr<Texture2D> defaultCursor;
    Vector2f cursorHotspot{0.0f, 0.0f};
    // (splash-screen fields: m_SplashScreen)
    PPtr<Texture2D> m_HolographicTrackingLossScreen;
    int32_t defaultScreenWidth;
    int32_t defaultScreenHeight;
    int32_t defaultScreenWidthWeb;
    int32_t defaultScreenHeightWeb;
    // Older files store it as singlePassStereoRendering; the rename table leads that name here.
    int32_t m_StereoRenderingPath;
    int32_t m_ActiveColorSpace;
    bool m_MTRendering;
    bool m_MobileMTRendering;
    // The index is the log type and the value its stack-trace mode. AfterLoad installs the entries
    // and skips a value outside the range the log knows.
    std::vector<int32_t, LabelAllocator<int32_t, kMemManager>> m_StackTraceTypes;
    int32_t iosShowActivityIndicatorOnLoading;
    int32_t androidShowActivityIndicatorOnLoading;
    int32_t tizenShowActivityIndicatorOnLoading;
    int32_t iosAppInBackgroundBehavior;
    int32_t displayResolutionDialog;
    bool iosAllowHTTPDownload;
    // IsOrientationAllowed answers from these four flags. It does not look at
    // defaultScreenOrientation or useOSAutorotation.
    bool allowedAutorotateToPortrait;
    bool allowedAutorotateToPortraitUpsideDown;
    bool allowedAutorotateToLandscapeRight;
    bool allowedAutorotateToLandscapeLeft;
    bool useOSAutorotation;
    bool use32BitDisplayBuffer;
    bool disableDepthAndStencilBuffers;
    bool defaultIsFullScreen;
    bool defaultIsNativeResolution;
    // Read through IsRunInBackground, which answers false while no settings object exists.
    bool runInBackground;
    bool captureSingleScreen;
    bool muteOtherAudioSources;
    bool prepareIOSForRecording;
    bool submitAnalytics;
    bool usePlayerLog;
    bool bakeCollisionMeshes;
    bool forceSingleInstance;
    bool resizableWindow;
    // Stored under the name m_Reserved.
    bool reservedFlag;
    bool gpuSkinning;
    // The graphics device reads and writes this through the functions in
    // PlayerGfxDeviceServices.cpp. A write changes this object, so a transfer that writes it out
    // afterwards carries the new value.
    bool graphicsJobs;
    bool xboxPIXTextureCapture;
    bool xboxEnableAvatar;
    bool xboxEnableKinect;
    bool xboxEnableKinectAutoTracking;
    bool xboxEnableFitness;
    bool visibleInBackground;
    bool allowFullscreenSwitch;
    int32_t graphicsJobMode;
    // Starts as 2. A 0 does not survive a transfer, which turns it into 1.
    int32_t macFullscreenMode;
    int32_t d3d9FullscreenMode;
    int32_t d3d11FullscreenMode;
    // Unsigned, unlike the other integer options declared directly in this class.
    uint32_t xboxSpeechDB;
    bool xboxEnableHeadOrientation;
    bool xboxEnableGuest;
    bool xboxEnablePIXSampling;
    bool n3dsDisableStereoscopicView;
    bool n3dsEnableSharedListOpt;
    bool n3dsEnableVSync;
    bool uiUse16BitDepthBuffer;
    bool ignoreAlphaClear;
    int32_t xboxOneResolution;
    int32_t xboxOneMonoLoggingLevel;
    int32_t xboxOneLoggingLevel;
    int32_t videoMemoryForVertexBuffers;
    int32_t psp2PowerMode;
    bool psp2AcquireBGM;
    int32_t wiiUTVResolution;
    int32_t wiiUGamePadMSAA;
    bool wiiUSupportsNunchuk;
    bool wiiUSupportsClassicController;
    bool wiiUSupportsBalanceBoard;
    bool wiiUSupportsMotionPlus;
    bool wiiUSupportsProController;
    bool wiiUAllowScreenCapture;
    int32_t wiiUControllerCount;
    // Takes its defaults from the record's own initialisers, not from Reset.
    AspectRatios m_SupportedAspectRatios;
    CoreString bundleIdentifier;
    CoreString bundleVersion;
    // References to objects of any class, in file order. Reset does not empty the list.
    std::vector<PPtr<Object>, LabelAllocator<PPtr<Object>, kMemManager>> preloadedAssets;
    int32_t metroInputSource;
    bool m_HolographicPauseOnTrackingLoss;
    bool xboxOneDisableKinectGpuReservation;
    bool protectGraphicsMemory;
    // Reset leaves this and the next two texts as they are, although it does set cloudEnabled to
    // false.
    CoreString cloudProjectId;
    CoreString projectName;
    CoreString organizationId;
    bool cloudEnabled;

private:
    // Declared last, yet its fields are stored between cursorHotspot and
    // m_HolographicTrackingLossScreen, where Transfer calls it.
    SplashScreenSettings m_SplashScreen;
};

// Requires that the settings object exists; there is no test.
PlayerSettings& GetPlayerSettings();
// Null while there is no settings object, so callers test the result and choose their own
// fallback.
PlayerSettings* GetPlayerSettingsIfExists();

// Meta flag of the "cursorHotspot" node.
enum : int
{
    kCursorHotspotMetaFlags = 0x200000,
};

// Defined in the header because each backend needs its own instance of the template. The sequence
// of calls is the stored layout, so a new field must take the same place for reading and writing,
// which this shared body ensures.
template <class TransferFunction>
void SplashScreenSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_SplashScreenBackgroundColor, "m_SplashScreenBackgroundColor");
    transfer.Transfer(m_ShowZazavSplashScreen, "m_ShowZazavSplashScreen");
    transfer.Transfer(m_ShowZazavSplashLogo, "m_ShowZazavSplashLogo");
    // Two flags come before a float; the padding puts the float on an aligned position.
    transfer.Align();
    transfer.Transfer(m_SplashScreenOverlayOpacity, "m_SplashScreenOverlayOpacity");
    transfer.Transfer(m_SplashScreenAnimation, "m_SplashScreenAnimation");
    transfer.Transfer(m_SplashScreenLogoStyle, "m_SplashScreenLogoStyle");
    transfer.Transfer(m_SplashScreenDrawMode, "m_SplashScreenDrawMode");
    transfer.Align();
    transfer.Transfer(m_SplashScreenBackgroundAnimationZoom, "m_SplashScreenBackgroundAnimationZoom");
    transfer.Transfer(m_SplashScreenLogoAnimationZoom, "m_SplashScreenLogoAnimationZoom");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeAspect, "m_SplashScreenBackgroundLandscapeAspect");
    transfer.Transfer(m_SplashScreenBackgroundPortraitAspect, "m_SplashScreenBackgroundPortraitAspect");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeUvs, "m_SplashScreenBackgroundLandscapeUvs");
    transfer.Transfer(m_SplashScreenBackgroundPortraitUvs, "m_SplashScreenBackgroundPortraitUvs");
    // Each element goes through SplashScreenLogo::Transfer, including the Align at its end.
    transfer.Transfer(m_SplashScreenLogos, "m_SplashScreenLogos");
    // Aspects are never negative after a transfer, whichever backend ran.
    if (m_SplashScreenBackgroundLandscapeAspect < 0.0f)
        m_SplashScreenBackgroundLandscapeAspect = 0.0f;
    // Done after the values have passed through, so it corrects what a read has just filled in:
    // -1.5 becomes 0, while 1.78 stays.
    if (m_SplashScreenBackgroundPortraitAspect < 0.0f)
        m_SplashScreenBackgroundPortraitAspect = 0.0f;
    transfer.Transfer(m_SplashScreenBackgroundLandscape, "m_SplashScreenBackgroundLandscape");
    transfer.Transfer(m_SplashScreenBackgroundPortrait, "m_SplashScreenBackgroundPortrait");
    transfer.Transfer(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
}

template <class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    // The base class goes first, so its fields come before the GUID in the stream.
    GlobalGameManager::Transfer(transfer);
    // Set before this class's own fields are transferred. Records inside it, such as SettingsRect,
    // state their own version.
    transfer.SetVersion(10);
    transfer.Transfer(productGUID, "productGUID");
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    // A single flag is padded here so that the integer after it starts aligned. The same pattern
    // returns wherever flags are followed by wider values.
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(useOnDemandResources, "useOnDemandResources");
    transfer.Align();
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    transfer.Transfer(defaultCursor, "defaultCursor");
    // The only field here that passes a meta flag of its own.
    transfer.Transfer(cursorHotspot, "cursorHotspot", kCursorHotspotMetaFlags);
    // Called directly, not through transfer.Transfer with a name. That is what keeps the splash
    // fields level with the fields around them; giving the block a name would add a node and
    // change the layout.
    m_SplashScreen.Transfer(transfer);
    transfer.Transfer(m_HolographicTrackingLossScreen, "m_HolographicTrackingLossScreen");
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_StereoRenderingPath, "m_StereoRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Align();
    // The length is taken as it comes. Bringing the list to six entries is left to
    // CheckConsistency.
    transfer.Transfer(m_StackTraceTypes, "m_StackTraceTypes");
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(tizenShowActivityIndicatorOnLoading, "tizenShowActivityIndicatorOnLoading");
    transfer.Transfer(iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(iosAllowHTTPDownload, "iosAllowHTTPDownload");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    // Ends a run of eight flags. A flag added inside the run moves the ones after it, and could
    // change the padding here as well.
    transfer.Align();
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    // Older files call this field Override IPod Music, and the rename table maps that name to this
    // one.
    transfer.Transfer(muteOtherAudioSources, "muteOtherAudioSources");
    // The stored name has spaces and differs from the member. It is the string that files are
    // matched by, so it must stay even if the member is renamed.
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(submitAnalytics, "submitAnalytics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    // The member is reservedFlag but the stored name is m_Reserved. It still takes its place in
    // the run of flags, so dropping it would shift the ones after it.
    transfer.Transfer(reservedFlag, "m_Reserved");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(graphicsJobs, "graphicsJobs");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(visibleInBackground, "visibleInBackground");
    transfer.Transfer(allowFullscreenSwitch, "allowFullscreenSwitch");
    // Ends the longest run, 21 flags from defaultIsFullScreen to allowFullscreenSwitch, before the
    // integers that follow.
    transfer.Align();
    transfer.Transfer(graphicsJobMode, "graphicsJobMode");
    transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    // Applied right after the field has passed through, whichever backend runs: 0 becomes 1 and
    // other values stay as they are.
    if (macFullscreenMode == 0)
        macFullscreenMode = 1;
    transfer.Transfer(d3d9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(d3d11FullscreenMode, "d3d11FullscreenMode");
    transfer.Align();
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    // This flag and the next two are each padded separately, unlike the five n3ds and display
    // flags below, which share one Align. Packing the three together would move everything stored
    // after them.
    transfer.Align();
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(xboxEnablePIXSampling, "xboxEnablePIXSampling");
    transfer.Align();
    transfer.Transfer(n3dsDisableStereoscopicView, "n3dsDisableStereoscopicView");
    transfer.Transfer(n3dsEnableSharedListOpt, "n3dsEnableSharedListOpt");
    transfer.Transfer(n3dsEnableVSync, "n3dsEnableVSync");
    transfer.Transfer(uiUse16BitDepthBuffer, "uiUse16BitDepthBuffer");
    transfer.Transfer(ignoreAlphaClear, "ignoreAlphaClear");
    // One Align for all five flags before the integers start again.
    transfer.Align();
    transfer.Transfer(xboxOneResolution, "xboxOneResolution");
    transfer.Transfer(xboxOneMonoLoggingLevel, "xboxOneMonoLoggingLevel");
    transfer.Transfer(xboxOneLoggingLevel, "xboxOneLoggingLevel");
    transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(psp2PowerMode, "psp2PowerMode");
    transfer.Transfer(psp2AcquireBGM, "psp2AcquireBGM");
    // Pads after a lone flag between two integers.
    transfer.Align();
    transfer.Transfer(wiiUTVResolution, "wiiUTVResolution");
    transfer.Transfer(wiiUGamePadMSAA, "wiiUGamePadMSAA");
    transfer.Transfer(wiiUSupportsNunchuk, "wiiUSupportsNunchuk");
    transfer.Transfer(wiiUSupportsClassicController, "wiiUSupportsClassicController");
    transfer.Transfer(wiiUSupportsBalanceBoard, "wiiUSupportsBalanceBoard");
    transfer.Transfer(wiiUSupportsMotionPlus, "wiiUSupportsMotionPlus");
    transfer.Transfer(wiiUSupportsProController, "wiiUSupportsProController");
    transfer.Transfer(wiiUAllowScreenCapture, "wiiUAllowScreenCapture");
    // Ends a run of six flags, so that the controller count starts aligned.
    transfer.Align();
    transfer.Transfer(wiiUControllerCount, "wiiUControllerCount");
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    // Older files store this and the next text with the prefix iPhoneBundle, and the rename table
    // maps both.
    transfer.Transfer(bundleIdentifier, "bundleIdentifier");
    transfer.Transfer(bundleVersion, "bundleVersion");
    transfer.Transfer(preloadedAssets, "preloadedAssets");
    transfer.Transfer(metroInputSource, "metroInputSource");
    transfer.Transfer(m_HolographicPauseOnTrackingLoss, "m_HolographicPauseOnTrackingLoss");
    transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    // Covers the two flags before it; protectGraphicsMemory then gets an Align of its own.
    transfer.Align();
    transfer.Transfer(protectGraphicsMemory, "protectGraphicsMemory");
    transfer.Align();
    transfer.Transfer(cloudProjectId, "cloudProjectId");
    transfer.Transfer(projectName, "projectName");
    transfer.Transfer(organizationId, "organizationId");
    // The last field, with no Align after it. A wider field appended here would need one first, to
    // start on an aligned position as the others do.
    transfer.Transfer(cloudEnabled, "cloudEnabled");
}
