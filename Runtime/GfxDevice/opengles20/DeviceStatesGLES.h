#pragma once

// The render-state objects of both OpenGL ES devices, with their GL values
// translated once, when the descriptor is first seen, through the
// translation tables of the device (the two differ in what they send for
// some engine values). GL-free.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>

// Unknown engine values translate to the first entry instead of reading past
// a table.
template <size_t N> uint32_t TranslateGLES(const uint32_t (&table)[N], int value)
{
    return value >= 0 && static_cast<size_t>(value) < N ? table[value] : table[0];
}

// A device's GL values of the engine's compare functions (9) and stencil
// operations (8), and the GL function that stands for "depth test off" on it
// besides CompareFunction Disabled (OpenGL ES 2.0: GL_NEVER, so that Never
// switches the test off too; 0 for none).
struct DepthStencilTablesGLES
{
    const uint32_t (&compareFunctions)[9];
    const uint32_t (&stencilOps)[8];
    uint32_t depthTestOffFunction = 0;
};

struct DeviceBlendStateGLES : DeviceBlendState
{
    // The alpha-test function as GL takes it (sent by the OpenGL ES 1.1
    // device; the 2.0 device tests alpha in its programs).
    uint32_t glAlphaFunc = 0;
};

struct DeviceDepthStateGLES : DeviceDepthState
{
    // 0 switches the depth test off.
    uint32_t glFunc = 0;
};

struct DeviceStencilStateGLES : DeviceStencilState
{
    // Front function, fail, depth-fail, pass; then the same for the back.
    uint32_t glValues[8] = {};
};

void TranslateBlendStateGLES(const GfxBlendState& descriptor, const DepthStencilTablesGLES& tables,
                             DeviceBlendStateGLES& result);
void TranslateDepthStateGLES(const GfxDepthState& descriptor, const DepthStencilTablesGLES& tables,
                             DeviceDepthStateGLES& result);
void TranslateStencilStateGLES(const GfxStencilState& descriptor, const DepthStencilTablesGLES& tables,
                               DeviceStencilStateGLES& result);
