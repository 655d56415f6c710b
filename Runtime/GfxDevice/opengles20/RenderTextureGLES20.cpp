/*
 * Creates, binds, resolves and reads back the OpenGL ES 2.0 render surfaces, with the device's
 * methods at the end forwarding to the free functions. A handle points to a heap record that names
 * a texture or a renderbuffer; creation allocates the GL storage, and attaching waits until the
 * surface is made a target. Off-screen targets share one framebuffer object passed in by the
 * device, whose attachments are exchanged at each switch. The current colour surface, depth
 * surface and face are kept in file-level variables, which decide whether a switch is needed and
 * which surface loses its role as target. They must be reset when the context's bindings are lost.
 */
#include "Runtime/GfxDevice/opengles20/RenderTextureGLES20.h"

#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <vector>

namespace
{
// The surfaces of the last target switch, null for the main framebuffer. These pointers do not own
// the records, so a surface must stop being the target before its record is deleted.
RenderSurfaceGLES20* gBoundColor = nullptr;
RenderSurfaceGLES20* gBoundDepth = nullptr;
int gBoundFace = -1;

// The cast is unchecked: the handle must be empty, which gives null, or come from one of the two
// create functions below.
RenderSurfaceGLES20* Surface(RenderSurfaceHandle handle)
{
    return static_cast<RenderSurfaceGLES20*>(handle.object);
}

// Colour surfaces of these formats have no usable colour texture: they get a renderbuffer to fill
// the colour attachment, and colour writes are reported as not allowed while they are bound.
bool IsDepthColorFormat(int format)
{
    return format == 1 || format == 3;
}

struct GLTextureFormat
{
    int internalFormat;
    uint32_t format;
    uint32_t type;
};

// The zero row is for formats without a colour texture here. Formats 1 and 3 are taken out by the
// caller before it asks.
GLTextureFormat GetColorSurfaceFormat(int format)
{
    switch (format)
    {
    case 0:
        return {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE};
    case 4:
        return {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case 5:
        return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4};
    case 6:
        return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1};
    default:
        return {0, 0, 0};
    }
}

// Renderbuffer storage and depth-texture format and type of a depth format;
// any value but 2 takes the 16-bit row.
void GetDepthSurfaceFormat(int depthFormat, uint32_t& storage, uint32_t& textureFormat, uint32_t& textureType)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Format 2 takes the best the context offers: packed 24-bit depth with 8-bit stencil first,
    // then plain 24-bit depth. With neither it also ends in the 16-bit row.
    if (depthFormat == 2 && caps.hasPackedDepthStencil)
    {
        storage = GL_DEPTH24_STENCIL8_OES;
        textureFormat = GL_DEPTH_STENCIL_OES;
        textureType = GL_UNSIGNED_INT_24_8_OES;
    }
    else if (depthFormat == 2 && caps.gles2.has24BitDepth)
    {
        storage = GL_DEPTH_COMPONENT24_OES;
        textureFormat = GL_DEPTH_COMPONENT;
        textureType = GL_UNSIGNED_INT;
    }
    else
    {
        storage = GL_DEPTH_COMPONENT16;
        textureFormat = GL_DEPTH_COMPONENT;
        textureType = GL_UNSIGNED_INT;
    }
}

// The new renderbuffer stays bound to GL_RENDERBUFFER, and the caller owns the name; for surfaces,
// DestroyRenderSurfaceGLES20 deletes it.
uint32_t MakeRenderbuffer(uint32_t storage, int width, int height)
{
    const GlesApi& gl = GetGlesApi();
    uint32_t name = 0;
    gl.GenRenderbuffers(1, &name);
    gl.BindRenderbuffer(GL_RENDERBUFFER, name);
    gl.RenderbufferStorage(GL_RENDERBUFFER, storage, width, height);
    return name;
}

// Without a screen manager the size of the main surface is used.
void GetScreenSize(int& width, int& height)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        width = screen->GetWidth();
        height = screen->GetHeight();
        return;
    }
    width = static_cast<int>(GetMainSurface().width);
    height = static_cast<int>(GetMainSurface().height);
}

