#pragma once

// The capability probe of the OpenGL ES 1.1 device, run with its context
// current, through the GL table (GlesApi), before the device is constructed.

struct GraphicsCaps;

// The probe in full: the common step of both devices, the limits, the
// extension flags, the texture and render-texture formats (the latter tried
// on the GPU) and the driver flags. Listed features that Mesa's ES 1.1
// context refuses (vertex-array objects, DXT1 uploads) count only after a
// one-off trial works.
void InitGLESCaps(GraphicsCaps& caps);
