/*
 * Turns one macro list of GL entry points into a table of function pointers, and declares the
 * calls that fill it, wrap it and restore it. Each list entry carries the return type, name,
 * parameters and argument names, so the fields here, the recording functions and their
 * installation expand from the same text and cannot drift apart. Callers take the table from
 * GetGlesApi and call through its pointers, so replacing its contents redirects them without any
 * change on their side. LoadGlesApi has to succeed before calls can reach GL; a recording that
 * does not forward works over an empty table too.
 */
#pragma once

// The one table of OpenGL ES entry points that the main surface and the
// OpenGL ES devices reach GL through, filled from the current context when
// the context is made (and again when a device is made). Types are the plain
// integer types GL's own types stand for on this platform, so that no GL
// header is needed here.
//
// An OpenGL ES 1.1 context gets the framebuffer-object entries of the OES
// extension (Mesa's ES 2 context does not list it; the enum values of both
// forms are the same). Entries of extensions (buffer mapping, vertex-array
// objects, multisampled renderbuffers with their resolve, framebuffer
// discard) are null where the context lacks them.
//
// A recording layer can be installed over the table: every call is logged as
// "glName(arg, ...)" (unsigned values in hex as 0x%04X, signed ones in
// decimal, floats with %g, pointers as "ptr" or "null", names passed in
// (const char*) in double quotes; the attachments of glDiscardFramebuffer
// listed as "[0x8CE0, ...]") and then either forwarded to the loaded entry
// points (an entry the context lacks is only recorded) or, without a
// context, answered from values a test sets (queries, the next error), fresh
// names (glGen*, glCreate*), GL_FRAMEBUFFER_COMPLETE and GL_NO_ERROR; without
// a context the last GL_FRAMEBUFFER and GL_RENDERBUFFER bindings are kept as
// the answers to their binding queries. Main thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// X(return type, name, parameter list, argument list)
#define ORVEX_GLES_ENTRY_POINTS(X)                                                                                     \
    X(void, ActiveTexture, (uint32_t texture), (texture))                                                              \
    X(void, BindBuffer, (uint32_t target, uint32_t buffer), (target, buffer))                                          \
    X(void, BindFramebuffer, (uint32_t target, uint32_t framebuffer), (target, framebuffer))                           \
    X(void, BindRenderbuffer, (uint32_t target, uint32_t renderbuffer), (target, renderbuffer))                        \
    X(void, BindTexture, (uint32_t target, uint32_t texture), (target, texture))                                       \
    X(void, BindVertexArray, (uint32_t array), (array))                                                                \
    X(void, BlendEquationSeparate, (uint32_t modeRGB, uint32_t modeAlpha), (modeRGB, modeAlpha))                       \
    X(void, BlendFuncSeparate, (uint32_t srcRGB, uint32_t dstRGB, uint32_t srcAlpha, uint32_t dstAlpha),               \
      (srcRGB, dstRGB, srcAlpha, dstAlpha))                                                                            \
    X(void, BufferData, (uint32_t target, ptrdiff_t size, const void* data, uint32_t usage),                           \
      (target, size, data, usage))                                                                                     \
    X(void, BufferSubData, (uint32_t target, intptr_t offset, ptrdiff_t size, const void* data),                       \
      (target, offset, size, data))                                                                                    \
    X(void, CopyTexSubImage2D,                                                                                         \
      (uint32_t target, int level, int xoffset, int yoffset, int x, int y, int width, int height),                     \
      (target, level, xoffset, yoffset, x, y, width, height))                                                          \
    X(void, CompressedTexImage2D,                                                                                      \
      (uint32_t target, int level, uint32_t internalFormat, int width, int height, int border, int imageSize,          \
       const void* data),                                                                                              \
      (target, level, internalFormat, width, height, border, imageSize, data))                                         \
    X(uint32_t, CheckFramebufferStatus, (uint32_t target), (target))                                                   \
    X(void, Clear, (uint32_t mask), (mask))                                                                            \
    X(void, ClearColor, (float red, float green, float blue, float alpha), (red, green, blue, alpha))                  \
    X(void, ClearDepthf, (float depth), (depth))                                                                       \
    X(void, ClearStencil, (int stencil), (stencil))                                                                    \
    X(void, ColorMask, (uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha), (red, green, blue, alpha))           \
    X(void, CullFace, (uint32_t mode), (mode))                                                                         \
    X(void, DeleteBuffers, (int count, const uint32_t* buffers), (count, buffers))                                     \
    X(void, DeleteFramebuffers, (int count, const uint32_t* framebuffers), (count, framebuffers))                      \
    X(void, DeleteRenderbuffers, (int count, const uint32_t* renderbuffers), (count, renderbuffers))                   \
    X(void, DeleteTextures, (int count, const uint32_t* textures), (count, textures))                                  \
    X(void, DeleteVertexArrays, (int count, const uint32_t* arrays), (count, arrays))                                  \
    X(void, DepthFunc, (uint32_t func), (func))                                                                        \
    X(void, DepthMask, (uint8_t flag), (flag))                                                                         \
    X(void, Disable, (uint32_t cap), (cap))                                                                            \
    X(void, DisableVertexAttribArray, (uint32_t index), (index))                                                       \
    X(void, DiscardFramebuffer, (uint32_t target, int count, const uint32_t* attachments),                             \
      (target, count, attachments))                                                                                    \
    X(void, DrawArrays, (uint32_t mode, int first, int count), (mode, first, count))                                   \
    X(void, DrawElements, (uint32_t mode, int count, uint32_t type, const void* indices),                              \
      (mode, count, type, indices))                                                                                    \
    X(void, Enable, (uint32_t cap), (cap))                                                                             \
    X(void, EnableVertexAttribArray, (uint32_t index), (index))                                                        \
    X(void, Finish, (), ())                                                                                            \
    X(void, Flush, (), ())                                                                                             \
    X(void, FramebufferRenderbuffer,                                                                                   \
      (uint32_t target, uint32_t attachment, uint32_t renderbufferTarget, uint32_t renderbuffer),                      \
      (target, attachment, renderbufferTarget, renderbuffer))                                                          \
    X(void, FramebufferTexture2D,                                                                                      \
      (uint32_t target, uint32_t attachment, uint32_t textureTarget, uint32_t texture, int level),                     \
      (target, attachment, textureTarget, texture, level))                                                             \
    X(void, FrontFace, (uint32_t mode), (mode))                                                                        \
    X(void, GenerateMipmap, (uint32_t target), (target))                                                               \
    X(void, GenBuffers, (int count, uint32_t* buffers), (count, buffers))                                              \
    X(void, GenFramebuffers, (int count, uint32_t* framebuffers), (count, framebuffers))                               \
    X(void, GenRenderbuffers, (int count, uint32_t* renderbuffers), (count, renderbuffers))                            \
    X(void, GenTextures, (int count, uint32_t* textures), (count, textures))                                           \
    X(void, GenVertexArrays, (int count, uint32_t* arrays), (count, arrays))                                           \
    X(uint32_t, GetError, (), ())                                                                                      \
    X(void, GetFramebufferAttachmentParameteriv, (uint32_t target, uint32_t attachment, uint32_t name, int* value),    \
      (target, attachment, name, value))                                                                               \
    X(void, GetRenderbufferParameteriv, (uint32_t target, uint32_t name, int* value), (target, name, value))           \
    X(void, GetFloatv, (uint32_t name, float* value), (name, value))                                                   \
    X(void, GetIntegerv, (uint32_t name, int* value), (name, value))                                                   \
    X(const unsigned char*, GetString, (uint32_t name), (name))                                                        \
    X(void*, MapBuffer, (uint32_t target, uint32_t access), (target, access))                                          \
    X(void, PixelStorei, (uint32_t name, int value), (name, value))                                                    \
    X(void, PolygonOffset, (float factor, float units), (factor, units))                                               \
    X(void, ReadPixels, (int x, int y, int width, int height, uint32_t format, uint32_t type, void* pixels),           \
      (x, y, width, height, format, type, pixels))                                                                     \
    X(void, RenderbufferStorage, (uint32_t target, uint32_t format, int width, int height),                            \
      (target, format, width, height))                                                                                 \
    X(void, RenderbufferStorageMultisample, (uint32_t target, int samples, uint32_t format, int width, int height),    \
      (target, samples, format, width, height))                                                                        \
    X(void, ResolveMultisampleFramebuffer, (), ())                                                                     \
    X(void, Scissor, (int x, int y, int width, int height), (x, y, width, height))                                     \
    X(void, StencilFunc, (uint32_t func, int ref, uint32_t mask), (func, ref, mask))                                   \
    X(void, StencilFuncSeparate, (uint32_t face, uint32_t func, int ref, uint32_t mask), (face, func, ref, mask))      \
    X(void, StencilMask, (uint32_t mask), (mask))                                                                      \
    X(void, StencilOp, (uint32_t fail, uint32_t zfail, uint32_t zpass), (fail, zfail, zpass))                          \
    X(void, StencilOpSeparate, (uint32_t face, uint32_t fail, uint32_t zfail, uint32_t zpass),                         \
      (face, fail, zfail, zpass))                                                                                      \
    X(void, TexImage2D,                                                                                                \
      (uint32_t target, int level, int internalFormat, int width, int height, int border, uint32_t format,             \
       uint32_t type, const void* pixels),                                                                             \
      (target, level, internalFormat, width, height, border, format, type, pixels))                                    \
    X(void, TexSubImage2D,                                                                                             \
      (uint32_t target, int level, int x, int y, int width, int height, uint32_t format, uint32_t type,                \
       const void* pixels),                                                                                            \
      (target, level, x, y, width, height, format, type, pixels))                                                      \
    X(void, TexParameterf, (uint32_t target, uint32_t name, float value), (target, name, value))                       \
    X(void, TexParameteri, (uint32_t target, uint32_t name, int value), (target, name, value))                         \
    X(uint8_t, UnmapBuffer, (uint32_t target), (target))                                                               \
    X(void, UseProgram, (uint32_t program), (program))                                                                 \
    X(void, VertexAttribPointer,                                                                                       \
      (uint32_t index, int size, uint32_t type, uint8_t normalized, int stride, const void* pointer),                  \
      (index, size, type, normalized, stride, pointer))                                                                \
    X(void, Viewport, (int x, int y, int width, int height), (x, y, width, height))                                    \
    ORVEX_GLES_PROGRAM_ENTRY_POINTS(X)                                                                                 \
    ORVEX_GLES_FIXED_FUNCTION_ENTRY_POINTS(X)