// Copies from the framebuffer bound at the time of the call; x and y are the source corner, and
// the rectangle lands at 0, 0 of level 0. The texture is bound through the device rather than by a
// direct GL call, so that the device's record of the unit stays right.
void CopyIntoTexture(GfxDeviceGLES20& device, const RenderSurfaceGLES20& color, int x, int y, int width, int height)
{
    const GlesApi& gl = GetGlesApi();
    device.SetTexture(0, color.textureID, kTexDim2D);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}
} // namespace

// Gives an empty handle when the context cannot render to the format, so callers must test it. The
// range test has to come before the format indexes the capability table. The surface takes over
// the texture name: destroying the surface deletes the texture too.
RenderSurfaceHandle CreateRenderColorSurfaceGLES20(GfxDeviceGLES20& device, TextureID texture, int width, int height,
                                                   int format, uint32_t flags)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    RenderSurfaceHandle handle;
    if (!caps.hasRenderToTexture || format < 0 || format >= kGraphicsCapsRenderTextureFormatCount ||
        !caps.supportsRenderTextureFormat[format])
        return handle;

    auto* surface = new RenderSurfaceGLES20();
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->colorSurface = true;
    surface->format = format;
    surface->flags = flags;
    handle.object = surface;

    const GlesApi& gl = GetGlesApi();
    // The renderbuffer gives the framebuffer a colour attachment although nobody samples it. The
    // texture name is recorded but gets no storage here.
    if (IsDepthColorFormat(format))
    {
        surface->renderbuffer = MakeRenderbuffer(GL_RGBA4, width, height);
        return handle;
    }
    const GLTextureFormat glFormat = GetColorSurfaceFormat(format);
    const bool cube = (flags & kRenderSurfaceCube) != 0;
    device.SetTexture(0, texture, cube ? kTexDimCUBE : kTexDim2D);
    if (cube)
    {
        // Filter and wrap stay as the texture's settings apply them.
        for (uint32_t face = 0; face < 6; ++face)
            gl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, glFormat.internalFormat, width, height, 0,
                          glFormat.format, glFormat.type, nullptr);
        return handle;
    }
    // GL's default minification filter expects mipmaps, and a texture with level 0 alone would be
    // incomplete under it and sample as black. Clamping is what core OpenGL ES 2.0 requires for
    // sizes that are not powers of two.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.TexImage2D(GL_TEXTURE_2D, 0, glFormat.internalFormat, width, height, 0, glFormat.format, glFormat.type, nullptr);
    // This allocates the lower levels from undefined contents. They get real contents when
    // SetRenderTargetsGLES20 leaves the surface and generates them again.
    if (flags & kRenderSurfaceMipMaps)
    {
        PrintConsole("WARNING: Render target created with mip-map chain - potential performance penalty!\n");
        gl.GenerateMipmap(GL_TEXTURE_2D);
    }
    return handle;
}

// A texture name makes a depth texture that can be sampled, and 0 makes a renderbuffer. As with
// colour surfaces, the handle is empty when the context has no render-to-texture.
RenderSurfaceHandle CreateRenderDepthSurfaceGLES20(GfxDeviceGLES20& device, TextureID texture, int width, int height,
                                                   int depthFormat)
{
    RenderSurfaceHandle handle;
    if (!GetGraphicsCaps().hasRenderToTexture)
        return handle;
    auto* surface = new RenderSurfaceGLES20();
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->colorSurface = false;
    surface->format = depthFormat;
    handle.object = surface;

    uint32_t storage = 0;
    uint32_t textureFormat = 0;
    uint32_t textureType = 0;
    GetDepthSurfaceFormat(depthFormat, storage, textureFormat, textureType);
    const GlesApi& gl = GetGlesApi();
    if (texture == 0)
    {
        // Depth format 0 allocates nothing but still returns a surface. SetRenderTargetsGLES20
        // needs a depth surface to go off-screen, and its renderbuffer name of 0 then detaches any
        // depth left from the previous target.
        if (depthFormat != 0)
            surface->renderbuffer = MakeRenderbuffer(storage, width, height);
        return handle;
    }
    device.SetTexture(0, texture, kTexDim2D);
    // OpenGL ES 2.0 wants the internal format equal to the format, so one value serves both. The
    // null pointer allocates storage without filling it.
    gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<int>(textureFormat), width, height, 0, textureFormat, textureType,
                  nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return handle;
}

