/*
 * Turns engine render-state descriptors into the GL values that the devices send, using the tables
 * the caller passes in. The functions keep no state and write only the translated fields of
 * result.
 */
#include "Runtime/GfxDevice/opengles20/DeviceStatesGLES.h"

#include <algorithm>
#include <iterator>

void TranslateBlendStateGLES(const GfxBlendState& descriptor, const DepthStencilTablesGLES& tables,
                             DeviceBlendStateGLES& result)
{
    result.glAlphaFunc = TranslateGLES(tables.compareFunctions, descriptor.alphaTest);
}

void TranslateDepthStateGLES(const GfxDepthState& descriptor, const DepthStencilTablesGLES& tables,
                             DeviceDepthStateGLES& result)
{
    const uint32_t function = TranslateGLES(tables.compareFunctions, descriptor.depthFunc);
    // With GL_NEVER as depthTestOffFunction, a Never descriptor also ends as 0; the test against 0
    // turns that rule off for a device that names no such function.
    const bool off = descriptor.depthFunc == kFuncDisabled ||
                     (tables.depthTestOffFunction != 0 && function == tables.depthTestOffFunction);
    result.glFunc = off ? 0 : function;
}

void TranslateStencilStateGLES(const GfxStencilState& d, const DepthStencilTablesGLES& tables,
                               DeviceStencilStateGLES& result)
{
    const auto& compare = tables.compareFunctions;
    const auto& ops = tables.stencilOps;
    // The order has to match the layout of glValues, front four then back four.
    const uint32_t values[8] = {
        TranslateGLES(compare, d.stencilFuncFront), TranslateGLES(ops, d.stencilFailOpFront),
        TranslateGLES(ops, d.stencilZFailOpFront),  TranslateGLES(ops, d.stencilPassOpFront),
        TranslateGLES(compare, d.stencilFuncBack),  TranslateGLES(ops, d.stencilFailOpBack),
        TranslateGLES(ops, d.stencilZFailOpBack),   TranslateGLES(ops, d.stencilPassOpBack),
    };
    std::copy(std::begin(values), std::end(values), result.glValues);
}
