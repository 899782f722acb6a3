#pragma once

// The engine splash screen as the frame step drives it. The splash itself
// belongs to the graphics side and is not built yet: until it lands these
// answer as a disabled splash that has finished, and the calls are counted
// so the frame step's use of them can be checked. Main thread only.

struct SplashScreenFake
{
    bool enabled = false;     // the player setting, as the splash reads it
    bool logosDone = true;    // past its first phase
    bool finished = true;
    bool clockPaused = false;
    int begun = 0;
    int fadeOuts = 0;
};

SplashScreenFake& GetSplashScreenFake();

bool IsSplashScreenEnabled();
void BeginSplashScreen();
// Past the first phase (the logos).
bool AreSplashLogosDone();
void FadeOutSplashScreen();
void PauseSplashScreen(bool paused);
// Also advances the splash.
bool IsSplashScreenFinished();
