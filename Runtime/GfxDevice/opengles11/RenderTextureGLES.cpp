/*
 * Creates, binds and destroys the render surfaces of the OpenGL ES 1.1 device and remembers which
 * pair is bound. Handles are plain pointers to heap-allocated RenderSurfaceGLES records.
 * SetRenderTargetsGLES compares a request with the three gBound globals, attaches or detaches GL
 * objects, then stores the new pair, which the query functions read back. A surface has to leave
 * those globals before its memory goes, so destruction switches away from a bound one before the
 * delete.
 */
#include "Runtime/GfxDevice/opengles11/RenderTextureGLES.h"

#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/RenderTextureGLES20.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

namespace
{
RenderSurfaceGLES* gBoundColor = nullptr;
RenderSurfaceGLES* gBoundDepth = nullptr;
int gBoundMip = -1;

RenderSurfaceHandle MakeHandle(RenderSurfaceGLES* surface)
{
    RenderSurfaceHandle handle;
    handle.object = reinterpret_cast<RenderSurfaceBase*>(surface);
    return handle;
}

bool IsDepthFormat(int format)
{
    return format == 1 || format == 3;
}
} // namespace

RenderSurfaceGLES* GetRenderSurfaceGLES(RenderSurfaceHandle handle)
{
    return reinterpret_cast<RenderSurfaceGLES*>(handle.object);
}

RenderSurfaceHandle CreateRenderColorSurfaceGLES(TextureID texture, int width, int height, UInt32 flags, int format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The range test has to precede the table lookup, which format indexes. A refused format
    // yields an empty handle and allocates nothing.
    if (!caps.hasRenderToTexture || format < 0 || format >= kGraphicsCapsRenderTextureFormatCount ||
        !caps.supportsRenderTextureFormat[format])
        return RenderSurfaceHandle();
    auto* surface = new RenderSurfaceGLES{static_cast<int>(texture), width, height, true, 0, format, flags};
    if (IsDepthFormat(format))
        return MakeHandle(surface);
    struct Layout
    {
        int format;
        uint32_t layout;
        uint32_t type;
    };
    static const Layout kLayouts[] = {
        {0, GL_RGBA, GL_UNSIGNED_BYTE},
        {4, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {5, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
        {6, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    };
    // The first row doubles as the fallback, so a supported format without a row, such as 2, gets
    // GL_RGBA with GL_UNSIGNED_BYTE, while 4 ends up as GL_RGB with 5-6-5 texels.
    Layout layout = kLayouts[0];
    for (const Layout& candidate : kLayouts)
        if (candidate.format == format)
            layout = candidate;
    const GlesApi& gl = GetGlesApi();
    // The calls below act on the bound texture, so the bind comes first. The filter matters too:
    // GL's default minification filter reads mip levels, and a texture without flag 2 has none,
    // which would leave it incomplete for sampling.
    GetRealGfxDevice().SetTexture(0, texture, kTexDim2D);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // OpenGL ES 1.1 requires the internal format to equal the pixel format, hence layout.layout
    // twice.
    gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<int>(layout.layout), width, height, 0, layout.layout, layout.type,
                  nullptr);
    if ((flags & 2) != 0)
        gl.GenerateMipmap(GL_TEXTURE_2D);
    return MakeHandle(surface);
}

RenderSurfaceHandle CreateRenderDepthSurfaceGLES(TextureID texture, int width, int height, int depthFormat)
{
    if (!GetGraphicsCaps().hasRenderToTexture)
        return RenderSurfaceHandle();
    auto* surface = new RenderSurfaceGLES{static_cast<int>(texture), width, height, false, 0, depthFormat, 0};
    // A depth surface backed by a texture needs no renderbuffer, and depth format 0 asks for no
    // depth at all; in both cases renderbuffer stays 0.
    if (texture == 0 && depthFormat != 0)
    {
        const GlesApi& gl = GetGlesApi();
        const uint32_t storage = depthFormat == 2 && GetGraphicsCaps().gles1.has24BitDepth ? GL_DEPTH_COMPONENT24_OES
                                                                                           : GL_DEPTH_COMPONENT16_OES;
        gl.GenRenderbuffers(1, &surface->renderbuffer);
        gl.BindRenderbuffer(GL_RENDERBUFFER_OES, surface->renderbuffer);
        gl.RenderbufferStorage(GL_RENDERBUFFER_OES, storage, width, height);
    }
    return MakeHandle(surface);
}

int GetCurrentFramebufferGLES()
{
    const GlesApi& gl = GetGlesApi();
    int framebuffer = 0;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &framebuffer);
    return gl.GetError() != GL_NO_ERROR ? gDefaultFBO : framebuffer;
}

bool SetRenderTargetsGLES(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle, int mipLevel,
                          uint32_t framebuffer)
{
    RenderSurfaceGLES* color = GetRenderSurfaceGLES(colorHandle);
    RenderSurfaceGLES* depth = GetRenderSurfaceGLES(depthHandle);
    if (color == gBoundColor && depth == gBoundDepth && mipLevel == gBoundMip)
        return false;
    const GlesApi& gl = GetGlesApi();
    // -1 means the default framebuffer is not known yet. It is read from the current binding, so
    // this has to happen before the first BindFramebuffer below.
    if (gDefaultFBO == -1)
        gl.GetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &gDefaultFBO);
    ++GetRealGfxDevice().GetFrameStats().renderTargetSwitches;
    if (color != nullptr && depth != nullptr)
    {
        gl.BindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
        if (color->textureName != 0)
            gl.FramebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D,
                                    static_cast<uint32_t>(color->textureName), 0);
        else if (color->renderbuffer != 0)
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                       color->renderbuffer);
        // With neither a texture nor a renderbuffer the name is 0, which detaches the depth buffer
        // the previous target left on the shared framebuffer.
        if (depth->textureName != 0)
            gl.FramebufferTexture2D(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_TEXTURE_2D,
                                    static_cast<uint32_t>(depth->textureName), 0);
        else
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                       depth->renderbuffer);
    }
    else
    {
        // The shared framebuffer is stripped of its colour and depth attachments before it is
        // left, so it holds on to no surface. The comparison keeps the default framebuffer's own
        // attachments out of this.
        if (GetCurrentFramebufferGLES() != gDefaultFBO)
        {
            int type = 0;
            gl.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES,
                                                   GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_OES, &type);
            if (type == GL_RENDERBUFFER_OES)
                gl.FramebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, 0);
            else
                gl.FramebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, 0);
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER_OES, static_cast<uint32_t>(gDefaultFBO));
    }
    // gBoundColor is still the outgoing surface here. Drawing went to level 0 alone, so its
    // smaller levels are rebuilt from that image once the target has been switched.
    if (gBoundColor != nullptr && (gBoundColor->flags & 2) != 0)
    {
        GetRealGfxDevice().SetTexture(0, gBoundColor->textureName, kTexDim2D);
        gl.GenerateMipmap(GL_TEXTURE_2D);
    }
    gBoundColor = color;
    gBoundDepth = depth;
    gBoundMip = mipLevel;
    return true;
}

