#pragma once

#include <string>

// A gesture recognizer attached to a touch: the name of its exact class and
// whether it is enabled.
struct GestureRecognizerRecord
{
    std::string className;
    bool enabled = true;
};
