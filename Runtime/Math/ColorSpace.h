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

struct ColorRGBAf;

// The sRGB curve from gamma to linear for one component: x / 12.92 up to
// 0.04045, ((x + 0.055) / 1.055)^2.4 below 1, x^2.4 from 1 on.
float GammaToLinearSpace(float value);
// In linear colour space r, g and b pass through GammaToLinearSpace; alpha
// is kept. In gamma colour space the colour is returned unchanged.
ColorRGBAf ConvertColorToActiveSpace(const ColorRGBAf& color);
