#pragma once

// The framebuffer-object entry points the main surface calls, as one table
// chosen with the context: an OpenGL ES 2.0 context gets the core functions,
// an OpenGL ES 1.1 context the OES extension's (Mesa's ES 2 context does not
// list the OES extension, and the enum values of both forms are the same).
// The multisample and discard entries are the APPLE and EXT extension
// functions, loaded only when the context lists the extension. Tests
// install a recording table. Main thread only.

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

struct GlesFramebufferApi
{
    void (*genFramebuffers)(int count, uint32_t* names) = nullptr;
    void (*deleteFramebuffers)(int count, const uint32_t* names) = nullptr;
    void (*bindFramebuffer)(uint32_t target, uint32_t name) = nullptr;
    void (*framebufferRenderbuffer)(uint32_t target, uint32_t attachment, uint32_t renderbufferTarget,
                                    uint32_t renderbuffer) = nullptr;
    void (*framebufferTexture2D)(uint32_t target, uint32_t attachment, uint32_t textureTarget, uint32_t texture,
                                 int level) = nullptr;
    uint32_t (*checkFramebufferStatus)(uint32_t target) = nullptr;
    void (*genRenderbuffers)(int count, uint32_t* names) = nullptr;
    void (*deleteRenderbuffers)(int count, const uint32_t* names) = nullptr;
    void (*bindRenderbuffer)(uint32_t target, uint32_t name) = nullptr;
    void (*renderbufferStorage)(uint32_t target, uint32_t format, int width, int height) = nullptr;
    // Null where the context has no multisampled renderbuffers.
    void (*renderbufferStorageMultisample)(uint32_t target, int samples, uint32_t format, int width,
                                           int height) = nullptr;
    // Resolves the bound read framebuffer into the bound draw framebuffer.
    // Null where the context has no resolve.
    void (*resolveMultisampleFramebuffer)() = nullptr;
    // Null where the context has no discard.
    void (*discardFramebuffer)(uint32_t target, int count, const uint32_t* attachments) = nullptr;
    void (*getIntegerv)(uint32_t name, int* value) = nullptr;
    uint32_t (*getError)() = nullptr;
    void (*viewport)(int x, int y, int width, int height) = nullptr;
    void (*flush)() = nullptr;
    void (*finish)() = nullptr;
    // The context's extension string (GL_EXTENSIONS).
    const char* (*getExtensions)() = nullptr;
};

// The table of the current context; every entry null until one is loaded.
GlesFramebufferApi& GetGlesFramebufferApi();
// Loads the table for the current context: api 2 the core functions, api 1
// the OES ones. False (table unchanged) when an entry that every context has
// is missing.
bool LoadGlesFramebufferApi(int api);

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
