#pragma once

// The start-up splash: the configured logos over a background while the
// first scene loads, drawn over whatever the cameras rendered, then a short
// fade; and the development watermark. The shell drives the phases (begin,
// fade out, pause while the scene integrates) and hides its launch screen
// once the splash has finished. Main thread only.

#include "Runtime/Math/Color.h"

class GfxDevice;
class SplashScreenSettings;
class Sprite;
class Texture;

enum SplashScreenPhase
{
    kSplashNotStarted = 0,
    kSplashShowingLogos = 1,
    kSplashFadingOut = 2,
    kSplashFinished = 3,
};

struct SplashRect
{
    float x = 0, y = 0, width = 0, height = 0;
};

struct SplashScreenState
{
    int phase = kSplashNotStarted;
    double phaseStart = 0, sequenceStart = 0;
    float phaseDuration = 0;
    bool paused = false;
    double pauseTime = 0;
    float backgroundZoom = 0, logoZoom = 0;
    Sprite* engineLogo = nullptr;
    float engineLogoAspect = 1;
    float totalDuration = 2;
    bool engineLogoBelow = false;
    int logoIndex = 0;
    Texture* logoTexture = nullptr;
    float logoAspect = 1;
    ColorRGBAf logoColor{1, 1, 1, 1};
    SplashRect logoRect;
};

bool IsSplashScreenEnabled();
void BeginSplashScreen();
void UpdateSplashScreen();
// Updates first when started; "not enabled" before it starts.
bool IsSplashScreenFinished();
// Past the logos.
bool AreSplashLogosDone();
void FadeOutSplashScreen();
void PauseSplashScreen(bool pause);
void DrawSplashScreen(bool clear);
// The per-frame overlay step: the watermark in development builds, then the
// splash until it has finished.
void DrawOverlays();

const SplashScreenState& GetSplashScreenState();
// Back to not started, the cached logo, material and watermark dropped.
void ResetSplashScreen();
// The clock the phases are timed with (seconds); null restores the platform's.
void SetSplashScreenClock(double (*now)());

// The background colour for the settings, with or without a background image.
ColorRGBAf GetSplashBackgroundColor(const SplashScreenSettings& settings, bool hasImage);
// The background image for a W x H screen and its texture rectangle cropped
// to fill the screen; null when none applies.
Texture* GetSplashBackgroundImage(const SplashScreenSettings& settings, int width, int height, SplashRect& uvs);

// How the watermark reaches the GUI-texture drawing (installed by the
// module that owns it): pixel rectangle, texture, colour.
typedef void (*SplashGUITextureDrawer)(const SplashRect& rect, Texture& texture, const ColorRGBAf& color);
void SetSplashGUITextureDrawer(SplashGUITextureDrawer draw);
