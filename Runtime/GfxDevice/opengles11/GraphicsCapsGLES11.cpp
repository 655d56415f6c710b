/*
 * Fills the capability record for an OpenGL ES 1.1 context from the extension list, GL limits and
 * two trial calls. The common probe runs first, because the later steps use the renderer string
 * and extension names. The trials confirm that a listed extension really works, and they clear
 * GL's error state before and after so that neither old errors nor their own leak into another
 * check. Features that the fixed-function path does not provide are set to false outright.
 */
#include "Runtime/GfxDevice/opengles11/GraphicsCapsGLES11.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/GraphicsCapsGLES.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

namespace
{
// Empties GL's error state, so that a trial's answer is its own.
void ClearGLErrors()
{
    const GlesApi& gl = GetGlesApi();
    // GL can hold several error flags, and each call returns and clears one. The limit of 16 ends
    // the loop even if GetError keeps reporting an error.
    for (int guard = 0; guard < 16 && gl.GetError() != GL_NO_ERROR; ++guard)
    {
    }
}

// A listed vertex-array-object extension counts only when a name can be made
// (Mesa's ES 1.1 context lists it and refuses glGenVertexArraysOES).
bool TryVertexArrayObject()
{
    const GlesApi& gl = GetGlesApi();
    // Entry points may be null when the driver lacks them, so all three are checked before any is
    // called.
    if (gl.GenVertexArrays == nullptr || gl.DeleteVertexArrays == nullptr || gl.BindVertexArray == nullptr)
        return false;
    ClearGLErrors();
    uint32_t array = 0;
    gl.GenVertexArrays(1, &array);
    // Success needs both a nonzero name and no error. If the name is 0, the error is not read here
    // and is left for the final clear.
    const bool works = array != 0 && gl.GetError() == GL_NO_ERROR;
    if (array != 0)
        gl.DeleteVertexArrays(1, &array);
    ClearGLErrors();
    return works;
}

// A listed DXT1 extension counts only when one 4 × 4 block uploads without an
// error (Mesa's ES 1.1 context lists it and refuses the upload).
bool TryDXT1Upload()
{
    const GlesApi& gl = GetGlesApi();
    ClearGLErrors();
    // The trial has to bind its own texture, so the caller's binding is remembered and put back
    // afterwards.
    const int saved = ReadGLIntegerGLES(GL_TEXTURE_BINDING_2D, 0);
    uint32_t texture = 0;
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    static const uint8_t kBlock[8] = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    gl.CompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 4, 4, 0, sizeof kBlock, kBlock);
    // Read before the cleanup calls, so that the answer reflects the trial and not the rebinding
    // or deletion.
    const bool works = gl.GetError() == GL_NO_ERROR;
    gl.BindTexture(GL_TEXTURE_2D, static_cast<uint32_t>(saved));
    gl.DeleteTextures(1, &texture);
    ClearGLErrors();
    return works;
}
} // namespace

