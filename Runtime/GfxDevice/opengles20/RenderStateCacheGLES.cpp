/*
 * Keeps a CPU copy of the GL state last sent, so that repeated sets can be skipped and queries
 * answered without asking the driver. The setters compare against the copy, call GL on a
 * difference and then record the new value; viewport and scissor rectangles are sent every time.
 * This holds as long as GL is changed through the cache: after changes made elsewhere the forget
 * methods must run, or a needed call is skipped. Clearing opens the write masks itself and records
 * that. Texture-coordinate generation is recorded here without a GL call.
 */
#include "Runtime/GfxDevice/opengles20/RenderStateCacheGLES.h"

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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
    // An offset of 0, 0 is a real setting, so the unsent marker must differ from it. The next
    // ApplyPolygonOffset(0, 0) then still reaches GL and switches the fill offset off.
    offsetFactor = -1000.0F;
    offsetUnits = -1000.0F;
    colorWriteMask = -1;
    activeTextureUnit = -1;
    texGenPositionMask = 0;
    texGenNormalMask = 0;
}

void RenderStateCacheGLES::ForgetSharedState()
{
    ForgetSentValues();
    lastStencilRef = -1;
    appBackfaceMode = false;
    userBackfaceMode = false;
    worldMatrix.SetIdentity();
    viewMatrix.SetIdentity();
    projectionMatrix.SetIdentity();
    std::fill(std::begin(viewport), std::end(viewport), 0);
    std::fill(std::begin(scissorRect), std::end(scissorRect), 0);
}

void RenderStateCacheGLES::SetViewport(int x, int y, int width, int height)
{
    const int rect[4] = {x, y, width, height};
    std::copy(std::begin(rect), std::end(rect), viewport);
    GetGlesApi().Viewport(x, y, width, height);
}

// Answers from the recorded rectangle, which is all zero after ForgetSharedState until the next
// SetViewport.
void RenderStateCacheGLES::GetViewport(int outRect[4]) const
{
    std::copy(std::begin(viewport), std::end(viewport), outRect);
}

void RenderStateCacheGLES::SetScissorRect(int x, int y, int width, int height)
{
    const GlesApi& gl = GetGlesApi();
    // An unknown state (-1) also counts as not enabled, so the first call after a forget switches
    // the test on.
    if (scissor != 1)
    {
        gl.Enable(GL_SCISSOR_TEST);
        scissor = 1;
    }
    const int rect[4] = {x, y, width, height};
    std::copy(std::begin(rect), std::end(rect), scissorRect);
    gl.Scissor(x, y, width, height);
}

// The recorded rectangle is kept, so GetScissorRect still returns the last one while the test is
// off.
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
    // Unit 2 uses bit 4: setting it turns a mask of 1 into 5, clearing it gives 1 again, and the
    // other units' bits are untouched.
    const int bit = 1 << unit;
    texGenPositionMask = needsPosition ? texGenPositionMask | bit : texGenPositionMask & ~bit;
    texGenNormalMask = needsNormal ? texGenNormalMask | bit : texGenNormalMask & ~bit;
}

void RenderStateCacheGLES::SetTextureTransform(int unit, TextureUnitCacheGLES& record, int texGen, bool identity,
                                               const float* matrix, bool cubeTexGen)
{
    record.texGenNeedsPosition = texGen == 2 || texGen == 3;
    record.texGenNeedsNormal = texGen == 1 || (cubeTexGen && (texGen == 4 || texGen == 5));
    record.texGen = texGen;
    if (identity || matrix == nullptr)
        record.matrix.SetIdentity();
    else
        std::memcpy(record.matrix.GetPtr(), matrix, sizeof(float) * 16);
    record.identityMatrix = identity;
    SetTexGenNeeds(unit, record.texGenNeedsPosition, record.texGenNeedsNormal);
}

void ComputeSphereMapMatrixGLES(const Matrix4x4f& worldView, const Matrix4x4f& textureMatrix, Matrix4x4f& out)
{
    Matrix4x4f rotation = worldView;
    rotation.Get(0, 3) = 0.0F;
    rotation.Get(1, 3) = 0.0F;
    rotation.Get(2, 3) = 0.0F;
    // The length of the first column stands for the scale of the whole matrix, which is why the
    // scale has to be uniform. With a scale of 2 the factor is 0.25: a normal component of 1
    // becomes 2 by the rotation, 0.5 by the factor and 1 after the 0.5 offset, and -1 becomes 0.
    const float length = std::sqrt(rotation.Get(0, 0) * rotation.Get(0, 0) + rotation.Get(1, 0) * rotation.Get(1, 0) +
                                   rotation.Get(2, 0) * rotation.Get(2, 0));
    // A degenerate (zero) world-view matrix maps every normal to the centre.
    const float scale = length != 0.0F ? 0.5F / length : 0.0F;
    Matrix4x4f toTexture;
    toTexture.Get(0, 0) = scale;
    toTexture.Get(1, 1) = scale;
    toTexture.Get(2, 2) = 0.0F;
    toTexture.Get(0, 3) = 0.5F;
    toTexture.Get(1, 3) = 0.5F;
    Matrix4x4f mapped;
    MultiplyMatrices4x4(&toTexture, &rotation, &mapped);
    MultiplyMatrices4x4(&textureMatrix, &mapped, &out);
}

void RenderStateCacheGLES::ClearBuffers(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    const GlesApi& gl = GetGlesApi();
    uint32_t bits = 0;
    if (clearFlags & kGfxClearColor)
    {
        // glClear obeys the colour mask, so a channel masked off would keep its old contents.
        // Forgetting the last blend state keeps the device from taking that state, with its own
        // mask, as still applied.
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
        // The depth clear obeys the depth mask in the same way; here the mask is sent without a
        // comparison.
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

void RenderStateCacheGLES::ApplyColorMask(int mask)
{
    if (mask == colorWriteMask)
        return;
    // A mask of 14 writes red, green and blue and leaves alpha alone.
    GetGlesApi().ColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
    colorWriteMask = mask;
}

void RenderStateCacheGLES::ApplyBlending(bool on)
{
    if (blending == (on ? 1 : 0))
        return;
    if (on)
        GetGlesApi().Enable(GL_BLEND);
    else
        GetGlesApi().Disable(GL_BLEND);
    blending = on ? 1 : 0;
}

bool RenderStateCacheGLES::ChangeBlendFactors(int src, int dst, int srcAlpha, int dstAlpha)
{
    // The factors are recorded before GL has them. A caller that gets true must send them, or the
    // cache runs ahead of GL and the next identical set is skipped.
    if (src == srcBlend && dst == dstBlend && srcAlpha == srcBlendAlpha && dstAlpha == dstBlendAlpha)
        return false;
    srcBlend = src;
    dstBlend = dst;
    srcBlendAlpha = srcAlpha;
    dstBlendAlpha = dstAlpha;
    return true;
}
