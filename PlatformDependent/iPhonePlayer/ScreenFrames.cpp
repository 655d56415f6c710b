/*
 * Hands out one shared instance, built with its defaults on first use.
 */
#include "PlatformDependent/iPhonePlayer/ScreenFrames.h"

ScreenFrames& GetScreenFrames()
{
    static ScreenFrames frames;
    return frames;
}
