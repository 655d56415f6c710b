#include "Runtime/GfxDevice/opengles20/DeviceStatesGLES.h"

#include <algorithm>
#include <iterator>

void TranslateDepthStateGLES(const GfxDepthState& descriptor, const DepthStencilTablesGLES& tables,
                             DeviceDepthStateGLES& result)
{
    result.glFunc = TranslateGLES(tables.compareFunctions, descriptor.depthFunc);
}

void TranslateStencilStateGLES(const GfxStencilState& d, const DepthStencilTablesGLES& tables,
                               DeviceStencilStateGLES& result)
{
    const auto& compare = tables.compareFunctions;
    const auto& ops = tables.stencilOps;
    const uint32_t values[8] = {
        TranslateGLES(compare, d.stencilFuncFront), TranslateGLES(ops, d.stencilFailOpFront),
        TranslateGLES(ops, d.stencilZFailOpFront),  TranslateGLES(ops, d.stencilPassOpFront),
        TranslateGLES(compare, d.stencilFuncBack),  TranslateGLES(ops, d.stencilFailOpBack),
        TranslateGLES(ops, d.stencilZFailOpBack),   TranslateGLES(ops, d.stencilPassOpBack),
    };
    std::copy(std::begin(values), std::end(values), result.glValues);
}
