#pragma once

// OpenAL Soft's settings from the environment, which it reads once, at its
// first call. Call these first thing in the process, before the first OpenAL
// Soft call and before any other thread starts (setenv races with readers on
// other threads). Each leaves a variable the environment already names as it
// is.

class AudioKitEnvironment
{
public:
    // Headless runs: without a sound card the default device cannot be
    // opened. ALSOFT_DRIVERS=null (OpenAL Soft's silent null device) and the
    // quiet log below.
    static void UseNullDeviceUnlessSet();
    // ALSOFT_LOGLEVEL=0: the kit reports a device it cannot open itself, in
    // one line; ALSOFT_LOGLEVEL=3 brings OpenAL Soft's own reasons back.
    static void QuietLogUnlessSet();
};
