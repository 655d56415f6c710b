#pragma once

// A state's time wrapped into the clip range [start, stop) by wrap mode:
// times inside come back as they are; Loop (2) repeats, PingPong (4) mirrors,
// Once (1) and ClampForever (8) hold at the end reached; any other mode
// leaves the time unchanged.
float WrapTime(float t, float start, float stop, int wrapMode);
