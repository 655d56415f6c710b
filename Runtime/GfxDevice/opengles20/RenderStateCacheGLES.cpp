#include "Runtime/GfxDevice/opengles20/RenderStateCacheGLES.h"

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
