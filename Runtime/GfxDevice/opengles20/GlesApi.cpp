/*
 * Owns the GL entry-point table, fills it from the linked library and from eglGetProcAddress, and
 * can put a recording layer over it. Two tables share one layout: gTable is what callers use, and
 * gLoaded keeps the loaded entries while gTable points at recording functions. A recorded call is
 * written into gRecording first and then either passes to gLoaded or is answered from the record.
 * The usual order is load, install, remove, though a record that does not forward needs no load.
 * The recording functions use gRecording, so it has to exist whenever gTable leads to them.
 */
#include "Runtime/GfxDevice/opengles20/GlesApi.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <cstdio>
#include <string>
#include <memory>
#include <type_traits>

namespace
{
// Handed out by reference, so code that keeps the reference sees a load, an installation or a
// removal at once.
GlesApi gTable;
// The entry points of the context, kept while a recording layer is installed.
GlesApi gLoaded;
// Set while the layer is installed, else null. The recording functions use it without a test, as
// gTable leads to them only during that time.
std::unique_ptr<GlesRecording> gRecording;

// Logs whether there is a pointer, not its address, so the text does not depend on where memory
// lies.
void AppendArgument(std::string& text, const void* value)
{
    text += value != nullptr ? "ptr" : "null";
}

// Chosen for const char* only, and reads up to the terminating zero. Output buffers such as the
// log of glGetShaderInfoLog are char*, go to the template and are logged as ptr, so their still
// unwritten contents are not read.
void AppendArgument(std::string& text, const char* value)
{
    if (value == nullptr)
        text += "null";
    else
        text.append("\"").append(value).append("\"");
}

// The type picks the format at compile time: 0.5f gives 0.5, the unsigned value 5 gives 0x0005 and
// the int -1 gives -1. The hex form has at least four digits and grows for larger values.
template <class T> void AppendArgument(std::string& text, T value)
{
    char buffer[32];
    if constexpr (std::is_floating_point_v<T>)
        std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    else if constexpr (std::is_pointer_v<T>)
    {
        // The cast selects the const void* overload, which is preferred to this template, so there
        // is no recursion. The return is needed because buffer was not written.
        AppendArgument(text, static_cast<const void*>(value));
        return;
    }
    else if constexpr (std::is_unsigned_v<T>)
        std::snprintf(buffer, sizeof buffer, "0x%04llX", static_cast<unsigned long long>(value));
    else
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
    text += buffer;
}

// Formats a call and appends it to the record; name comes without the gl prefix, which is added
// here.
struct Recorder
{
    const char* name;

