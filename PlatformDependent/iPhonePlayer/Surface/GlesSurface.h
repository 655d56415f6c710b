#pragma once

// The shell's one on-screen OpenGL ES surface: a colour renderbuffer with the
// layer's storage, the main framebuffer, an optional depth renderbuffer and,
// while multisampling, a multisampled framebuffer resolved into the main one
// before every present. gDefaultFBO names the framebuffer that stands for the
// back buffer. Main thread; the shell's context must be current except where
// a function says it makes it current itself.

#include <cstdint>

class GlesContext;
struct GlesLayer;
class GlesView;

struct GlesSurface
{
    // GL_RGBA8_OES with "use32BitDisplayBuffer", else GL_RGB565_OES.
    uint32_t format = 0;
    // GL_DEPTH_COMPONENT16_OES; 0 means no depth buffer.
    uint32_t depthFormat = 0;
    uint32_t framebuffer = 0;
    uint32_t renderbuffer = 0;
    uint32_t depthbuffer = 0;
    // 0 or 1: no multisampling.
    int msaaSamples = 0;
    uint32_t msaaFramebuffer = 0;
    uint32_t msaaRenderbuffer = 0;
    uint32_t msaaDepthbuffer = 0;
    // Pixels.
    float width = 0.0F;
    float height = 0.0F;
    GlesLayer* layer = nullptr;
    // "use32BitDisplayBuffer" as the colour storage was made.
    bool use32bitColor = false;
};

// The framebuffer the devices bind for the back buffer; -1 until known.
extern int gDefaultFBO;

// The process-wide main surface record and the shell's context (null until
// the window creation made one).
GlesSurface& GetMainSurface();
GlesContext* GetMainGlesContext();
void SetMainGlesContext(GlesContext* context);

// The discard ("GL_EXT_discard_framebuffer") and multisample
// ("GL_APPLE_framebuffer_multisample") flags, false until the probe ran.
bool IsDiscardSupported();
bool IsMultisampleSupported();
// Asks IsGLExtensionSupportedByContext for both.
void ProbeSurfaceExtensions();
// Tests: both flags back to false.
void ResetSurfaceExtensionFlags();

// Whether the current context's extension string lists name.
bool IsGLExtensionSupportedByContext(const char* name);

// Sizes the record from the view's layer (times the screen's scale when
// "targetResolution" is 0 or 2) and rebuilds every GL object. True.
bool CreateSurface(GlesView& view, GlesSurface& surface);
// Makes the shell's context current if another one is, lets the device
// finish, deletes every GL object of the record, switches back.
void DestroySurface(GlesSurface& surface);
void InitGlesSurface(GlesSurface& surface);
void CreateGlesSurfaceBuffers(GlesSurface& surface);
void DestroyGlesSurface(GlesSurface& surface);
void DestroyGlesSurfaceBuffers(GlesSurface& surface);
// Resolve, screenshot and discard before the present.
void PreparePresentGlesSurface(GlesSurface& surface);
// Applies a changed colour setting or sample count after a present.
void AfterPresentGlesSurface(GlesSurface& surface);
// One frame: nothing while the shell re-lays out or is paused.
void PresentSurface(GlesSurface& surface);

// Resolves the main surface's multisampled content into framebuffer, whose
// attachments become the given texture or renderbuffer (0 for none). False
// without multisampling or for the surface's own framebuffers.
bool ResolveMSAAIntoFramebuffer(uint32_t framebuffer, uint32_t colorTexture, uint32_t colorRenderbuffer,
                                uint32_t depthTexture, uint32_t depthRenderbuffer);
bool CanResolveMSAAIntoFramebuffer(uint32_t framebuffer);
