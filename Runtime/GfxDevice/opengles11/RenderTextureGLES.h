#pragma once

// Render surfaces of the OpenGL ES 1.1 device: a colour surface is a 2D GL
// texture (or, for a depth format, only its recorded fields), a depth surface
// a depth renderbuffer; every render texture is drawn through the device's
// one render-target framebuffer, whose attachments change with the target.
// The binding state is process-wide. Main thread only.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

struct RenderSurfaceGLES
{
    int textureName = 0;
    int width = 0;
    int height = 0;
    bool isColor = false;
    uint32_t renderbuffer = 0;
    // A render-texture format for colour surfaces, a depth-buffer format for
    // depth surfaces.
    int format = 0;
    // Colour surfaces: 1 cube, 2 mip maps, 4 sRGB.
    UInt32 flags = 0;
};

RenderSurfaceGLES* GetRenderSurfaceGLES(RenderSurfaceHandle handle);

RenderSurfaceHandle CreateRenderColorSurfaceGLES(TextureID texture, int width, int height, UInt32 flags, int format);
RenderSurfaceHandle CreateRenderDepthSurfaceGLES(TextureID texture, int width, int height, int depthFormat);
// Deletes the surface's GL objects (a bound surface first gives way to the
// back buffer, with an error logged) and clears the handle.
void DestroyRenderSurfaceGLES(RenderSurfaceHandle& surface);
// Binds the surfaces through framebuffer, or the back buffer when either is
// missing; false (no GL call) when nothing changed.
bool SetRenderTargetsGLES(RenderSurfaceHandle color, RenderSurfaceHandle depth, int mipLevel, uint32_t framebuffer);
RenderSurfaceHandle GetBoundColorSurfaceGLES();
RenderSurfaceHandle GetBoundDepthSurfaceGLES();
// No surface bound, mip -1 (a new device starts so).
void ResetRenderSurfaceBindingGLES();
// False while a colour surface of a depth format (1 or 3) is bound.
bool IsColorWriteAllowedGLES();
// The bound colour surface's format, or the bound framebuffer's
// (GetFramebufferColorFormat, shared with the ES 2 surfaces).
int GetCurrentColorFormatGLES();
// The framebuffer bound in GL, or gDefaultFBO when the query fails.
int GetCurrentFramebufferGLES();
// Copies the rectangle of the current target into the colour surface's
// texture, unless the main surface resolves straight into it.
bool GrabIntoRenderTextureGLES(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height, uint32_t framebuffer);