// The fixed-function entry points of an OpenGL ES 1.1 context (null in the
// table of an OpenGL ES 2.0 context). GL's fixed-point type is int.
#define ORVEX_GLES_FIXED_FUNCTION_ENTRY_POINTS(X)                                                                      \
    X(void, AlphaFunc, (uint32_t func, float ref), (func, ref))                                                        \
    X(void, BlendFunc, (uint32_t src, uint32_t dst), (src, dst))                                                       \
    X(void, ClientActiveTexture, (uint32_t texture), (texture))                                                        \
    X(void, Color4f, (float red, float green, float blue, float alpha), (red, green, blue, alpha))                     \
    X(void, ColorPointer, (int size, uint32_t type, int stride, const void* pointer), (size, type, stride, pointer))   \
    X(void, DisableClientState, (uint32_t array), (array))                                                             \
    X(void, EnableClientState, (uint32_t array), (array))                                                              \
    X(void, Fogf, (uint32_t name, float value), (name, value))                                                         \
    X(void, Fogfv, (uint32_t name, const float* values), (name, values))                                               \
    X(void, Fogx, (uint32_t name, int value), (name, value))                                                           \
    X(void, Hint, (uint32_t target, uint32_t mode), (target, mode))                                                    \
    X(void, LightModelf, (uint32_t name, float value), (name, value))                                                  \
    X(void, LightModelfv, (uint32_t name, const float* values), (name, values))                                        \
    X(void, Lightf, (uint32_t light, uint32_t name, float value), (light, name, value))                                \
    X(void, Lightfv, (uint32_t light, uint32_t name, const float* values), (light, name, values))                      \
    X(void, LoadIdentity, (), ())                                                                                      \
    X(void, LoadMatrixf, (const float* matrix), (matrix))                                                              \
    X(void, Materialf, (uint32_t face, uint32_t name, float value), (face, name, value))                               \
    X(void, Materialfv, (uint32_t face, uint32_t name, const float* values), (face, name, values))                     \
    X(void, MatrixMode, (uint32_t mode), (mode))                                                                       \
    X(void, NormalPointer, (uint32_t type, int stride, const void* pointer), (type, stride, pointer))                  \
    X(void, TexCoordPointer, (int size, uint32_t type, int stride, const void* pointer),                               \
      (size, type, stride, pointer))                                                                                   \
    X(void, TexEnvf, (uint32_t target, uint32_t name, float value), (target, name, value))                             \
    X(void, TexEnvfv, (uint32_t target, uint32_t name, const float* values), (target, name, values))                   \
    X(void, TexEnvi, (uint32_t target, uint32_t name, int value), (target, name, value))                               \
    X(void, VertexPointer, (int size, uint32_t type, int stride, const void* pointer), (size, type, stride, pointer))

