#pragma once

#include <cstdint>

struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceRasterState;
struct DeviceStencilState;

// The render state both OpenGL ES devices keep as they last sent it to GL.
// Cached values are -1 (-1.0, -1000.0) while nothing was sent, so that the
// next set always reaches GL. Each device's own state record derives from it
// and adds what only that device keeps.
struct RenderStateCacheGLES
{
    uint32_t renderTargetFramebuffer = 0;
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

    // Marks every cached GL value above as not sent and clears the texgen
    // masks; the framebuffer, the backface modes, the rectangles and the last
    // state objects are left to the device.
    void ForgetSentValues();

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

    // Sets or clears unit's bits in the texgen masks.
    void SetTexGenNeeds(int unit, bool needsPosition, bool needsNormal);
};
