#include "Runtime/GfxDevice/opengles20/RenderStateCacheGLES.h"

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <iterator>

void RenderStateCacheGLES::ForgetSentValues()
{
    depthFunc = depthWrite = blending = -1;
    srcBlend = dstBlend = srcBlendAlpha = dstBlendAlpha = -1;
    alphaFunc = -1;
    alphaValue = -1.0F;
    culling = -1;
    normalization = -1;
    scissor = -1;
    matShininess = -1.0F;
    colorMaterial = -1;
    offsetFactor = -1000.0F;
    offsetUnits = -1000.0F;
    colorWriteMask = -1;
    activeTextureUnit = -1;
    texGenPositionMask = 0;
    texGenNormalMask = 0;
}

void RenderStateCacheGLES::SetViewport(int x, int y, int width, int height)
{
    const int rect[4] = {x, y, width, height};
    std::copy(std::begin(rect), std::end(rect), viewport);
    GetGlesApi().Viewport(x, y, width, height);
}

void RenderStateCacheGLES::GetViewport(int outRect[4]) const
{
    std::copy(std::begin(viewport), std::end(viewport), outRect);
}

void RenderStateCacheGLES::SetScissorRect(int x, int y, int width, int height)
{
    const GlesApi& gl = GetGlesApi();
    if (scissor != 1)
    {
        gl.Enable(GL_SCISSOR_TEST);
        scissor = 1;
    }
    const int rect[4] = {x, y, width, height};
    std::copy(std::begin(rect), std::end(rect), scissorRect);
    gl.Scissor(x, y, width, height);
}

void RenderStateCacheGLES::DisableScissor()
{
    if (scissor != 0)
    {
        GetGlesApi().Disable(GL_SCISSOR_TEST);
        scissor = 0;
    }
}

void RenderStateCacheGLES::GetScissorRect(int outRect[4]) const
{
    std::copy(std::begin(scissorRect), std::end(scissorRect), outRect);
}

void RenderStateCacheGLES::SetTexGenNeeds(int unit, bool needsPosition, bool needsNormal)
{
    const int bit = 1 << unit;
    texGenPositionMask = needsPosition ? texGenPositionMask | bit : texGenPositionMask & ~bit;
    texGenNormalMask = needsNormal ? texGenNormalMask | bit : texGenNormalMask & ~bit;
}

void RenderStateCacheGLES::ClearBuffers(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    const GlesApi& gl = GetGlesApi();
    uint32_t bits = 0;
    if (clearFlags & kGfxClearColor)
    {
        if (colorWriteMask != 15)
        {
            gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            colorWriteMask = 15;
            lastBlendState = nullptr;
        }
        gl.ClearColor(color[0], color[1], color[2], color[3]);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearDepth)
    {
        gl.DepthMask(GL_TRUE);
        depthWrite = 1;
        lastDepthState = nullptr;
        gl.ClearDepthf(depth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearStencil)
    {
        gl.ClearStencil(stencil);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    gl.Clear(bits);
}

void RenderStateCacheGLES::ApplyPolygonOffset(float factor, float units)
{
    if (factor == offsetFactor && units == offsetUnits)
        return;
    const GlesApi& gl = GetGlesApi();
    gl.PolygonOffset(factor, units);
    if (factor != 0.0F || units != 0.0F)
        gl.Enable(GL_POLYGON_OFFSET_FILL);
    else
        gl.Disable(GL_POLYGON_OFFSET_FILL);
    offsetFactor = factor;
    offsetUnits = units;
}
