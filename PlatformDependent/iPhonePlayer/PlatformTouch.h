#pragma once

#include "Runtime/Math/Vector2.h"

#include <vector>

struct GestureRecognizerRecord;

// One touch object as the system delivers it: the same object for the whole
// life of a finger on the screen, its phase (0 began, 1 moved, 2 stationary,
// 3 ended, 4 cancelled), its location and previous location in the view's
// points, tap count and timestamp in seconds.
struct PlatformTouch
{
    int phase = 0;
    Vector2f location;
    Vector2f previousLocation;
    int tapCount = 1;
    double timestamp = 0.0;
    // The recognizers the touch is delivered to (not owned).
    std::vector<GestureRecognizerRecord*> gestureRecognizers;
};

// A touch set: the touches of one event, in enumeration order (not owned).
typedef std::vector<const PlatformTouch*> PlatformTouchSet;
