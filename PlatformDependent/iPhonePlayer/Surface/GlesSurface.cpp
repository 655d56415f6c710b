/*
 * Builds, presents and tears down the framebuffer that is shown, plus the multisampled one that is
 * resolved into it when the sample count is 2 or more. CreateSurface fixes the pixel size;
 * InitGlesSurface then makes the colour storage and framebuffer and calls CreateGlesSurfaceBuffers
 * for the depth and multisample buffers. PresentSurface prepares the frame, hands it to the main
 * context and afterwards rebuilds what the host's settings have changed. These steps share
 * gDefaultFBO, the framebuffer to draw into, and the extension flags, which stay false until
 * ProbeSurfaceExtensions runs.
 */
#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"

#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesContext.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesCheck.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesLayer.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesView.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <cmath>

// Starts at -1 and is set whenever the surface's buffers are built: to the multisampled
// framebuffer when there is one, otherwise to the plain one.
int gDefaultFBO = -1;

namespace
{
// Not owned here: SetMainGlesContext swaps the pointer and deletes nothing. Null is allowed, and
// storage and present requests then count as failed.
GlesContext* gMainContext = nullptr;
bool gDiscardSupported = false;
bool gMultisampleSupported = false;

const GlesApi& GL()
{
    return GetGlesApi();
}

// A name of 0 means there is no buffer. Clearing the name after the delete makes a second teardown
// do nothing, which InitGlesSurface relies on when it destroys a surface that may not have been
// built yet.
void DeleteRenderbuffer(uint32_t& name)
{
    if (name == 0)
        return;
    GLES_CHK(GL().DeleteRenderbuffers(1, &name));
    name = 0;
}

void DeleteFramebuffer(uint32_t& name)
{
    if (name == 0)
        return;
    GLES_CHK(GL().DeleteFramebuffers(1, &name));
    name = 0;
}

// Without a host callback the default comes back. AfterPresentGlesSurface passes 0, so the surface
// then goes to no multisampling.
int MSAASampleCount(int defaultCount)
{
    const SurfaceHost& host = GetSurfaceHost();
    return host.getMSAASampleCount != nullptr ? host.getMSAASampleCount(defaultCount) : defaultCount;
}

bool Use32BitDisplayBuffer()
{
    const SurfaceHost& host = GetSurfaceHost();
    return host.getUse32BitDisplayBuffer != nullptr ? host.getUse32BitDisplayBuffer() : true;
}

// A count of 1 makes no multisampled buffers (CreateGlesSurfaceBuffers):
// resolving then would read a framebuffer that does not exist.
bool IsMultisampling(const GlesSurface& surface)
{
    return surface.msaaSamples >= 2 && gMultisampleSupported;
}
} // namespace

GlesSurface& GetMainSurface()
{
    static GlesSurface surface;
    return surface;
}

GlesContext* GetMainGlesContext()
{
    return gMainContext;
}

void SetMainGlesContext(GlesContext* context)
{
    gMainContext = context;
}

bool IsDiscardSupported()
{
    return gDiscardSupported;
}

bool IsMultisampleSupported()
{
    return gMultisampleSupported;
}

// The answers belong to one context, so they have to be probed again when another context takes
// over.
void ProbeSurfaceExtensions()
{
    gDiscardSupported = IsGLExtensionSupportedByContext("GL_EXT_discard_framebuffer");
    gMultisampleSupported = IsGLExtensionSupportedByContext("GL_APPLE_framebuffer_multisample");
}

// With both flags false a present neither resolves nor discards, and AfterPresentGlesSurface
// leaves the sample count alone.
void ResetSurfaceExtensionFlags()
{
    gDiscardSupported = false;
    gMultisampleSupported = false;
}

bool IsGLExtensionSupportedByContext(const char* name)
{
    return FindGLExtension(GetGlesExtensions(), name);
}

