#pragma once

// The capability probes of the OpenGL ES devices: the steps both share (the
// driver strings, the extension list and the video-memory estimate, the
// render-texture formats), the extension test, and the OpenGL ES 2.0 probe. They run with the device's
// context current, through the GL table (GlesApi), before the device is
// constructed.

struct GraphicsCaps;

// Reads and prints the renderer, vendor, version and extension strings and
// estimates the video memory.
void InitCommonGLCaps(GraphicsCaps& caps);
// Whether the context lists the extension (whole word). The list is fetched
// once and kept; a null list answers false and is fetched again next time.
bool QueryGLExtension(const char* name);
// Tests that make a context of another kind after one was probed: forgets
// the kept extension list.
void ResetGLExtensionListForTests();
// Render-texture formats 4, 5 and 6 (5-6-5, 4-4-4-4, 5-5-5-1): each supported
// when an 8 × 8 colour texture of its pixel type with a 16-bit depth
// renderbuffer makes a complete framebuffer (through the OES framebuffer
// entries on OpenGL ES 1.1, whose enum values are the core ones). The
// caller's bindings come back and the three objects are deleted.
void ProbeRenderTextureFormatsGLES(GraphicsCaps& caps);
// The anisotropic-filtering flag from "GL_EXT_texture_filter_anisotropic"
// and its maximum level (1 without it).
void ProbeAnisotropyGLES(GraphicsCaps& caps);
// An integer of glGetIntegerv, untouched where GL leaves it so.
int ReadGLIntegerGLES(unsigned int name, int untouched);
// The OpenGL ES 2.0 probe, in full.
void InitGLES20Caps(GraphicsCaps& caps);