// Needs loaded entry points and a current context. The texture unit count is clamped to 1 to 8, so
// a driver reporting 16 gives 8, which is as many as the device has unit records for.
void InitGLESCaps(GraphicsCaps& caps)
{
    // 1: strings, extension list, video memory.
    InitCommonGLCaps(caps);

    // 2
    caps.shaderCaps = 6;
    // Matches the eight light records the device keeps.
    caps.maxLights = 8;

    // 3
    ProbeAnisotropyGLES(caps);

    // 4
    caps.maxTexUnits = std::clamp(ReadGLIntegerGLES(GL_MAX_TEXTURE_UNITS, 2), 1, 8);
    caps.maxTexCoords = 2;
    caps.maxTexImageUnits = 0;

    // 5
    caps.maxTextureSize = ReadGLIntegerGLES(GL_MAX_TEXTURE_SIZE, 1024);
    caps.maxCubeMapSize = 0;
    caps.maxRenderTextureSize = ReadGLIntegerGLES(GL_MAX_RENDERBUFFER_SIZE_OES, 1024);

    // 6
    caps.hasMipLevelBias = QueryGLExtension("GL_EXT_texture_lod_bias");
    caps.hasMipMaxLevel = QueryGLExtension("GL_APPLE_texture_max_level");
    // The trial runs only if the extension is listed, because the left side is tested first.
    caps.gles1.hasVertexArrayObject = QueryGLExtension("GL_OES_vertex_array_object") && TryVertexArrayObject();
    caps.gles1.has24BitDepth = QueryGLExtension("GL_OES_depth24");
    // Starts at no support, rises to 1 for the limited extensions and to 2 for the full ones. The
    // full check comes last, so a driver listing both kinds ends at 2.
    caps.npotSupport = 0;
    if (QueryGLExtension("GL_APPLE_texture_2D_limited_npot") || QueryGLExtension("GL_IMG_texture_npot"))
        caps.npotSupport = 1;
    if (QueryGLExtension("GL_OES_texture_npot") || QueryGLExtension("GL_ARB_texture_non_power_of_two"))
        caps.npotSupport = 2;
    caps.hasRenderToTexture = true;
    caps.hasRenderToCubemap = false;
    caps.hasCubeMaps = false;
    caps.has3DTextures = false;
    caps.hasMultiSample = false;
    caps.hasPackedDepthStencil = false;
    caps.hasTwoSidedStencil = false;
    caps.hasDepthTextures = false;
    caps.hasNativeShadowMap = false;
    caps.hasMipMappedRenderTextures = false;
    caps.hasFixedFunction = true;
    caps.flagProgrammable = false;
    caps.flagShadowSupport = false;
    caps.flagShaderLibraryA = false;
    caps.flagShaderLibraryB = false;
    caps.hasBlendMinMax = false;

    // 7
    const bool s3tc = QueryGLExtension("GL_EXT_texture_compression_s3tc");
    const bool atc =
        QueryGLExtension("GL_AMD_compressed_ATC_texture") || QueryGLExtension("GL_ATI_texture_compression_atitc");
    const bool pvrtc = QueryGLExtension("GL_IMG_texture_compression_pvrtc");
    caps.supportsTextureFormat[37] = true;
    // Either extension name will do, but the trial upload must succeed as well. It is skipped when
    // neither is listed.
    caps.supportsTextureFormat[10] = (s3tc || QueryGLExtension("GL_EXT_texture_compression_dxt1")) && TryDXT1Upload();
    caps.supportsTextureFormat[11] = s3tc;
    caps.supportsTextureFormat[12] = s3tc;
    // Formats 30 to 33 inclusive share this one extension.
    for (int format = 30; format <= 33; ++format)
        caps.supportsTextureFormat[format] = pvrtc;
    caps.supportsTextureFormat[34] = QueryGLExtension("GL_OES_compressed_ETC1_RGB8_texture");
    caps.supportsTextureFormat[35] = atc;
    caps.supportsTextureFormat[36] = atc;
    caps.supportsTextureFormat[5] = false;
    caps.supportsTextureFormat[8] = false;
    caps.supportsTextureFormat[9] = false;

    // 8
    caps.supportsRenderTextureFormat[0] = true;
    // Cleared before the render-texture probe runs, so that whatever the probe records is not
    // overwritten.
    for (int format : {1, 2, 3, 8, 10})
        caps.supportsRenderTextureFormat[format] = false;
    ProbeRenderTextureFormatsGLES(caps);

    // 9
    caps.gles1.isPowerVR = caps.rendererString.find("PowerVR") != std::string::npos;
    // Like the PowerVR flag, this is a case-sensitive search of the renderer string. The PowerVR
    // flag decides whether ApplyBlendState drops alpha tests with a very low reference.
    caps.gles1.isMali = caps.rendererString.find("Mali") != std::string::npos;
    caps.gles1.clearWorkaround = false;
}
