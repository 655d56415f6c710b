#include "Runtime/Audio/Kit/AudioKitPCM.h"

namespace
{
template <int kFormat> void ConvertSamples(const uint8_t* data, size_t count, float* out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = AudioKitPCM::ToFloat(data, i, kFormat);
}
} // namespace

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
    switch (format)
    {
    case 1:
        ConvertSamples<1>(data, count, out);
        break;
    case 2:
        ConvertSamples<2>(data, count, out);
        break;
    case 3:
        ConvertSamples<3>(data, count, out);
        break;
    case 4:
        ConvertSamples<4>(data, count, out);
        break;
    case 5:
        ConvertSamples<5>(data, count, out);
        break;
    default:
        ConvertSamples<0>(data, count, out);
        break;
    }
}
