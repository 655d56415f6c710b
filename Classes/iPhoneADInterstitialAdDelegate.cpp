/*
 * Resumes the engine on unload without checking whether it was paused.
 */
#include "Classes/iPhoneADInterstitialAdDelegate.h"

#include "Classes/AppController.h"

void iPhoneADInterstitialAdDelegate::InterstitialAdDidUnload()
{
    ShellPause(false);
}