// The shader and program entry points of the GLSL programs.
#define ORVEX_GLES_PROGRAM_ENTRY_POINTS(X)                                                                             \
    X(void, AttachShader, (uint32_t program, uint32_t shader), (program, shader))                                      \
    X(void, BindAttribLocation, (uint32_t program, uint32_t index, const char* name), (program, index, name))          \
    X(void, CompileShader, (uint32_t shader), (shader))                                                                \
    X(uint32_t, CreateProgram, (), ())                                                                                 \
    X(uint32_t, CreateShader, (uint32_t type), (type))                                                                 \
    X(void, DeleteProgram, (uint32_t program), (program))                                                              \
    X(void, DeleteShader, (uint32_t shader), (shader))                                                                 \
    X(void, GetActiveAttrib,                                                                                           \
      (uint32_t program, uint32_t index, int bufSize, int* length, int* size, uint32_t* type, char* name),             \
      (program, index, bufSize, length, size, type, name))                                                             \
    X(void, GetActiveUniform,                                                                                          \
      (uint32_t program, uint32_t index, int bufSize, int* length, int* size, uint32_t* type, char* name),             \
      (program, index, bufSize, length, size, type, name))                                                             \
    X(int, GetAttribLocation, (uint32_t program, const char* name), (program, name))                                   \
    X(void, GetProgramInfoLog, (uint32_t program, int bufSize, int* length, char* log),                                \
      (program, bufSize, length, log))                                                                                 \
    X(void, GetProgramiv, (uint32_t program, uint32_t name, int* value), (program, name, value))                       \
    X(void, GetShaderInfoLog, (uint32_t shader, int bufSize, int* length, char* log), (shader, bufSize, length, log))  \
    X(void, GetShaderSource, (uint32_t shader, int bufSize, int* length, char* source),                                \
      (shader, bufSize, length, source))                                                                               \
    X(void, GetShaderiv, (uint32_t shader, uint32_t name, int* value), (shader, name, value))                          \
    X(int, GetUniformLocation, (uint32_t program, const char* name), (program, name))                                  \
    X(void, GetUniformiv, (uint32_t program, int location, int* value), (program, location, value))                    \
    X(void, LinkProgram, (uint32_t program), (program))                                                                \
    X(void, ShaderSource, (uint32_t shader, int count, const char* const* strings, const int* lengths),                \
      (shader, count, strings, lengths))                                                                               \
    X(void, Uniform1fv, (int location, int count, const float* value), (location, count, value))                       \
    X(void, Uniform1i, (int location, int value), (location, value))                                                   \
    X(void, Uniform2fv, (int location, int count, const float* value), (location, count, value))                       \
    X(void, Uniform3fv, (int location, int count, const float* value), (location, count, value))                       \
    X(void, Uniform4fv, (int location, int count, const float* value), (location, count, value))                       \
    X(void, UniformMatrix3fv, (int location, int count, uint8_t transpose, const float* value),                        \
      (location, count, transpose, value))                                                                             \
    X(void, UniformMatrix4fv, (int location, int count, uint8_t transpose, const float* value),                        \
      (location, count, transpose, value))

