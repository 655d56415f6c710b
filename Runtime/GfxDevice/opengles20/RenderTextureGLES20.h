#pragma once

// Render surfaces of the OpenGL ES 2.0 device: a colour surface is a 2D or
// cube texture, or a GL_RGBA4 renderbuffer for the depth colour formats; a
// depth surface is a depth texture, a depth renderbuffer or nothing. Every
// render texture is drawn through the device's one render-target framebuffer
// whose attachments are swapped on each change of target. Also the copies out
// of the current target: grabs into a render texture and read-back into an
// image. The binding state is process-wide; main thread only.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class GfxDeviceGLES20;
class ImageReference;

struct RenderSurfaceGLES20 : RenderSurfaceBase
{
    uint32_t renderbuffer = 0;
    // A render-texture colour format for colour surfaces, a depth-buffer
    // format for depth surfaces.
    int format = 0;
    // Colour surfaces: 1 cube map, 2 mip maps.
    uint32_t flags = 0;
};

enum
{
    kRenderSurfaceCube = 1,
    kRenderSurfaceMipMaps = 2,
};

// Null without render to texture or for a colour format the capabilities do
// not mark supported (formats outside 0 to 10 count as unmarked).
RenderSurfaceHandle CreateRenderColorSurfaceGLES20(GfxDeviceGLES20& device, TextureID texture, int width, int height,
                                                   int format, uint32_t flags);
RenderSurfaceHandle CreateRenderDepthSurfaceGLES20(GfxDeviceGLES20& device, TextureID texture, int width, int height,
                                                   int depthFormat);
// Nothing for a null handle. A bound surface logs an error and the back
// buffer becomes the target. The handle becomes null.
void DestroyRenderSurfaceGLES20(GfxDeviceGLES20& device, RenderSurfaceHandle& surface);
// Binds colour and depth (both given) through framebuffer, else the back
// buffer (gDefaultFBO). False, and no GL call, when nothing changed.
bool SetRenderTargetsGLES20(RenderSurfaceHandle color, RenderSurfaceHandle depth, int face, uint32_t framebuffer);
RenderSurfaceHandle GetActiveRenderColorSurfaceGLES20();
RenderSurfaceHandle GetActiveRenderDepthSurfaceGLES20();
// Forgets the bound surfaces (a new device on a new context binds nothing).
void ResetRenderSurfaceBindingGLES20();

// False while a colour surface of a depth colour format (1 or 3) is bound.
bool IsColorWriteAllowed();
// The bound colour surface's format, else GetFramebufferColorFormat.
int GetCurrentColorFormat();
// The render-texture format of the bound renderbuffer, else of the bound
// framebuffer's bit counts; 0 when none matches.
int GetFramebufferColorFormat();

// Copies (x, y, width, height) of the current target into the colour
// surface's texture at (0, 0), resolving a multisampled main surface first.
void GrabIntoRenderTextureGLES20(GfxDeviceGLES20& device, RenderSurfaceHandle color, RenderSurfaceHandle depth, int x,
                                 int y, int width, int height, uint32_t framebuffer);
// Reads (x, y, width, height) of the current target into image at
// (destX, destY), clipped to the image. Image formats 1, 3, 4 and 5; false
// for any other.
bool ReadbackImageGLES20(ImageReference& image, int x, int y, int width, int height, int destX, int destY);