bool CreateSurface(GlesView& view, GlesSurface& surface)
{
    if (surface.layer != &view.GetLayer())
        AssertString("eaglLayer == [view layer]");
    GlesLayer* layer = surface.layer;
    // Without a layer the size is 0 x 0, and InitGlesSurface ends on its failure path.
    float width = layer != nullptr ? std::round(layer->boundsWidth) : 0.0F;
    float height = layer != nullptr ? std::round(layer->boundsHeight) : 0.0F;

    const SurfaceHost& host = GetSurfaceHost();
    const int targetResolution = host.getTargetResolution != nullptr ? host.getTargetResolution() : 0;
    float scale = 1.0F;
    // Only target resolutions 0 and 2 take the screen's scale: a 320 x 480 layer on a screen of
    // scale 2 gives a surface of 640 x 960. With other values the surface size stays the rounded
    // bounds.
    if (targetResolution == 0 || targetResolution == 2)
    {
        const MainScreen& screen = GetMainScreen();
        if (screen.answersScale)
        {
            scale = screen.scale;
            view.SetContentScaleFactor(scale);
            width = std::round(width * scale);
            height = std::round(height * scale);
            if (host.setContentScale != nullptr)
                host.setContentScale(scale);
        }
    }
    // Has to come before InitGlesSurface, because RenderbufferStorageFromDrawable multiplies the
    // layer's bounds by this scale.
    if (layer != nullptr)
        layer->contentsScale = view.GetContentScaleFactor();

    surface.width = width;
    surface.height = height;
    InitGlesSurface(surface);
    // Building the surface can leave a depth or multisample renderbuffer bound, so the colour one
    // is bound again.
    GLES_CHK(GL().BindRenderbuffer(GlesEnum::kRenderbuffer, surface.renderbuffer));
    return true;
}

void DestroySurface(GlesSurface& surface)
{
    GlesCurrentContext previous;
    bool switched = false;
    // GL deletes names in whichever context is current, so the main context is switched in first.
    // The caller's context is saved only when it differs, and restored at the end only if the
    // switch worked.
    if (gMainContext != nullptr && !gMainContext->IsCurrent())
    {
        previous = GetCurrentGlesContext();
        switched = gMainContext->MakeCurrent();
    }
    const SurfaceHost& host = GetSurfaceHost();
    // The host finishes its rendering before any buffer is deleted, while the surface's
    // framebuffers still exist.
    if (host.finishRendering != nullptr)
        host.finishRendering();
    DestroyGlesSurface(surface);
    if (switched)
        RestoreGlesContext(previous);
}

// Removes only what depends on the depth format and sample count. The colour renderbuffer and its
// framebuffer stay, so CreateGlesSurfaceBuffers can change the sample count without asking the
// context for new storage.
void DestroyGlesSurfaceBuffers(GlesSurface& surface)
{
    DeleteRenderbuffer(surface.depthbuffer);
    DeleteRenderbuffer(surface.msaaDepthbuffer);
    DeleteRenderbuffer(surface.msaaRenderbuffer);
    DeleteFramebuffer(surface.msaaFramebuffer);
}

void DestroyGlesSurface(GlesSurface& surface)
{
    if (surface.renderbuffer != 0)
    {
        // The layer's storage goes with the renderbuffer: it is our own.
        GLES_CHK(GL().BindRenderbuffer(GlesEnum::kRenderbuffer, surface.renderbuffer));
        GLES_CHK(GL().BindRenderbuffer(GlesEnum::kRenderbuffer, 0));
        DeleteRenderbuffer(surface.renderbuffer);
    }
    DeleteFramebuffer(surface.framebuffer);
    DestroyGlesSurfaceBuffers(surface);
}

void InitGlesSurface(GlesSurface& surface)
{
    int previousRenderbuffer = 0;
    // Read before the teardown below, which changes the binding; it is needed only on the failure
    // path.
    GLES_CHK(GL().GetIntegerv(GlesEnum::kRenderbufferBinding, &previousRenderbuffer));

    DestroyGlesSurface(surface);

    GlesLayer* layer = surface.layer;
    if (layer != nullptr)
    {
        // The layer's properties come before the storage request, since
        // RenderbufferStorageFromDrawable picks its format from colorFormat32.
        layer->opaque = true;
        layer->retainedBacking = false;
        layer->colorFormat32 = surface.use32bitColor;
    }
    // The multisampled colour buffer takes this same format, so both sides of a resolve match.
    surface.format = surface.use32bitColor ? GlesEnum::kRGBA8 : GlesEnum::kRGB565;

    GLES_CHK(GL().GenRenderbuffers(1, &surface.renderbuffer));
    GLES_CHK(GL().BindRenderbuffer(GlesEnum::kRenderbuffer, surface.renderbuffer));
    // A missing layer or context counts as a storage failure, and && keeps either null pointer
    // from being used.
    const bool stored =
        layer != nullptr && gMainContext != nullptr && gMainContext->RenderbufferStorageFromDrawable(*layer);
    if (!stored)
    {
        // The teardown above already cleared the other names, so after this return the surface
        // holds no GL objects at all.
        DeleteRenderbuffer(surface.renderbuffer);
        GLES_CHK(GL().BindRenderbuffer(GlesEnum::kRenderbuffer, uint32_t(previousRenderbuffer)));
        PrintConsole("FAILED allocating render buffer storage from gles context\n");
        return;
    }

    GLES_CHK(GL().GenFramebuffers(1, &surface.framebuffer));
    GLES_CHK(GL().BindFramebuffer(GlesEnum::kFramebuffer, surface.framebuffer));
    gDefaultFBO = int(surface.framebuffer);
    GLES_CHK(GL().FramebufferRenderbuffer(GlesEnum::kFramebuffer, GlesEnum::kColorAttachment0, GlesEnum::kRenderbuffer,
                                          surface.renderbuffer));
    CreateGlesSurfaceBuffers(surface);
}

