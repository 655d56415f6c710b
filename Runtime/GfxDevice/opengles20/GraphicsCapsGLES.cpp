/*
 * Fills a GraphicsCaps from the current OpenGL ES context: driver strings, limits, extensions and
 * a live test of render texture formats. InitGLES20Caps drives it all and starts with the common
 * strings, because the GPU family checks at its end search the renderer string. Extension queries
 * share one list that is read from GL once and then kept. Limits are read with a fallback that
 * survives when GL gives no answer. A context must be current throughout.
 */
#include "Runtime/GfxDevice/opengles20/GraphicsCapsGLES.h"

#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
std::string gExtensions;
// Kept apart from the string so that an empty list still counts as fetched.
bool gExtensionsFetched = false;

std::string ReadGLString(uint32_t name)
{
    const unsigned char* text = GetGlesApi().GetString(name);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string("<unknown>");
}

bool RendererContains(const GraphicsCaps& caps, const char* word)
{
    return caps.rendererString.find(word) != std::string::npos;
}

} // namespace

// GL leaves the output alone when it rejects a query, so the caller gets untouched back in that
// case.
int ReadGLIntegerGLES(unsigned int name, int untouched)
{
    int value = untouched;
    GetGlesApi().GetIntegerv(name, &value);
    return value;
}

// Builds a small framebuffer and asks GL whether it is complete with each candidate colour format.
// The framebuffer and renderbuffer bindings are put back afterwards, while the 2D texture binding
// of the active unit ends up as 0.
void ProbeRenderTextureFormatsGLES(GraphicsCaps& caps)
{
    const GlesApi& gl = GetGlesApi();
    // On iOS the screen is drawn through a framebuffer object made by the application, so binding
    // 0 at the end would not bring it back.
    const int savedFramebuffer = ReadGLIntegerGLES(GL_FRAMEBUFFER_BINDING, 0);
    const int savedRenderbuffer = ReadGLIntegerGLES(GL_RENDERBUFFER_BINDING, 0);
    uint32_t framebuffer = 0;
    uint32_t depth = 0;
    uint32_t texture = 0;
    gl.GenFramebuffers(1, &framebuffer);
    gl.GenRenderbuffers(1, &depth);
    gl.GenTextures(1, &texture);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.BindRenderbuffer(GL_RENDERBUFFER, depth);
    // The same 8 by 8 size as the texture, since OpenGL ES 2.0 requires all attachments to have
    // equal dimensions.
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 8, 8);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    // format is the index into supportsRenderTextureFormat. layout serves as both internal and
    // pixel format, which OpenGL ES 2.0 requires to be equal.
    struct Candidate
    {
        int format;
        uint32_t layout;
        uint32_t type;
    };
    static const Candidate kCandidates[] = {
        {4, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {5, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
        {6, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    };
    for (const Candidate& candidate : kCandidates)
    {
        gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<int>(candidate.layout), 8, 8, 0, candidate.layout, candidate.type,
                      nullptr);
        // Only level 0 is defined, and the default minifying filter expects mipmaps, so the
        // texture would be incomplete without this.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        // Depth is attached too, so a format counts as supported only when it works together with
        // a 16-bit depth buffer.
        caps.supportsRenderTextureFormat[candidate.format] =
            gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    // The old bindings return before the deletes, because deleting a bound object would reset its
    // binding to 0.
    gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<uint32_t>(savedFramebuffer));
    gl.BindRenderbuffer(GL_RENDERBUFFER, static_cast<uint32_t>(savedRenderbuffer));
    gl.DeleteFramebuffers(1, &framebuffer);
    gl.DeleteRenderbuffers(1, &depth);
    gl.DeleteTextures(1, &texture);
}

// Prints what it reads, so the log identifies the driver. A missing string is stored as
// "<unknown>", which matches none of the GPU names searched for later.
void InitCommonGLCaps(GraphicsCaps& caps)
{
    caps.firstLeadingInt = 0;
    caps.secondLeadingInt = 0;
    caps.rendererString = ReadGLString(GL_RENDERER);
    caps.vendorString = ReadGLString(GL_VENDOR);
    caps.versionString = ReadGLString(GL_VERSION);
    caps.driverVersionString = caps.versionString;
    PrintConsole("Renderer: %s\n", caps.rendererString.c_str());
    PrintConsole("Vendor:   %s\n", caps.vendorString.c_str());
    PrintConsole("Version:  %s\n", caps.versionString.c_str());
    const unsigned char* extensions = GetGlesApi().GetString(GL_EXTENSIONS);
    PrintConsole("%s\n", extensions != nullptr ? reinterpret_cast<const char*>(extensions)
                                               : "glGetString(GL_EXTENSIONS) - failure");
    caps.videoMemoryMB = static_cast<float>(EstimateVideoMemoryMB(GetPhysicalMemoryMB()));
}

bool QueryGLExtension(const char* name)
{
    if (!gExtensionsFetched)
    {
        const unsigned char* list = GetGlesApi().GetString(GL_EXTENSIONS);
        // A failed read is not remembered, so the next query asks GL again.
        if (list == nullptr)
            return false;
        gExtensions = reinterpret_cast<const char*>(list);
        gExtensionsFetched = true;
    }
    return FindGLExtension(gExtensions.c_str(), name);
}

void ResetGLExtensionListForTests()
{
    gExtensions.clear();
    gExtensionsFetched = false;
}

void ProbeAnisotropyGLES(GraphicsCaps& caps)
{
    caps.hasAnisoFilter = QueryGLExtension("GL_EXT_texture_filter_anisotropic");
    caps.maxAnisoLevel = 1;
    if (caps.hasAnisoFilter)
    {
        // The limit may be queried only when the extension exists. Starting from 1 keeps the level
        // valid if GL writes nothing, and the cast drops any fraction.
        float maxAniso = 1.0F;
        GetGlesApi().GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAniso);
        caps.maxAnisoLevel = static_cast<int>(maxAniso);
    }
}