// A plain value type: assignment copies every pointer, which is how LoadGlesApi publishes a
// finished table and how RemoveGlesRecording puts the loaded one back. An entry of an optional
// extension has to be compared with null before it is called, because null there is an ordinary
// outcome and not a failed load. While a recording is installed that comparison says nothing about
// the context, since a recording function stands in every entry; MapBuffer then returns null
// itself when there is no loaded function to forward to or the record answers on its own.
struct GlesApi
{
// For DepthFunc this yields void(*DepthFunc) (uint32_t func) = nullptr; the argument names are
// needed only by the recording functions. The null initializer matters to LoadGlesApi, which fills
// a fresh local table: entries it does not write, such as the fixed-function ones for API 2, stay
// null. The field types also check the loader, as assigning a linked gl function compiles only
// when its signature matches the list. Entries fetched by name get no such check, since
// LoadExtension casts to whatever type the field has, so their parameters in the list have to be
// written with care.
#define ORVEX_GLES_FIELD(ret, name, params, args) ret(*name) params = nullptr;
    // The main list ends by expanding the program and the fixed-function lists, so the struct has
    // the same fields whichever API is loaded. A new entry in one of those two lists is also
    // loaded without further work, the first from the linked library, the second by name for API
    // 1, where a missing one fails the load. A new entry written directly in the main list gets
    // its field, recording function and installation, but stays null after loading until
    // LoadGlesApi gains a line for it. The order of the list sets only the order of the fields.
    ORVEX_GLES_ENTRY_POINTS(ORVEX_GLES_FIELD)
#undef ORVEX_GLES_FIELD
};

