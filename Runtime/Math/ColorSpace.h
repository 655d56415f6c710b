#pragma once

// The process-wide colour space in which the renderer works. Set once while
// the graphics device is created (the player settings' choice when the device
// supports it, else gamma) and read by the texture, render-texture and
// image-effect code.

enum ColorSpace
{
    kGammaColorSpace = 0,
    kLinearColorSpace = 1,
};

int GetActiveColorSpace();
void SetActiveColorSpace(int colorSpace);
