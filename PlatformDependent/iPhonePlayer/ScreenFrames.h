#pragma once

#include "Runtime/Math/Rect.h"

// The status bar and the main screen's application frame (the screen less
// the status bar), in points, as the shell keeps them; tests set them. Main
// thread only.
struct ScreenFrames
{
    Rectf statusBarFrame{0.0F, 0.0F, 320.0F, 20.0F};
    bool statusBarHidden = true;
    Rectf applicationFrame{0.0F, 0.0F, 320.0F, 480.0F};
};

ScreenFrames& GetScreenFrames();