// Frees the GL objects and the record and empties the caller's handle, so a second call with that
// handle does nothing. Other copies of the handle are left dangling.
void DestroyRenderSurfaceGLES20(GfxDeviceGLES20& device, RenderSurfaceHandle& handle)
{
    RenderSurfaceGLES20* surface = Surface(handle);
    if (surface == nullptr)
        return;
    if (surface->textureID != 0)
        device.DeleteTexture(surface->textureID);
    // The switch must come before the delete: it sets the bound pointers to null, which would
    // otherwise point at freed memory and be read by the next switch.
    if (surface == gBoundColor || surface == gBoundDepth)
    {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        SetRenderTargetsGLES20(RenderSurfaceHandle(), RenderSurfaceHandle(), -1, static_cast<uint32_t>(gDefaultFBO));
    }
    if (surface->renderbuffer != 0)
        GetGlesApi().DeleteRenderbuffers(1, &surface->renderbuffer);
    delete surface;
    handle.object = nullptr;
}

// Makes the surfaces the current target and returns true, or returns false without touching GL
// when colour, depth and face are those already bound. The framebuffer name is not part of that
// comparison, so a change of it alone does nothing.
bool SetRenderTargetsGLES20(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle, int face,
                            uint32_t framebuffer)
{
    RenderSurfaceGLES20* color = Surface(colorHandle);
    RenderSurfaceGLES20* depth = Surface(depthHandle);
    if (color == gBoundColor && depth == gBoundDepth && face == gBoundFace)
        return false;
    const GlesApi& gl = GetGlesApi();
    // The main framebuffer need not be 0 on every platform, so its name is read once, on the first
    // switch that gets here. At that moment the main framebuffer has to be the bound one, or a
    // wrong name is kept for later returns.
    if (gDefaultFBO == -1)
        gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &gDefaultFBO);
    if (GfxDevice* device = GetGfxDevicePtr())
        device->GetFrameStats().renderTargetSwitches++;

    // Going off-screen takes both surfaces; with either one missing the main framebuffer is bound
    // instead.
    if (color != nullptr && depth != nullptr)
    {
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // Renderbuffer-backed colour comes first, then cube maps, then 2D textures. For a cube map
        // the face is added to the positive X target, so face 2 attaches positive Y; the face must
        // therefore be 0 to 5.
        if (IsDepthColorFormat(color->format) || color->textureID == 0)
        {
            if (color->renderbuffer != 0)
                gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color->renderbuffer);
        }
        else if (color->flags & kRenderSurfaceCube)
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                    GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<uint32_t>(face),
                                    static_cast<uint32_t>(color->textureID), 0);
        else
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                    static_cast<uint32_t>(color->textureID), 0);
        // Each point holds a single attachment, so attaching here replaces the depth of the
        // previous target.
        if (depth->textureID != 0)
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D,
                                    static_cast<uint32_t>(depth->textureID), 0);
        else
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderbuffer);
        // Incomplete framebuffers are not acted upon; the status is only read.
        (void)gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    else
    {
        int bound = 0;
        gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        // Detaching lets go of the surfaces, so that the shared framebuffer does not keep
        // references to textures deleted later. The main framebuffer is left out because its
        // attachments must survive, and framebuffer 0 does not accept such calls.
        if (bound != gDefaultFBO)
        {
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<uint32_t>(gDefaultFBO));
    }

    // gBoundColor is still the surface being left, so this has to run before the assignments
    // below. Rendering has changed its level 0, and the lower levels are rebuilt from it.
    if (gBoundColor != nullptr && (gBoundColor->flags & kRenderSurfaceMipMaps) && gBoundColor->textureID != 0)
    {
        static_cast<GfxDeviceGLES20&>(GetRealGfxDevice()).SetTexture(0, gBoundColor->textureID, kTexDim2D);
        gl.GenerateMipmap(GL_TEXTURE_2D);
    }
    gBoundColor = color;
    gBoundDepth = depth;
    gBoundFace = face;
    return true;
}