    template <class... Args> void operator()(Args... args) const
    {
        std::string text = std::string("gl") + name + "(";
        // The comma fold runs left to right, so arguments keep their order, and first drops the
        // separator before the first one: BindTexture with 0x0DE1 and 7 gives
        // glBindTexture(0x0DE1, 0x0007), Finish gives glFinish().
        bool first = true;
        ((text += first ? "" : ", ", first = false, AppendArgument(text, args)), ...);
        text += ")";
        gRecording->calls.push_back(std::move(text));
    }
};

void MakeNames(int count, uint32_t* names)
{
    for (int i = 0; i < count; ++i)
        names[i] = gRecording->nextName++;
}

// Zero or null for a return type, nothing for void, so that one return statement in the macro
// below fits every entry. MapBuffer, for one, answers null.
template <class Ret> Ret DefaultAnswer()
{
    if constexpr (!std::is_void_v<Ret>)
        return Ret{};
}

// Here args keeps its parentheses, so Recorder{#name} args is a call and gLoaded.name args
// another. An entry that is null in gLoaded falls through to the default answer even when
// forwarding.
#define ORVEX_GLES_RECORDER(ret, name, params, args)                                                                   \
    ret Record##name params                                                                                            \
    {                                                                                                                  \
        Recorder{#name} args;                                                                                          \
        if (gRecording->forward && gLoaded.name != nullptr)                                                            \
            return gLoaded.name args;                                                                                  \
        return DefaultAnswer<ret>();                                                                                   \
    }
ORVEX_GLES_ENTRY_POINTS(ORVEX_GLES_RECORDER)
#undef ORVEX_GLES_RECORDER

// Without a context: fresh names, the set query values and a complete
// framebuffer.
#define ORVEX_GLES_NAMES(name)                                                                                         \
    void Answer##name(int count, uint32_t* names)                                                                      \
    {                                                                                                                  \
        Recorder{#name}(count, names);                                                                                 \
        if (gRecording->forward)                                                                                       \
            return gLoaded.name(count, names);                                                                         \
        MakeNames(count, names);                                                                                       \
    }
ORVEX_GLES_NAMES(GenBuffers)
ORVEX_GLES_NAMES(GenFramebuffers)
ORVEX_GLES_NAMES(GenRenderbuffers)
ORVEX_GLES_NAMES(GenTextures)
ORVEX_GLES_NAMES(GenVertexArrays)
#undef ORVEX_GLES_NAMES

void AnswerDiscardFramebuffer(uint32_t target, int count, const uint32_t* attachments)
{
    // The general recorder would log the attachments as ptr, so the list is spelled out: two
    // attachments 0x8D00 and 0x8D20 on target 0x8D40 give glDiscardFramebuffer(0x8D40, 2, [0x8D00,
    // 0x8D20]). A count of 0 gives [] and reads nothing.
    std::string list = "[";
    for (int i = 0; i < count; ++i)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%s0x%04X", i == 0 ? "" : ", ", attachments[i]);
        list += text;
    }
    char head[64];
    std::snprintf(head, sizeof head, "glDiscardFramebuffer(0x%04X, %d, ", target, count);
    gRecording->calls.push_back(head + list + "])");
    if (gRecording->forward && gLoaded.DiscardFramebuffer != nullptr)
        gLoaded.DiscardFramebuffer(target, count, attachments);
}

void AnswerBindFramebuffer(uint32_t target, uint32_t framebuffer)
{
    Recorder{"BindFramebuffer"}(target, framebuffer);
    if (gRecording->forward)
        return gLoaded.BindFramebuffer(target, framebuffer);
    // Other targets are logged but leave the remembered binding alone. When forwarding, the
    // context answers the query, so the map is not written.
    if (target == GL_FRAMEBUFFER)
        gRecording->integers[GL_FRAMEBUFFER_BINDING] = static_cast<int>(framebuffer);
}

void AnswerBindRenderbuffer(uint32_t target, uint32_t renderbuffer)
{
    Recorder{"BindRenderbuffer"}(target, renderbuffer);
    if (gRecording->forward)
        return gLoaded.BindRenderbuffer(target, renderbuffer);
    gRecording->integers[GL_RENDERBUFFER_BINDING] = static_cast<int>(renderbuffer);
}

uint32_t AnswerGetError()
{
    Recorder{"GetError"}();
    if (gRecording->forward)
        return gLoaded.GetError();
    const uint32_t error = gRecording->error;
    // Cleared on reading, so a loop that reads errors until GL_NO_ERROR ends after the one that
    // was set.
    gRecording->error = GL_NO_ERROR;
    return error;
}

uint32_t AnswerCreateProgram()
{
    Recorder{"CreateProgram"}();
    // Takes from the same counter as the glGen names; the default answer of 0 would mean a failed
    // creation in GL.
    return gRecording->forward ? gLoaded.CreateProgram() : gRecording->nextName++;
}

uint32_t AnswerCreateShader(uint32_t type)
{
    Recorder{"CreateShader"}(type);
    return gRecording->forward ? gLoaded.CreateShader(type) : gRecording->nextName++;
}

uint32_t AnswerCheckFramebufferStatus(uint32_t target)
{
    Recorder{"CheckFramebufferStatus"}(target);
    return gRecording->forward ? gLoaded.CheckFramebufferStatus(target) : GL_FRAMEBUFFER_COMPLETE;
}

void AnswerGetIntegerv(uint32_t name, int* value)
{
    Recorder{"GetIntegerv"}(name, value);
    if (gRecording->forward)
        return gLoaded.GetIntegerv(name, value);
    auto found = gRecording->integers.find(name);
    if (found != gRecording->integers.end())
        *value = found->second;
}

// Without a context, the integers set for the parameter name answer.
void AnswerGetRenderbufferParameteriv(uint32_t target, uint32_t name, int* value)
{
    Recorder{"GetRenderbufferParameteriv"}(target, name, value);
    if (gRecording->forward)
        return gLoaded.GetRenderbufferParameteriv(target, name, value);
    auto found = gRecording->integers.find(name);
    if (found != gRecording->integers.end())
        *value = found->second;
}

void AnswerGetFloatv(uint32_t name, float* value)
{
    Recorder{"GetFloatv"}(name, value);
    if (gRecording->forward)
        return gLoaded.GetFloatv(name, value);
    auto found = gRecording->floats.find(name);
    if (found != gRecording->floats.end())
        *value = found->second;
}

const unsigned char* AnswerGetString(uint32_t name)
{
    Recorder{"GetString"}(name);
    if (gRecording->forward)
        return gLoaded.GetString(name);
    auto found = gRecording->strings.find(name);
    if (found == gRecording->strings.end())
        return nullptr;
    return reinterpret_cast<const unsigned char*>(found->second.c_str());
}

// Takes the signature from the type asked for, and nothing checks it against the function found.
// Null when EGL has no function for the name.
template <class Function> Function LoadExtension(const char* name)
{
    return reinterpret_cast<Function>(eglGetProcAddress(name));
}
} // namespace

GlesApi& GetGlesApi()
{
    return gTable;
}

bool LoadGlesApi(int api)
{
    // Filled aside, so that a failed load leaves gTable, gLoaded and any recording as they were.
    GlesApi table;
#define ORVEX_GLES_CORE(name) table.name = &::gl##name;
    // These names are resolved at link time, so none can turn out missing here; for API 1 the
    // framebuffer entries are replaced further down.
    ORVEX_GLES_CORE(ActiveTexture)
    ORVEX_GLES_CORE(BindBuffer)
    ORVEX_GLES_CORE(BindFramebuffer)
    ORVEX_GLES_CORE(BindRenderbuffer)
    ORVEX_GLES_CORE(BindTexture)
    ORVEX_GLES_CORE(BlendEquationSeparate)
    ORVEX_GLES_CORE(BlendFuncSeparate)
    ORVEX_GLES_CORE(BufferData)
    ORVEX_GLES_CORE(BufferSubData)
    ORVEX_GLES_CORE(CheckFramebufferStatus)
    ORVEX_GLES_CORE(CompressedTexImage2D)
    ORVEX_GLES_CORE(CopyTexSubImage2D)
    ORVEX_GLES_CORE(GenerateMipmap)
    ORVEX_GLES_CORE(GetFramebufferAttachmentParameteriv)
    ORVEX_GLES_CORE(GetRenderbufferParameteriv)
    ORVEX_GLES_CORE(Clear)
    ORVEX_GLES_CORE(ClearColor)
    ORVEX_GLES_CORE(ClearDepthf)
    ORVEX_GLES_CORE(ClearStencil)
    ORVEX_GLES_CORE(ColorMask)
    ORVEX_GLES_CORE(CullFace)
    ORVEX_GLES_CORE(DeleteBuffers)
    ORVEX_GLES_CORE(DeleteFramebuffers)
    ORVEX_GLES_CORE(DeleteRenderbuffers)
    ORVEX_GLES_CORE(DeleteTextures)
    ORVEX_GLES_CORE(DepthFunc)
    ORVEX_GLES_CORE(DepthMask)
    ORVEX_GLES_CORE(Disable)
    ORVEX_GLES_CORE(DisableVertexAttribArray)
    ORVEX_GLES_CORE(DrawArrays)
    ORVEX_GLES_CORE(DrawElements)
    ORVEX_GLES_CORE(Enable)
    ORVEX_GLES_CORE(EnableVertexAttribArray)
    ORVEX_GLES_CORE(Finish)
    ORVEX_GLES_CORE(Flush)
    ORVEX_GLES_CORE(FramebufferRenderbuffer)
    ORVEX_GLES_CORE(FramebufferTexture2D)
    ORVEX_GLES_CORE(FrontFace)
    ORVEX_GLES_CORE(GenBuffers)
    ORVEX_GLES_CORE(GenFramebuffers)
    ORVEX_GLES_CORE(GenRenderbuffers)
    ORVEX_GLES_CORE(GenTextures)
    ORVEX_GLES_CORE(GetError)
    ORVEX_GLES_CORE(GetFloatv)
    ORVEX_GLES_CORE(GetIntegerv)
    ORVEX_GLES_CORE(GetString)
    ORVEX_GLES_CORE(PixelStorei)
    ORVEX_GLES_CORE(PolygonOffset)
    ORVEX_GLES_CORE(ReadPixels)
    ORVEX_GLES_CORE(RenderbufferStorage)
    ORVEX_GLES_CORE(Scissor)
    ORVEX_GLES_CORE(StencilFunc)
    ORVEX_GLES_CORE(StencilFuncSeparate)
    ORVEX_GLES_CORE(StencilMask)
    ORVEX_GLES_CORE(StencilOp)
    ORVEX_GLES_CORE(StencilOpSeparate)
    ORVEX_GLES_CORE(TexImage2D)
    ORVEX_GLES_CORE(TexSubImage2D)
    ORVEX_GLES_CORE(TexParameterf)
    ORVEX_GLES_CORE(TexParameteri)
    ORVEX_GLES_CORE(UseProgram)
    ORVEX_GLES_CORE(VertexAttribPointer)
    ORVEX_GLES_CORE(Viewport)
#define ORVEX_GLES_PROGRAM_CORE(ret, name, params, args) ORVEX_GLES_CORE(name)
    ORVEX_GLES_PROGRAM_ENTRY_POINTS(ORVEX_GLES_PROGRAM_CORE)
#undef ORVEX_GLES_PROGRAM_CORE
#undef ORVEX_GLES_CORE
    // An OpenGL ES 1.1 context reaches framebuffer objects through the OES
    // extension, whose names carry the suffix.
    if (api == 1)
    {
        bool loaded = true;
// The lookup stands to the left of && loaded, so the remaining names are still looked up after a
// miss, and one miss keeps loaded false.
#define ORVEX_GLES_OES(name)                                                                                           \
    loaded = (table.name = LoadExtension<decltype(table.name)>("gl" #name "OES")) != nullptr && loaded;
        ORVEX_GLES_OES(GenFramebuffers)
        ORVEX_GLES_OES(DeleteFramebuffers)
        ORVEX_GLES_OES(BindFramebuffer)
        ORVEX_GLES_OES(FramebufferRenderbuffer)
        ORVEX_GLES_OES(FramebufferTexture2D)
        ORVEX_GLES_OES(CheckFramebufferStatus)
        ORVEX_GLES_OES(GenRenderbuffers)
        ORVEX_GLES_OES(DeleteRenderbuffers)
        ORVEX_GLES_OES(BindRenderbuffer)
        ORVEX_GLES_OES(RenderbufferStorage)
        ORVEX_GLES_OES(GenerateMipmap)
        ORVEX_GLES_OES(GetFramebufferAttachmentParameteriv)
        ORVEX_GLES_OES(GetRenderbufferParameteriv)
#undef ORVEX_GLES_OES
        // The fixed-function pipeline is reached by name, so that no
        // second GL library is linked beside the OpenGL ES 2.0 one.
#define ORVEX_GLES_FIXED(ret, name, params, args)                                                                      \
    loaded = (table.name = LoadExtension<decltype(table.name)>("gl" #name)) != nullptr && loaded;
        ORVEX_GLES_FIXED_FUNCTION_ENTRY_POINTS(ORVEX_GLES_FIXED)
#undef ORVEX_GLES_FIXED
        if (!loaded)
            return false;
    }
    // Optional: a null result is stored as it is and does not fail the load, unlike the entries
    // fetched for API 1 above.
    table.MapBuffer = LoadExtension<decltype(table.MapBuffer)>("glMapBufferOES");
    table.UnmapBuffer = LoadExtension<decltype(table.UnmapBuffer)>("glUnmapBufferOES");
    table.BindVertexArray = LoadExtension<decltype(table.BindVertexArray)>("glBindVertexArrayOES");
    table.GenVertexArrays = LoadExtension<decltype(table.GenVertexArrays)>("glGenVertexArraysOES");
    table.DeleteVertexArrays = LoadExtension<decltype(table.DeleteVertexArrays)>("glDeleteVertexArraysOES");
    // These exist only when the context lists them: an entry point found by
    // name says nothing about the context.
    const unsigned char* listed = table.GetString(GL_EXTENSIONS);
    const char* extensions = listed != nullptr ? reinterpret_cast<const char*>(listed) : "";
    if (FindGLExtension(extensions, "GL_EXT_discard_framebuffer"))
        table.DiscardFramebuffer = LoadExtension<decltype(table.DiscardFramebuffer)>("glDiscardFramebufferEXT");
    if (FindGLExtension(extensions, "GL_APPLE_framebuffer_multisample"))
    {
        table.RenderbufferStorageMultisample =
            LoadExtension<decltype(table.RenderbufferStorageMultisample)>("glRenderbufferStorageMultisampleAPPLE");
        table.ResolveMultisampleFramebuffer =
            LoadExtension<decltype(table.ResolveMultisampleFramebuffer)>("glResolveMultisampleFramebufferAPPLE");
    }
    // From here nothing fails. Both tables get the new entries: gTable so that no recording
    // function is left in it once the record is gone, gLoaded so that a later layer forwards to
    // this context.
    gRecording.reset();
    gLoaded = table;
    gTable = table;
    return true;
}

const char* GetGlesExtensions()
{
    // Null before the first load. With a layer installed the query itself is recorded and adds
    // glGetString(0x1F03) to the calls.
    if (gTable.GetString == nullptr)
        return "";
    const unsigned char* listed = gTable.GetString(GL_EXTENSIONS);
    return listed != nullptr ? reinterpret_cast<const char*>(listed) : "";
}

GlesRecording& InstallGlesRecording(bool forward)
{
    // Replaces an earlier record, which ends references to it. gLoaded is not touched, so
    // installing twice still forwards to the loaded entries and not to a recording function.
    gRecording = std::make_unique<GlesRecording>();
    gRecording->forward = forward;
#define ORVEX_GLES_INSTALL(ret, name, params, args) gTable.name = &Record##name;
    // Has to run before the assignments below: they override the general functions for the entries
    // that need their own answer, and the reverse order would lose them.
    ORVEX_GLES_ENTRY_POINTS(ORVEX_GLES_INSTALL)
#undef ORVEX_GLES_INSTALL
    gTable.GenBuffers = &AnswerGenBuffers;
    gTable.GenFramebuffers = &AnswerGenFramebuffers;
    gTable.GenRenderbuffers = &AnswerGenRenderbuffers;
    gTable.GenTextures = &AnswerGenTextures;
    gTable.GenVertexArrays = &AnswerGenVertexArrays;
    gTable.CreateProgram = &AnswerCreateProgram;
    gTable.CreateShader = &AnswerCreateShader;
    gTable.CheckFramebufferStatus = &AnswerCheckFramebufferStatus;
    gTable.DiscardFramebuffer = &AnswerDiscardFramebuffer;
    gTable.BindFramebuffer = &AnswerBindFramebuffer;
    gTable.BindRenderbuffer = &AnswerBindRenderbuffer;
    gTable.GetError = &AnswerGetError;
    gTable.GetIntegerv = &AnswerGetIntegerv;
    gTable.GetFloatv = &AnswerGetFloatv;
    gTable.GetRenderbufferParameteriv = &AnswerGetRenderbufferParameteriv;
    gTable.GetString = &AnswerGetString;
    return *gRecording;
}

void RemoveGlesRecording()
{
    // The table goes back first, so no entry leads to a recording function once the record is
    // gone. Before any load this restores null entries.
    gTable = gLoaded;
    gRecording.reset();
}

GlesRecording* GetGlesRecording()
{
    return gRecording.get();
}