// Called by InitGlesSurface for a new surface and by AfterPresentGlesSurface when the sample count
// changes. The colour renderbuffer and framebuffer must already exist, because they are reused
// here.
void CreateGlesSurfaceBuffers(GlesSurface& surface)
{
    GLES_CHK(GL().BindRenderbuffer(GlesEnum::kRenderbuffer, surface.renderbuffer));
    // Deleting a renderbuffer detaches it only from the framebuffer bound at that moment. Binding
    // this one first makes sure an old depth buffer leaves it, for example when the count goes
    // from 0 to 4.
    GLES_CHK(GL().BindFramebuffer(GlesEnum::kFramebuffer, surface.framebuffer));
    gDefaultFBO = int(surface.framebuffer);
    DestroyGlesSurfaceBuffers(surface);
    GLES_CHK(GL().BindRenderbuffer(GlesEnum::kRenderbuffer, surface.renderbuffer));
    GLES_CHK(GL().BindFramebuffer(GlesEnum::kFramebuffer, surface.framebuffer));

    const int width = int(surface.width);
    const int height = int(surface.height);
    // Counts 0 and 1 both mean plain drawing: depth goes straight onto the surface's framebuffer,
    // and a depth format of 0 means no depth buffer.
    if (surface.msaaSamples < 2)
    {
        if (surface.depthFormat == 0)
            return;
        GLES_CHK(GL().GenRenderbuffers(1, &surface.depthbuffer));
        GLES_CHK(GL().BindRenderbuffer(GlesEnum::kRenderbuffer, surface.depthbuffer));
        GLES_CHK(GL().RenderbufferStorage(GlesEnum::kRenderbuffer, surface.depthFormat, width, height));
        GLES_CHK(GL().FramebufferRenderbuffer(GlesEnum::kFramebuffer, GlesEnum::kDepthAttachment,
                                              GlesEnum::kRenderbuffer, surface.depthbuffer));
        return;
    }

    // From 2 samples up, drawing gets its own framebuffer with multisampled colour and depth, and
    // surface.framebuffer keeps only its colour as the target of the resolve.
    GLES_CHK(GL().GenRenderbuffers(1, &surface.msaaRenderbuffer));
    GLES_CHK(GL().BindRenderbuffer(GlesEnum::kRenderbuffer, surface.msaaRenderbuffer));
    GLES_CHK(GL().GenFramebuffers(1, &surface.msaaFramebuffer));
    GLES_CHK(GL().BindFramebuffer(GlesEnum::kFramebuffer, surface.msaaFramebuffer));
    // Replaces the plain name stored above: anything drawn into the plain framebuffer would be
    // overwritten by the resolve at present.
    gDefaultFBO = int(surface.msaaFramebuffer);
    if (GL().RenderbufferStorageMultisample != nullptr)
        GLES_CHK(GL().RenderbufferStorageMultisample(GlesEnum::kRenderbuffer, surface.msaaSamples, surface.format,
                                                     width, height));
    GLES_CHK(GL().FramebufferRenderbuffer(GlesEnum::kFramebuffer, GlesEnum::kColorAttachment0, GlesEnum::kRenderbuffer,
                                          surface.msaaRenderbuffer));
    if (surface.depthFormat != 0)
    {
        GLES_CHK(GL().GenRenderbuffers(1, &surface.msaaDepthbuffer));
        GLES_CHK(GL().BindRenderbuffer(GlesEnum::kRenderbuffer, surface.msaaDepthbuffer));
        if (GL().RenderbufferStorageMultisample != nullptr)
            GLES_CHK(GL().RenderbufferStorageMultisample(GlesEnum::kRenderbuffer, surface.msaaSamples,
                                                         GlesEnum::kDepthComponent16, width, height));
        GLES_CHK(GL().FramebufferRenderbuffer(GlesEnum::kFramebuffer, GlesEnum::kDepthAttachment,
                                              GlesEnum::kRenderbuffer, surface.msaaDepthbuffer));
    }
}