RenderSurfaceHandle GetActiveRenderColorSurfaceGLES20()
{
    return RenderSurfaceHandle{gBoundColor};
}

RenderSurfaceHandle GetActiveRenderDepthSurfaceGLES20()
{
    return RenderSurfaceHandle{gBoundDepth};
}

// Forgets the target without any GL call. Afterwards a switch to real surfaces reaches GL even if
// they were bound before, while a switch to no surfaces with face -1 counts as already done.
void ResetRenderSurfaceBindingGLES20()
{
    gBoundColor = nullptr;
    gBoundDepth = nullptr;
    gBoundFace = -1;
}

bool IsColorWriteAllowed()
{
    return gBoundColor == nullptr || !IsDepthColorFormat(gBoundColor->format);
}

// The result uses the same format numbers as GetColorSurfaceFormat: a bound surface answers with
// its own, and the main framebuffer is asked through GL.
int GetCurrentColorFormat()
{
    return gBoundColor != nullptr ? gBoundColor->format : GetFramebufferColorFormat();
}

int GetFramebufferColorFormat()
{
    const GlesApi& gl = GetGlesApi();
    int renderbuffer = 0;
    gl.GetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    // A bound renderbuffer is taken as the colour storage and its internal format decides;
    // anything but the three 16-bit formats counts as format 0.
    if (renderbuffer != 0)
    {
        int internalFormat = 0;
        gl.GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &internalFormat);
        switch (internalFormat)
        {
        case GL_RGBA4:
            return 5;
        case GL_RGB5_A1:
            return 6;
        case GL_RGB565:
            return 4;
        default:
            return 0;
        }
    }
    int bits[4] = {};
    gl.GetIntegerv(GL_RED_BITS, &bits[0]);
    gl.GetIntegerv(GL_GREEN_BITS, &bits[1]);
    gl.GetIntegerv(GL_BLUE_BITS, &bits[2]);
    gl.GetIntegerv(GL_ALPHA_BITS, &bits[3]);
    // All four channel sizes must match: 5, 6, 5 with 0 alpha bits is format 4, while 8, 8, 8, 8
    // matches none and falls through to 0.
    auto is = [&bits](int r, int g, int b, int a)
    { return bits[0] == r && bits[1] == g && bits[2] == b && bits[3] == a; };
    if (is(4, 4, 4, 4))
        return 5;
    if (is(5, 5, 5, 1))
        return 6;
    if (is(5, 6, 5, 0))
        return 4;
    return 0;
}

