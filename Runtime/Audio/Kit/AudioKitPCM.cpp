/*
 * Gives sample sizes by format and converts runs of samples to floats.
 */
#include "Runtime/Audio/Kit/AudioKitPCM.h"

int AudioKitPCM::BytesPerSample(int format)
{
    switch (format)
    {
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        return 3;
    case 4:
    case 5:
        return 4;
    default:
        return 0;
    }
}

void AudioKitPCM::ToFloats(const uint8_t* data, size_t count, int format, float* out)
{
    WithFormat(format,
               [&](auto constant)
               {
                   // The lambda is instantiated per format, so ToFloat's switch gets a
                   // compile-time constant here and can fold away.
                   for (size_t i = 0; i < count; ++i)
                       out[i] = ToFloat(data, i, decltype(constant)::value);
               });
}
