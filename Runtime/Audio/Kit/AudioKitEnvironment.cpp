#include "Runtime/Audio/Kit/AudioKitEnvironment.h"

#include <cstdlib>

void AudioKitEnvironment::UseNullDeviceUnlessSet()
{
    // overwrite = 0: a caller's own choice stands.
    setenv("ALSOFT_DRIVERS", "null", 0);
    QuietLogUnlessSet();
}

void AudioKitEnvironment::QuietLogUnlessSet()
{
    setenv("ALSOFT_LOGLEVEL", "0", 0);
}