// Copies a rectangle of the screen into the colour surface by one of three ways: a plain copy from
// the bound framebuffer, a direct multisample resolve into the surfaces, or a resolve into
// temporary surfaces followed by a copy. An empty colour handle does nothing.
void GrabIntoRenderTextureGLES20(GfxDeviceGLES20& device, RenderSurfaceHandle colorHandle,
                                 RenderSurfaceHandle depthHandle, int x, int y, int width, int height,
                                 uint32_t framebuffer)
{
    RenderSurfaceGLES20* color = Surface(colorHandle);
    RenderSurfaceGLES20* depth = Surface(depthHandle);
    if (color == nullptr)
        return;
    // The resolve needs a depth surface as well, so without one, or without resolve support, the
    // pixels are copied directly.
    if (depth == nullptr || !CanResolveMSAAIntoFramebuffer(framebuffer))
    {
        CopyIntoTexture(device, *color, x, y, width, height);
        return;
    }
    const GlesApi& gl = GetGlesApi();
    int screenWidth = 0;
    int screenHeight = 0;
    GetScreenSize(screenWidth, screenHeight);
    // A texture name of 0 tells the resolve to use the renderbuffer, as surfaces of these formats
    // have no texture storage.
    const uint32_t colorTexture = IsDepthColorFormat(color->format) ? 0 : static_cast<uint32_t>(color->textureID);
    // The direct resolve covers the whole screen, so it fits only a rectangle that does too.
    if (x == 0 && y == 0 && width == screenWidth && height == screenHeight)
    {
        ResolveMSAAIntoFramebuffer(framebuffer, colorTexture, color->renderbuffer,
                                   static_cast<uint32_t>(depth->textureID), depth->renderbuffer);
        return;
    }
    // A part of the screen: resolve the whole screen into temporary surfaces,
    // then copy the rectangle out of them. Texture names come from the
    // device's ID counter, which engine textures share, so that a GL name
    // cannot collide with an engine texture not yet bound.
    const TextureID tempColorID = device.CreateTextureID();
    const TextureID tempDepthID = device.CreateTextureID();
    // The temporaries take the formats of the destination surfaces and the size of the screen.
    // Flags of 0 make the colour one a plain 2D texture without mipmaps.
    RenderSurfaceHandle tempColor =
        CreateRenderColorSurfaceGLES20(device, tempColorID, screenWidth, screenHeight, color->format, 0);
    RenderSurfaceHandle tempDepth =
        CreateRenderDepthSurfaceGLES20(device, tempDepthID, screenWidth, screenHeight, depth->format);
    RenderSurfaceGLES20* tc = Surface(tempColor);
    RenderSurfaceGLES20* td = Surface(tempDepth);
    // Either creation can fail and leave an empty handle. The copy is then skipped, but the
    // cleanup below still runs and ignores empty handles.
    if (tc != nullptr && td != nullptr)
    {
        ResolveMSAAIntoFramebuffer(framebuffer, IsDepthColorFormat(tc->format) ? 0 : uint32_t(tc->textureID),
                                   tc->renderbuffer, uint32_t(td->textureID), td->renderbuffer);
        // Both the GL binding and the recorded target are saved, since the temporary switch
        // changes both.
        int previousFramebuffer = 0;
        gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
        RenderSurfaceHandle previousColor{gBoundColor};
        RenderSurfaceHandle previousDepth{gBoundDepth};
        const int previousFace = gBoundFace;
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // Makes the resolved colour the source of the copy, because CopyIntoTexture reads from
        // whatever framebuffer is bound.
        SetRenderTargetsGLES20(tempColor, tempDepth, 0, framebuffer);
        CopyIntoTexture(device, *color, x, y, width, height);
        // The earlier framebuffer is bound first because the switch back, when it returns to the
        // main framebuffer, looks at the current binding to decide whether to detach attachments.
        gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<uint32_t>(previousFramebuffer));
        SetRenderTargetsGLES20(previousColor, previousDepth, previousFace, static_cast<uint32_t>(previousFramebuffer));
    }
    // This comes after the earlier target is back; destroying a surface that is still bound would
    // print the warning and switch to the main framebuffer.
    DestroyRenderSurfaceGLES20(device, tempColor);
    DestroyRenderSurfaceGLES20(device, tempDepth);
    // The IDs were taken from the device separately from the surfaces, so they are given back even
    // when a creation failed.
    device.FreeTextureID(tempColorID);
    device.FreeTextureID(tempDepthID);
}

