#pragma once

// What the graphics hardware and driver can do: one process-wide record with
// conservative defaults, filled once by the chosen device's probe just before
// the device is constructed and read-only afterwards. Fields whose use is not
// known beyond their readers keep neutral names.

#include "Runtime/BaseClasses/BaseTypes.h"

#include <string>

enum
{
    kGraphicsCapsTextureFormatCount = 41,
    kGraphicsCapsRenderTextureFormatCount = 11,
};

struct GraphicsCaps
{
    GraphicsCaps();

    std::string rendererString;
    std::string vendorString;
    std::string versionString;
    std::string driverVersionString;
    std::string fifthString;
    int firstLeadingInt = 0;
    int secondLeadingInt = 0;

    // Above 19 means programmable shaders.
    int shaderCaps = 5;
    float videoMemoryMB = 16.0F;
    int maxLights = 8;
    int maxAnisoLevel = 1;
    int maxTexImageUnits = 1;
    int maxTexCoords = 1;
    int maxTexUnits = 1;
    int maxTextureSize = 256;
    int maxCubeMapSize = 64;
    int maxRenderTextureSize = 128;
    // How many render textures the device renders into at once (1 on both
    // OpenGL ES devices); a grab pass needs at least one.
    int renderTextureCount = 1;

    bool hasAnisoFilter = false;
    bool hasMipLevelBias = false;
    bool hasMipMaxLevel = false;
    bool hasFixedFunction = true;
    bool flagProgrammable = false;
    bool flagShadowSupport = false;
    bool hasMultiSample = false;
    bool flagShaderLibraryA = false;
    bool flagShaderLibraryB = false;
    bool hasBlendMinMax = false;
    bool flagUnreadA = false;
    bool flagImageDecoding = false;
    bool flagUnreadB = false;
    bool threeFlags[3] = {};
    bool hasMipMappedRenderTextures = false;
    bool flagUnreadC = false;

    // Indexed by TextureFormat: 0 to 12 true by default.
    bool supportsTextureFormat[kGraphicsCapsTextureFormatCount];
    // Indexed by render-texture format: 7 and 9 true by default.
    bool supportsRenderTextureFormat[kGraphicsCapsRenderTextureFormatCount];

    bool hasCubeMaps = false;
    bool has3DTextures = false;
    // 0 none, 1 limited, 2 full.
    int npotSupport = 0;
    bool hasLinearColorSpace = false;
    bool hasRenderToTexture = false;
    bool hasRenderToCubemap = false;
    bool hasPackedDepthStencil = false;
    bool hasDepthTextures = false;
    bool hasDepthBesideColor = false;
    bool hasNativeShadowMap = false;
    bool hasTwoSidedStencil = false;
    bool flagRenderLoops = true;
    bool flagMeshes = false;

    struct GLES1
    {
        bool hasVertexArrayObject = false;
        bool has24BitDepth = false;
        bool isPowerVR = false;
        bool clearWorkaround = false;
        bool isMali = false;
    } gles1;

    struct GLES2
    {
        bool hasGLSL = false;
        int maxAttributes = 0;
        bool has24BitDepth = false;
        bool hasVertexArrayObject = false;
        bool hasMapBuffer = false;
        bool isPowerVR = false;
        bool isPowerVROrAdreno = false;
        bool isAdreno = false;
        bool colorMaskWorkaround = false;
        bool isMali[2] = {};
        bool clearAlphaWorkaround = false;
        bool dynamicInClientMemory = false;
    } gles2;

    // First: texture import; seventh: no separate depth texture beside a
    // colour render texture; eighth: meshes whose pass reads tangents are not
    // batched dynamically.
    bool eightFlags[8] = {};
    // "VERTEXLMRGBM" passes are drawn instead of "VERTEXLM" ones (no OpenGL
    // ES device sets it).
    bool useRGBMLightmaps = false;
};

// The process-wide record.
GraphicsCaps& GetGraphicsCaps();

// Whole-word search of name in a space-separated extension list: false for a
// null list, an empty name or a name holding a space; true for the first
// occurrence that starts the list or follows a space and that ends the list
// or is followed by a space.
bool FindGLExtension(const char* extensions, const char* name);

// A guess of the video memory from the physical memory, both in MB: with p
// the smallest power of two not below m, max(min(p / 4, p - m), m / 16) in
// integer arithmetic.
int EstimateVideoMemoryMB(int physicalMemoryMB);
