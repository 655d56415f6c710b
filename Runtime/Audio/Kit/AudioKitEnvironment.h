#pragma once

// Headless runs of OpenAL Soft: without a sound card its default device
// cannot be opened and ALSA writes errors to standard error. The helper sets
// ALSOFT_DRIVERS=null and ALSOFT_LOGLEVEL=0 unless the environment already
// names them. Call it first thing in the process, before the first OpenAL
// Soft call (which reads them once) and before any other thread starts
// (setenv races with readers on other threads).

class AudioKitEnvironment
{
public:
    static void UseNullDeviceUnlessSet();
};