// Reads a rectangle of the bound framebuffer into the image at destX, destY, either straight into
// its memory or through an RGBA buffer that the blit converts. False means an image format it
// cannot fill; a rectangle that misses the image is a success with nothing written.
bool ReadbackImageGLES20(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    const int imageFormat = image.GetFormat();
    uint32_t glFormat = GL_RGBA;
    uint32_t glType = GL_UNSIGNED_BYTE;
    bool straightFormat = imageFormat == kTexFormatRGBA32;
    // glReadPixels has to accept RGBA bytes, plus one further pair that the implementation
    // chooses. These formats can be read straight only if that pair is exactly theirs.
    if (imageFormat == kTexFormatAlpha8 || imageFormat == kTexFormatRGB24 || imageFormat == kTexFormatARGB32)
    {
        const GlesApi& gl = GetGlesApi();
        int readFormat = 0;
        int readType = 0;
        gl.GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &readFormat);
        gl.GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &readType);
        const int internal = GetGLTextureFormat(imageFormat, glFormat, glType);
        straightFormat = internal > 0 && uint32_t(readFormat) == glFormat && uint32_t(readType) == glType;
    }
    else if (imageFormat != kTexFormatRGBA32)
        return false;

    const GlesApi& gl = GetGlesApi();
    // With GL's default alignment of 4, rows would be padded: 3 pixels of RGB24 would take 12
    // bytes instead of 9 and overrun a tightly packed destination.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // The part of the rectangle that lands inside the image.
    const int skipX = std::max(0, -destX);
    // A destX of -3 with a width of 10 gives a skipX of 3: columns 3 to 9 of the read land in
    // image columns 0 to 6. The rows follow the same rule.
    const int skipY = std::max(0, -destY);
    ImageReference destination =
        image.ClipImage(destX + skipX, destY + skipY, std::max(0, width - skipX), std::max(0, height - skipY));
    if (!destination.IsValid())
        return true;
    const int bytesPerPixel = GetBytesFromTextureFormat(imageFormat);
    // glReadPixels writes tightly packed rows of the read width: straight
    // reads only when the destination is exactly that.
    if (straightFormat && skipX == 0 && skipY == 0 && destination.GetWidth() == width &&
        destination.GetHeight() == height && destination.GetRowBytes() == width * bytesPerPixel)
    {
        gl.ReadPixels(x, y, width, height, glFormat, glType, destination.GetImageData());
        return true;
    }
    // The buffer holds the full rectangle, including what the image clips away, so the read itself
    // needs no adjustment.
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    gl.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The source starts at the first pixel that lands in the image but keeps the row length of the
    // full read. With a width of 10, skipX 3 and skipY 2 it starts at byte (20 + 3) * 4 = 92.
    ImageReference source(destination.GetWidth(), destination.GetHeight(), width * 4, kTexFormatRGBA32,
                          rgba.data() + (size_t(skipY) * size_t(width) + size_t(skipX)) * 4);
    destination.BlitImage(source, BlitCopy);
    return true;
}

// The device's render-surface slots.

RenderSurfaceHandle GfxDeviceGLES20::CreateRenderColorSurface(TextureID texture, int width, int height, int format,
                                                              UInt32 flags)
{
    GetRenderTargetFramebuffer();
    return CreateRenderColorSurfaceGLES20(*this, texture, width, height, format, flags);
}

RenderSurfaceHandle GfxDeviceGLES20::CreateRenderDepthSurface(TextureID texture, int width, int height, int depthFormat,
                                                              UInt32)
{
    GetRenderTargetFramebuffer();
    return CreateRenderDepthSurfaceGLES20(*this, texture, width, height, depthFormat);
}

void GfxDeviceGLES20::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    DestroyRenderSurfaceGLES20(*this, surface);
    // Destroying can delete textures and switch the target, so the cached state is dropped and
    // sent again.
    InvalidateState();
}

void GfxDeviceGLES20::SetRenderTargetsImpl(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                           int mipLevel, UInt32)
{
    // One colour target is supported: entries after the first are ignored, and a count of 0 or a
    // null array selects the main framebuffer. The mipLevel argument is passed on as the cube
    // face.
    const RenderSurfaceHandle color = count > 0 && colors != nullptr ? colors[0] : RenderSurfaceHandle();
    // A new target takes the blend state's colour mask anew.
    if (SetRenderTargetsGLES20(color, depth, mipLevel, GetRenderTargetFramebuffer()))
        m_State.lastBlendState = nullptr;
}

RenderSurfaceHandle GfxDeviceGLES20::GetActiveRenderColorSurface(int)
{
    return GetActiveRenderColorSurfaceGLES20();
}

RenderSurfaceHandle GfxDeviceGLES20::GetActiveRenderDepthSurface()
{
    return GetActiveRenderDepthSurfaceGLES20();
}

bool GfxDeviceGLES20::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                    int destY)
{
    return ReadbackImageGLES20(image, left, bottom, width, height, destX, destY);
}

void GfxDeviceGLES20::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                            int width, int height)
{
    GrabIntoRenderTextureGLES20(*this, color, depth, x, y, width, height, GetRenderTargetFramebuffer());
}

int GfxDeviceGLES20::GetBoundColorFormat() const
{
    return GetCurrentColorFormat();
}

bool GfxDeviceGLES20::IsColorWriteAllowed() const
{
    // The leading :: selects the free function; without it this method would call itself without
    // end.
    return ::IsColorWriteAllowed();
}
