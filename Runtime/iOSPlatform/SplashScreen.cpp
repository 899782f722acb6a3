/*
 * Works on one shared state object, created on first use. Queries read its flags and commands only
 * record themselves, so a fade-out does not change the finished flag.
 */
#include "Runtime/iOSPlatform/SplashScreen.h"

SplashScreenFake& GetSplashScreenFake()
{
    static SplashScreenFake fake;
    return fake;
}

bool IsSplashScreenEnabled()
{
    return GetSplashScreenFake().enabled;
}

void BeginSplashScreen()
{
    GetSplashScreenFake().begun++;
}

bool AreSplashLogosDone()
{
    return GetSplashScreenFake().logosDone;
}

void FadeOutSplashScreen()
{
    GetSplashScreenFake().fadeOuts++;
}

void PauseSplashScreen(bool paused)
{
    GetSplashScreenFake().clockPaused = paused;
}

bool IsSplashScreenFinished()
{
    return GetSplashScreenFake().finished;
}
