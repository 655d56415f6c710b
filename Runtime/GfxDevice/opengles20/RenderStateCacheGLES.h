#pragma once

#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceRasterState;
struct DeviceStencilState;

// One texture unit as a device last set it, the part both OpenGL ES devices
// keep (each device's unit record derives from it). Default constructed, it
// holds nothing cached.
struct TextureUnitCacheGLES
{
    int texture = -1;
    int colorCombiner = -1;
    int alphaCombiner = -1;
    // 0 none, 1 sphere map, 2 object linear, 3 eye linear, 4 cube
    // reflection, 5 cube normal; -1 none set.
    int texGen = -1;
    Matrix4x4f matrix;
    float bias = 1000000.0F;
    bool identityMatrix = true;
    bool texGenNeedsPosition = false;
    bool texGenNeedsNormal = false;
};

// The render state both OpenGL ES devices keep as they last sent it to GL.
// Cached values are -1 (-1.0, -1000.0) while nothing was sent, so that the
// next set always reaches GL. Each device's own state record derives from it
// and adds what only that device keeps.
struct RenderStateCacheGLES
{
    uint32_t renderTargetFramebuffer = 0;
    // The GL depth function sent, 0 while the depth test is off.
    int depthFunc = -1;
    int depthWrite = -1;
    int blending = -1;
    int srcBlend = -1;
    int dstBlend = -1;
    int srcBlendAlpha = -1;
    int dstBlendAlpha = -1;
    int alphaFunc = -1;
    float alphaValue = -1.0F;
    int culling = -1;
    bool appBackfaceMode = false;
    bool userBackfaceMode = false;
    int normalization = -1;
    // 1 on, 0 off, -1 unknown.
    int scissor = -1;
    float matShininess = -1.0F;
    int colorMaterial = -1;
    float offsetFactor = -1000.0F;
    float offsetUnits = -1000.0F;
    int colorWriteMask = -1;
    int activeTextureUnit = -1;
    // Bit u: unit u's texture-coordinate generation needs the positions
    // (normals).
    int texGenPositionMask = 0;
    int texGenNormalMask = 0;
    int viewport[4] = {};
    int scissorRect[4] = {};
    const DeviceBlendState* lastBlendState = nullptr;
    const DeviceDepthState* lastDepthState = nullptr;
    const DeviceStencilState* lastStencilState = nullptr;
    int lastStencilRef = -1;
    const DeviceRasterState* lastRasterState = nullptr;
    // Column-major; the world-view matrix is view × world.
    Matrix4x4f worldMatrix;
    Matrix4x4f viewMatrix;
    Matrix4x4f projectionMatrix;

    // Marks every cached GL value above as not sent and clears the texgen
    // masks; the framebuffer, the backface modes, the rectangles, the
    // matrices and the last state objects are left alone.
    void ForgetSentValues();
    // What both devices' invalidation resets beside the sent values: the
    // stencil reference (so that the last stencil state reaches GL again),
    // both backface modes off (the device applies the front face), identity
    // matrices, empty viewport and scissor rectangles.
    void ForgetSharedState();

    // Viewport and scissor: recorded and sent to GL; the scissor test is
    // switched only when it changes.
    void SetViewport(int x, int y, int width, int height);
    void GetViewport(int outRect[4]) const;
    void SetScissorRect(int x, int y, int width, int height);
    void DisableScissor();
    bool IsScissorEnabled() const { return scissor == 1; }
    void GetScissorRect(int outRect[4]) const;

    // Clears the buffers of clearFlags (the engine's colour, depth and
    // stencil bits) with one glClear (of no buffer for no flag); colour
    // writes are switched on for a colour clear and depth writes for a depth
    // clear, and the last blend (depth) state forgotten with them.
    void ClearBuffers(uint32_t clearFlags, const float color[4], float depth, int stencil);
    // glPolygonOffset with the fill offset switched on for a non-zero one;
    // nothing when both values are the ones sent last.
    void ApplyPolygonOffset(float factor, float units);
    // glColorMask (bits 8 red, 4 green, 2 blue, 1 alpha) when mask differs
    // from the one sent last.
    void ApplyColorMask(int mask);
    // GL_BLEND switched when on differs from what was sent last.
    void ApplyBlending(bool on);
    // Records the four blend factors (GL values); whether any differs from
    // those sent last, so that the device sends them.
    bool ChangeBlendFactors(int src, int dst, int srcAlpha, int dstAlpha);

    // Sets or clears unit's bits in the texgen masks.
    void SetTexGenNeeds(int unit, bool needsPosition, bool needsNormal);
    // Stores texGen, the matrix (the identity when identity is set or
    // matrix is null) and the needs flags in record, and unit's mask bits:
    // positions for object and eye linear (2, 3), normals for the sphere
    // map (1) and, where the device generates them (cubeTexGen), the cube
    // modes (4, 5).
    void SetTextureTransform(int unit, TextureUnitCacheGLES& record, int texGen, bool identity, const float* matrix,
                             bool cubeTexGen);
};

// The texture matrix of sphere-map texgen, which both devices feed the
// eye-space normals: the normals in -1..1 mapped to 0..1, without the
// world-view matrix's translation and uniform scale (a world-view matrix
// without scale maps to the plain mapping), then textureMatrix.
void ComputeSphereMapMatrixGLES(const Matrix4x4f& worldView, const Matrix4x4f& textureMatrix, Matrix4x4f& out);

// Resets every one of count unit records that holds texture, as
// glDeleteTextures frees its name.
template <class Unit> void ForgetDeletedTextureGLES(Unit* units, int count, int texture)
{
    for (int unit = 0; unit < count; ++unit)
        if (units[unit].texture == texture)
            units[unit] = Unit();
}