// Must run before the present, in the order resolve, screenshot, discard. The plain framebuffer
// holds a multisampled frame only after the resolve, and a discard leaves the contents of its
// attachments undefined, so it comes last.
void PreparePresentGlesSurface(GlesSurface& surface)
{
    if (IsMultisampling(surface) && GL().ResolveMultisampleFramebuffer != nullptr)
    {
        // The resolve takes no arguments: it copies from the framebuffer bound for reading to the
        // one bound for drawing.
        GLES_CHK(GL().BindFramebuffer(GlesEnum::kReadFramebuffer, surface.msaaFramebuffer));
        GLES_CHK(GL().BindFramebuffer(GlesEnum::kDrawFramebuffer, surface.framebuffer));
        GLES_CHK(GL().ResolveMultisampleFramebuffer());
    }

    const SurfaceHost& host = GetSurfaceHost();
    if (HostFlag(host.isScreenshotRequested))
    {
        int previous = 0;
        // The callback takes no framebuffer argument, so the one to capture is handed over by
        // binding it.
        GLES_CHK(GL().GetIntegerv(GlesEnum::kFramebufferBinding, &previous));
        GLES_CHK(GL().BindFramebuffer(GlesEnum::kFramebuffer, surface.framebuffer));
        if (host.captureScreenshotFromFramebuffer != nullptr)
            host.captureScreenshotFromFramebuffer();
        GLES_CHK(GL().BindFramebuffer(GlesEnum::kFramebuffer, uint32_t(previous)));
    }

    if (gDiscardSupported && GL().DiscardFramebuffer != nullptr)
    {
        uint32_t attachments[3];
        int count = 0;
        // Colour is listed only when multisampling, since the plain colour is still to be
        // presented. With multisampling and a depth format the list has three entries; with
        // neither it holds just the stencil.
        if (surface.msaaSamples >= 2 && gMultisampleSupported)
            attachments[count++] = GlesEnum::kColorAttachment0;
        if (surface.depthFormat != 0)
            attachments[count++] = GlesEnum::kDepthAttachment;
        attachments[count++] = GlesEnum::kStencilAttachment;
        const uint32_t target = IsMultisampling(surface) ? GlesEnum::kReadFramebuffer : GlesEnum::kFramebuffer;
        GLES_CHK(GL().DiscardFramebuffer(target, count, attachments));
    }
}

// Host settings are applied here, between frames, so a change rebuilds the buffers after the
// finished frame has been handed over.
void AfterPresentGlesSurface(GlesSurface& surface)
{
    const bool use32bit = Use32BitDisplayBuffer();
    // A new colour format needs new colour storage, so the whole surface is rebuilt, its depth and
    // multisample buffers included.
    if (use32bit != surface.use32bitColor)
    {
        surface.use32bitColor = use32bit;
        InitGlesSurface(surface);
        GLES_CHK(GL().BindRenderbuffer(GlesEnum::kRenderbuffer, surface.renderbuffer));
    }
    if (!gMultisampleSupported)
        return;
    const int samples = MSAASampleCount(0);
    // Any difference rebuilds the dependent buffers. Going from 0 to 4 adds the multisampled
    // framebuffer, and going back to 0 removes it and points gDefaultFBO at the plain one.
    if (samples != surface.msaaSamples)
    {
        surface.msaaSamples = samples;
        CreateGlesSurfaceBuffers(surface);
        GLES_CHK(GL().BindRenderbuffer(GlesEnum::kRenderbuffer, surface.renderbuffer));
    }
    if (surface.msaaSamples >= 2)
    {
        // The resolve left the plain framebuffer bound for drawing, so the multisampled one is
        // bound again or the next frame would miss it.
        GLES_CHK(GL().BindFramebuffer(GlesEnum::kFramebuffer, surface.msaaFramebuffer));
        gDefaultFBO = int(surface.msaaFramebuffer);
    }
}

