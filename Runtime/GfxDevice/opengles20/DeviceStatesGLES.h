#pragma once

// The depth and stencil state objects of both OpenGL ES devices, with their
// GL values translated once, when the descriptor is first seen, through the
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
// operations (8).
struct DepthStencilTablesGLES
{
    const uint32_t (&compareFunctions)[9];
    const uint32_t (&stencilOps)[8];
};

struct DeviceDepthStateGLES : DeviceDepthState
{
    uint32_t glFunc = 0;
};

struct DeviceStencilStateGLES : DeviceStencilState
{
    // Front function, fail, depth-fail, pass; then the same for the back.
    uint32_t glValues[8] = {};
};

void TranslateDepthStateGLES(const GfxDepthState& descriptor, const DepthStencilTablesGLES& tables,
                             DeviceDepthStateGLES& result);
void TranslateStencilStateGLES(const GfxStencilState& descriptor, const DepthStencilTablesGLES& tables,
                               DeviceStencilStateGLES& result);
