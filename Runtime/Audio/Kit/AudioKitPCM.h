#pragma once

// Sample format helpers of the audio kit.

#include <cstddef>
#include <cstdint>
#include <type_traits>

class AudioKitPCM
{
public:
    // Bytes of one sample of a format (1..5), 0 for any other.
    static int BytesPerSample(int format);
    // count samples of data in a format as floats (0 for any other format),
    // the format chosen once.
    static void ToFloats(const uint8_t* data, size_t count, int format, float* out);
    // Calls visit with the format as a constant (std::integral_constant<int,
    // 1..5>, 0 for any other), so that a loop over samples built for it
    // converts without a choice per sample.
    template <class Visit> static void WithFormat(int format, Visit&& visit)
    {
        switch (format)
        {
        case 1:
            visit(std::integral_constant<int, 1>());
            break;
        case 2:
            visit(std::integral_constant<int, 2>());
            break;
        case 3:
            visit(std::integral_constant<int, 3>());
            break;
        case 4:
            visit(std::integral_constant<int, 4>());
            break;
        case 5:
            visit(std::integral_constant<int, 5>());
            break;
        default:
            visit(std::integral_constant<int, 0>());
            break;
        }
    }
    // One sample at index of data in a format, as a float in -1..1.
    static float ToFloat(const uint8_t* data, size_t index, int format)
    {
        switch (format)
        {
        case 1:
            return static_cast<int8_t>(data[index]) * (1.0f / 128.0f);
        case 2:
        {
            const uint8_t* p = data + index * 2;
            return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))) * (1.0f / 32768.0f);
        }
        case 3:
        {
            const uint8_t* p = data + index * 3;
            const int32_t value =
                static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                                     (static_cast<uint32_t>(p[2]) << 24)) >>
                8;
            return static_cast<float>(value) * (1.0f / 8388608.0f);
        }
        case 4:
        {
            const uint8_t* p = data + index * 4;
            const int32_t value =
                static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                     (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
            return static_cast<float>(static_cast<double>(value) * (1.0 / 2147483648.0));
        }
        case 5:
        {
            float value;
            __builtin_memcpy(&value, data + index * 4, 4);
            return value;
        }
        default:
            return 0.0f;
        }
    }
};