void InitGLES20Caps(GraphicsCaps& caps)
{
    InitCommonGLCaps(caps);

    caps.shaderCaps = 30;
    caps.maxLights = 4;

    ProbeAnisotropyGLES(caps);

    // A driver reporting 32 units gives 8, one reporting 0 gives 1, and no answer gives 8. The
    // three fields below share the result.
    const int units = std::clamp(ReadGLIntegerGLES(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 8), 1, 8);
    caps.maxTexImageUnits = units;
    caps.maxTexCoords = units;
    caps.maxTexUnits = units;

    // The value already in caps is the fallback for these three limits, so the caller must have
    // set it beforehand.
    caps.maxTextureSize = ReadGLIntegerGLES(GL_MAX_TEXTURE_SIZE, caps.maxTextureSize);
    caps.maxCubeMapSize = ReadGLIntegerGLES(GL_MAX_CUBE_MAP_TEXTURE_SIZE, caps.maxCubeMapSize);
    caps.maxRenderTextureSize = ReadGLIntegerGLES(GL_MAX_RENDERBUFFER_SIZE, caps.maxRenderTextureSize);

    caps.hasMipLevelBias = QueryGLExtension("GL_EXT_texture_lod_bias");
    caps.hasMipMaxLevel = QueryGLExtension("GL_APPLE_texture_max_level");
    caps.hasMultiSample = QueryGLExtension("GL_APPLE_framebuffer_multisample");
    caps.hasBlendMinMax = QueryGLExtension("GL_EXT_blend_minmax");
    // The conditional applies to the whole "or": either extension gives 2, and neither gives 1.
    caps.npotSupport =
        QueryGLExtension("GL_OES_texture_npot") || QueryGLExtension("GL_ARB_texture_non_power_of_two") ? 2 : 1;
    caps.hasPackedDepthStencil = QueryGLExtension("GL_OES_packed_depth_stencil");
    caps.hasTwoSidedStencil = caps.hasPackedDepthStencil;
    caps.gles2.has24BitDepth = QueryGLExtension("GL_OES_depth24");
    caps.gles2.hasVertexArrayObject = QueryGLExtension("GL_OES_vertex_array_object");
    caps.gles2.hasMapBuffer = QueryGLExtension("GL_OES_mapbuffer");
    caps.hasCubeMaps = true;
    caps.hasRenderToTexture = true;
    caps.hasRenderToCubemap = true;
    caps.gles2.hasGLSL = true;
    caps.has3DTextures = false;
    caps.hasMipMappedRenderTextures = false;
    caps.flagProgrammable = true;
    caps.flagShadowSupport = true;
    caps.flagShaderLibraryA = true;
    caps.flagShaderLibraryB = true;
    caps.flagUnreadA = true;
    caps.flagImageDecoding = false;
    caps.flagUnreadB = true;
    caps.flagUnreadC = true;
    caps.flagRenderLoops = false;
    caps.flagMeshes = false;
    std::fill(std::begin(caps.eightFlags), std::end(caps.eightFlags), false);

    // This one extension enables slots 10 to 12 together; without it, each slot depends on its own
    // extension below.
    const bool s3tc = QueryGLExtension("GL_EXT_texture_compression_s3tc");
    const bool pvrtc = QueryGLExtension("GL_IMG_texture_compression_pvrtc");
    const bool atc =
        QueryGLExtension("GL_AMD_compressed_ATC_texture") || QueryGLExtension("GL_ATI_texture_compression_atitc");
    caps.supportsTextureFormat[37] = QueryGLExtension("GL_APPLE_texture_format_BGRA8888");
    caps.supportsTextureFormat[10] = s3tc || QueryGLExtension("GL_EXT_texture_compression_dxt1");
    caps.supportsTextureFormat[11] = s3tc || QueryGLExtension("GL_CHROMIUM_texture_compression_dxt3");
    caps.supportsTextureFormat[12] = s3tc || QueryGLExtension("GL_CHROMIUM_texture_compression_dxt5");
    for (int format = 30; format <= 33; ++format)
        caps.supportsTextureFormat[format] = pvrtc;
    caps.supportsTextureFormat[34] = QueryGLExtension("GL_OES_compressed_ETC1_RGB8_texture");
    caps.supportsTextureFormat[35] = atc;
    caps.supportsTextureFormat[36] = atc;
    caps.supportsTextureFormat[5] = false;
    caps.supportsTextureFormat[8] = false;
    caps.supportsTextureFormat[9] = false;

    caps.supportsRenderTextureFormat[0] = true;
    // Writes slots 4, 5 and 6 by testing. The other slots set around this call are fixed or follow
    // from extensions.
    ProbeRenderTextureFormatsGLES(caps);
    caps.hasDepthTextures = QueryGLExtension("GL_OES_depth_texture") || QueryGLExtension("GL_GOOGLE_depth_texture");
    caps.supportsRenderTextureFormat[1] = caps.hasDepthTextures;
    caps.supportsRenderTextureFormat[2] = false;
    caps.supportsRenderTextureFormat[8] = false;
    caps.supportsRenderTextureFormat[10] = false;
    caps.hasDepthBesideColor = caps.hasDepthTextures && caps.hasPackedDepthStencil;

    // Serves as the fallback for the read below. BindAttribute compares attribute locations with
    // the final value.
    caps.gles2.maxAttributes = 16;
    caps.gles2.maxAttributes = ReadGLIntegerGLES(GL_MAX_VERTEX_ATTRIBS, caps.gles2.maxAttributes);

    caps.gles2.colorMaskWorkaround = GetDeviceGeneration() == 10 && IsIOSVersionInRange("4.3", "5.0");
    // The GPU checks are case-sensitive substring searches in the string that InitCommonGLCaps
    // stored.
    caps.gles2.isAdreno = RendererContains(caps, "Adreno");
    caps.gles2.isMali[0] = RendererContains(caps, "Mali");
    caps.gles2.isMali[1] = caps.gles2.isMali[0];
    caps.gles2.isPowerVR = RendererContains(caps, "PowerVR");
    caps.gles2.isPowerVROrAdreno = caps.gles2.isPowerVR || caps.gles2.isAdreno;
    caps.gles2.clearAlphaWorkaround = false;
    caps.gles2.dynamicInClientMemory = true;
}
