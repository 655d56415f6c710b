#pragma once

// The GL values the main surface uses and the error check that follows each
// of its GL calls. The surface reaches GL through the one entry-point table
// (GetGlesApi), loaded for the context's API when the context is made.

#include <cstdint>

namespace GlesEnum
{
constexpr uint32_t kNoError = 0;
constexpr uint32_t kFramebuffer = 0x8D40;
constexpr uint32_t kRenderbuffer = 0x8D41;
constexpr uint32_t kReadFramebuffer = 0x8CA8;
constexpr uint32_t kDrawFramebuffer = 0x8CA9;
constexpr uint32_t kFramebufferBinding = 0x8CA6;
constexpr uint32_t kRenderbufferBinding = 0x8CA7;
constexpr uint32_t kColorAttachment0 = 0x8CE0;
constexpr uint32_t kDepthAttachment = 0x8D00;
constexpr uint32_t kStencilAttachment = 0x8D20;
constexpr uint32_t kFramebufferComplete = 0x8CD5;
constexpr uint32_t kTexture2D = 0x0DE1;
constexpr uint32_t kRGBA8 = 0x8058;
constexpr uint32_t kRGB565 = 0x8D62;
constexpr uint32_t kDepthComponent16 = 0x81A5;
} // namespace GlesEnum

// Reads the context's error; when there is one prints
// "OpenGLES error 0x%04X in %s:%i\n" with the error, file and line.
void CheckGlesError(const char* file, int line);
// Every GL call of the surface code is followed by the check.
#define GLES_CHK(call)                                                                                                 \
    do                                                                                                                 \
    {                                                                                                                  \
        call;                                                                                                          \
        CheckGlesError(__FILE__, __LINE__);                                                                            \
    } while (0)
