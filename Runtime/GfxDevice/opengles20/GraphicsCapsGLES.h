#pragma once

// The capability probes of the OpenGL ES devices: the step both share (the
// driver strings, the extension list and the video-memory estimate), the
// extension test, and the OpenGL ES 2.0 probe. They run with the device's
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
// The OpenGL ES 2.0 probe, in full.
void InitGLES20Caps(GraphicsCaps& caps);