void PresentSurface(GlesSurface& surface)
{
    const SurfaceHost& host = GetSurfaceHost();
    // During a relayout or pause the whole step is skipped, so changed colour or sample settings
    // also wait for the next real present.
    if (HostFlag(host.isRelayout) || HostFlag(host.isPaused))
        return;
    GlesCurrentContext previous;
    bool switched = false;
    if (gMainContext != nullptr && !gMainContext->IsCurrent())
    {
        previous = GetCurrentGlesContext();
        switched = gMainContext->MakeCurrent();
    }

    PreparePresentGlesSurface(surface);

    GLES_CHK(GL().BindRenderbuffer(GlesEnum::kRenderbuffer, surface.renderbuffer));
    // A missing main context counts as a failed present. Failure is only printed, and the settings
    // step and the context restore below still run.
    const bool presented = gMainContext != nullptr && gMainContext->PresentRenderbuffer(
                                                          surface.framebuffer, int(surface.width), int(surface.height));
    if (!presented)
        PrintConsole("failed to present renderbuffer (%s:%i)\n", __FILE__, __LINE__);

    AfterPresentGlesSurface(surface);

    // Comes last because AfterPresentGlesSurface may create and delete GL objects, which has to
    // happen in the main context.
    if (switched)
        RestoreGlesContext(previous);
}

// The surface's own framebuffers are refused: the multisampled one is the source of the copy, and
// the plain one is the target that PreparePresentGlesSurface resolves into.
bool CanResolveMSAAIntoFramebuffer(uint32_t framebuffer)
{
    const GlesSurface& surface = GetMainSurface();
    return IsMultisampling(surface) && framebuffer != surface.msaaFramebuffer && framebuffer != surface.framebuffer;
}

bool ResolveMSAAIntoFramebuffer(uint32_t framebuffer, uint32_t colorTexture, uint32_t colorRenderbuffer,
                                uint32_t depthTexture, uint32_t depthRenderbuffer)
{
    if (!CanResolveMSAAIntoFramebuffer(framebuffer))
        return false;
    const GlesSurface& surface = GetMainSurface();
    int previous = 0;
    GLES_CHK(GL().GetIntegerv(GlesEnum::kFramebufferBinding, &previous));

    GLES_CHK(GL().BindFramebuffer(GlesEnum::kDrawFramebuffer, framebuffer));
    // A texture wins over a renderbuffer when both names are given. When both are 0 the
    // framebuffer keeps the attachment it already has, and depth below follows the same rule.
    if (colorTexture != 0)
        GLES_CHK(GL().FramebufferTexture2D(GlesEnum::kDrawFramebuffer, GlesEnum::kColorAttachment0,
                                           GlesEnum::kTexture2D, colorTexture, 0));
    else if (colorRenderbuffer != 0)
        GLES_CHK(GL().FramebufferRenderbuffer(GlesEnum::kDrawFramebuffer, GlesEnum::kColorAttachment0,
                                              GlesEnum::kRenderbuffer, colorRenderbuffer));
    if (depthTexture != 0)
        GLES_CHK(GL().FramebufferTexture2D(GlesEnum::kDrawFramebuffer, GlesEnum::kDepthAttachment, GlesEnum::kTexture2D,
                                           depthTexture, 0));
    else if (depthRenderbuffer != 0)
        GLES_CHK(GL().FramebufferRenderbuffer(GlesEnum::kDrawFramebuffer, GlesEnum::kDepthAttachment,
                                              GlesEnum::kRenderbuffer, depthRenderbuffer));

    GLES_CHK(GL().BindFramebuffer(GlesEnum::kReadFramebuffer, surface.msaaFramebuffer));
    if (GL().ResolveMultisampleFramebuffer != nullptr)
        GLES_CHK(GL().ResolveMultisampleFramebuffer());
    // Binding to kFramebuffer sets the read and draw targets together, which ends the split made
    // for the resolve.
    GLES_CHK(GL().BindFramebuffer(GlesEnum::kFramebuffer, uint32_t(previous)));
    return true;
}