void DestroyRenderSurfaceGLES(RenderSurfaceHandle& handle)
{
    RenderSurfaceGLES* surface = GetRenderSurfaceGLES(handle);
    if (surface == nullptr)
        return;
    if (surface->textureName != 0)
        GetRealGfxDevice().DeleteTexture(surface->textureName);
    // The switch clears gBoundColor and gBoundDepth but still reads the old colour surface, so it
    // has to run before the delete.
    if (surface == gBoundColor || surface == gBoundDepth)
    {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        SetRenderTargetsGLES(RenderSurfaceHandle(), RenderSurfaceHandle(), -1, static_cast<uint32_t>(gDefaultFBO));
    }
    if (surface->renderbuffer != 0)
        GetGlesApi().DeleteRenderbuffers(1, &surface->renderbuffer);
    delete surface;
    // Only the caller's handle is cleared; other copies keep the old address and must not be used
    // again.
    handle = RenderSurfaceHandle();
}

RenderSurfaceHandle GetBoundColorSurfaceGLES()
{
    return MakeHandle(gBoundColor);
}

RenderSurfaceHandle GetBoundDepthSurfaceGLES()
{
    return MakeHandle(gBoundDepth);
}

void ResetRenderSurfaceBindingGLES()
{
    // GL is not touched and no surface is freed. Afterwards a request for a real surface goes
    // through, while empty handles with mip -1 count as already bound.
    gBoundColor = nullptr;
    gBoundDepth = nullptr;
    gBoundMip = -1;
}

bool IsColorWriteAllowedGLES()
{
    return gBoundColor == nullptr || !IsDepthFormat(gBoundColor->format);
}

int GetCurrentColorFormatGLES()
{
    return gBoundColor != nullptr ? gBoundColor->format : GetFramebufferColorFormat();
}

bool GrabIntoRenderTextureGLES(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle, int x, int y,
                               int width, int height, uint32_t framebuffer)
{
    RenderSurfaceGLES* color = GetRenderSurfaceGLES(colorHandle);
    if (color == nullptr)
        return false;
    RenderSurfaceGLES* depth = GetRenderSurfaceGLES(depthHandle);
    const uint32_t colorTexture = IsDepthFormat(color->format) ? 0u : static_cast<uint32_t>(color->textureName);
    if (ResolveMSAAIntoFramebuffer(framebuffer, colorTexture, color->renderbuffer,
                                   depth != nullptr ? static_cast<uint32_t>(depth->textureName) : 0u,
                                   depth != nullptr ? depth->renderbuffer : 0u))
        return true;
    const GlesApi& gl = GetGlesApi();
    GetRealGfxDevice().SetTexture(0, color->textureName, kTexDim2D);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The source is the framebuffer bound in GL, starting at x, y; the destination is the texture
    // just bound, starting at its origin, so width by height has to fit inside it.
    gl.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    return true;
}