// The table the surface and the devices call; every entry null until one is
// loaded.
GlesApi& GetGlesApi();
// Fills the table from the current context of the given API (2 OpenGL ES
// 2.0, 1 OpenGL ES 1.1) and removes any recording layer. False (table
// unchanged) when an entry that every context has is missing.
bool LoadGlesApi(int api = 2);
// The context's extension string (GL_EXTENSIONS); "" without one.
const char* GetGlesExtensions();

// The recording layer over the table.
struct GlesRecording
{
    // Forward to the loaded entry points; false answers from the values below.
    bool forward = false;
    // One line for each call, in call order, appended before the call is forwarded or answered.
    // Neither return values nor results written through pointers appear. Unsigned arguments of
    // every width use the hex form, so glColorMask with 1, 1, 1, 0 reads glColorMask(0x0001,
    // 0x0001, 0x0001, 0x0000), while the signed ones of glViewport read glViewport(0, 0, 640,
    // 480). The layer does not shorten the list, so it grows until the user of the record clears
    // it or the record is replaced or removed; clearing it leaves names, query values and
    // remembered bindings as they are.
    std::vector<std::string> calls;
    // Keyed by the GL parameter name and shared by glGetIntegerv and glGetRenderbufferParameteriv,
    // so one value answers both, whatever the target. A name not in the map leaves the caller's
    // variable as it was. Without forwarding, glBindFramebuffer and glBindRenderbuffer write their
    // binding entries here: after framebuffer 5 is bound to GL_FRAMEBUFFER, a query of
    // GL_FRAMEBUFFER_BINDING gives 5, and a value set by hand under that name is overwritten. One
    // integer is stored for each name, so a query such as GL_VIEWPORT fills only the first
    // element. glGetShaderiv and glGetProgramiv do not read the map.
    std::map<uint32_t, int> integers;
    // Answers glGetFloatv alone, and only while the record does not forward. GL itself converts
    // between integer and float queries, but here the two maps are separate: a limit stored in
    // integers is not found by a float query, so it has to be set in both when code asks for it
    // both ways. An absent name leaves the caller's variable untouched and does not set error. A
    // single float is stored for each name, so a query for a range, such as
    // GL_ALIASED_LINE_WIDTH_RANGE, writes the first element and leaves the second at the caller's
    // initial value.
    std::map<uint32_t, float> floats;
    // Answers glGetString by name; an absent name gives null, which GetGlesExtensions turns into
    // an empty string. Storing GL_OES_mapbuffer under GL_EXTENSIONS, for example, makes
    // GetGlesExtensions return that text while the record does not forward. The caller receives a
    // pointer into the stored string, not a copy, so it holds until that string is changed or
    // erased or the record is destroyed; adding other names does not disturb it, because map nodes
    // stay in place. LoadGlesApi does not consult these strings: it asks the linked glGetString
    // through its own local table.
    std::map<uint32_t, std::string> strings;
    // One counter serves the glGen calls, glCreateProgram and glCreateShader, so names are unique
    // across kinds of object: glGenTextures for two textures gives 1 and 2, and a following
    // glCreateShader gives 3. It starts at 1 because GL reserves 0 for no object, and
    // GetRenderTargetFramebuffer relies on that when it takes 0 to mean not yet made. Deleting
    // objects does not give names back. A fresh record starts at 1 again, so names from an earlier
    // record can come up a second time. The counter advances only when the record does not
    // forward; otherwise the context makes the names.
    uint32_t nextName = 1;
    // Answered by the next glGetError, then cleared.
    uint32_t error = 0;
};
// Installs the layer over the loaded table (forwarding when requested) and
// returns its record; the previous record is cleared.
GlesRecording& InstallGlesRecording(bool forward);
// Puts the loaded entry points back in the table.
void RemoveGlesRecording();
// The installed record, or null when no layer is in place, so the result also tells whether calls
// are being recorded. The layer keeps ownership: the pointer, like the reference from
// InstallGlesRecording, is valid until the layer is removed, another is installed or LoadGlesApi
// succeeds; a failed load leaves the record in place. Values set through the pointer count from
// the next call on, since the recording functions look at the record each time. Switching forward
// on this way needs a table that LoadGlesApi has filled, because glGenTextures, for one, then goes
// directly to the loaded entry.
GlesRecording* GetGlesRecording();
