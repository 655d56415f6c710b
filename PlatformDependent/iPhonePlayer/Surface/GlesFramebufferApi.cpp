/*
 * Builds the table of framebuffer entry points for the context that is current. The loader looks
 * the functions up by name through EGL into a local table, adds the extension entries that the
 * context's extension string lists, and copies the result into the shared table last. The error
 * check reads that shared table and does nothing while its error entry is null.
 */
#include "PlatformDependent/iPhonePlayer/Surface/GlesFramebufferApi.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <EGL/egl.h>

#include <cstring>

namespace
{
constexpr uint32_t kExtensions = 0x1F03;

typedef const unsigned char* (*GetStringFunction)(uint32_t);
GetStringFunction gGetString = nullptr;

const char* GetExtensionString()
{
    // Calls through gGetString, so that pointer has to be loaded first; a null result becomes
    // empty text that callers can search without a null check.
    const unsigned char* text = gGetString(kExtensions);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

template <class Function> bool Load(Function& out, const char* name)
{
    out = reinterpret_cast<Function>(eglGetProcAddress(name));
    return out != nullptr;
}

} // namespace

GlesFramebufferApi& GetGlesFramebufferApi()
{
    static GlesFramebufferApi api;
    return api;
}

bool LoadGlesFramebufferApi(int api)
{
    GlesFramebufferApi table;
    // The OES names carry the suffix; the core names none.
    const char* suffix = api == 1 ? "OES" : "";
    auto name = [suffix](const char* base)
    {
        // One buffer serves every call on a thread, so a name lasts only until the next one is
        // built. The && chain below keeps to this: each Load uses its name before the next is
        // made.
        static thread_local char buffer[96];
        // At most 88 characters are copied, and the last 8 bytes stay free for the terminator and
        // the suffix. strncpy adds no terminator when it fills its limit, and strcat needs one.
        std::strncpy(buffer, base, sizeof(buffer) - 8);
        buffer[sizeof(buffer) - 8] = '\0';
        std::strcat(buffer, suffix);
        return buffer;
    };
    bool ok = Load(table.genFramebuffers, name("glGenFramebuffers")) &&
              Load(table.deleteFramebuffers, name("glDeleteFramebuffers")) &&
              Load(table.bindFramebuffer, name("glBindFramebuffer")) &&
              Load(table.framebufferRenderbuffer, name("glFramebufferRenderbuffer")) &&
              Load(table.framebufferTexture2D, name("glFramebufferTexture2D")) &&
              Load(table.checkFramebufferStatus, name("glCheckFramebufferStatus")) &&
              Load(table.genRenderbuffers, name("glGenRenderbuffers")) &&
              Load(table.deleteRenderbuffers, name("glDeleteRenderbuffers")) &&
              Load(table.bindRenderbuffer, name("glBindRenderbuffer")) &&
              Load(table.renderbufferStorage, name("glRenderbufferStorage")) &&
              Load(table.getIntegerv, "glGetIntegerv") && Load(table.getError, "glGetError") &&
              Load(table.viewport, "glViewport") && Load(table.flush, "glFlush") && Load(table.finish, "glFinish") &&
              Load(gGetString, "glGetString");
    if (!ok)
        return false;
    table.getExtensions = &GetExtensionString;

    // The extension entries exist only when the context lists them: an entry
    // point found by name says nothing about the context.
    const char* extensions = GetExtensionString();
    auto has = [extensions](const char* extension) { return FindGLExtension(extensions, extension); };
    if (has("GL_EXT_discard_framebuffer"))
        Load(table.discardFramebuffer, "glDiscardFramebufferEXT");
    if (has("GL_APPLE_framebuffer_multisample"))
    {
        Load(table.renderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
        Load(table.resolveMultisampleFramebuffer, "glResolveMultisampleFramebufferAPPLE");
    }
    // Copied only once every required entry is found, so a failed load leaves the former table in
    // place.
    GetGlesFramebufferApi() = table;
    return true;
}

void CheckGlesError(const char* file, int line)
{
    GlesFramebufferApi& api = GetGlesFramebufferApi();
    if (api.getError == nullptr)
        return;
    const uint32_t error = api.getError();
    if (error != GlesEnum::kNoError)
        PrintConsole("OpenGLES error 0x%04X in %s:%i\n", error, file, line);
}
