#pragma once

// The fixed-function state a generated program is made for: the key of the
// device's program and shader caches, filled from the device's state before
// a draw. Only the first unitCount entries of the per-unit arrays count.

#include <cstdint>

struct FixedFunctionStateGLES20
{
    // Combiner words of unit u (colour and alpha).
    int colourCombiner[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int alphaCombiner[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // Unit u samples a cube map.
    uint8_t isCube[8] = {};
    // 0 none, 1 sphere map, 2 object linear, 3 eye linear, 4 cube
    // reflection, 5 cube normal.
    int texGen[8] = {};
    int unitCount = 0;
    uint8_t lighting = 0;
    uint8_t specular = 1;
    uint8_t allDirectional = 0;
    uint8_t lightCount = 0;
    // A FogMode (0 for none).
    uint8_t fogMode = 0;
    // A CompareFunction; 0 when no alpha test runs.
    uint8_t alphaTest = 0;
    // The vertices carry no colour: "_glesFFColor" stands in.
    uint8_t useFixedColour = 0;
    uint8_t colourMaterialAmbientDiffuse = 0;
    uint8_t colourMaterialEmission = 0;
};

// Strict orders of the three caches, each comparing its fields in turn
// (smaller first) and only the first unitCount entries of the per-unit
// arrays. Programs: lighting, specular, allDirectional, lightCount,
// useFixedColour, the two colour-material flags, fogMode, unitCount, then
// per unit isCube, texGen and both combiners, then alphaTest. Vertex shaders:
// the same up to texGen, no combiners and no alpha test. Fragment shaders:
// fogMode, unitCount, per unit isCube, texGen and both combiners, then
// alphaTest. So keys that differ only in combiners or alpha test share a
// vertex shader, and keys that differ only in lighting share a fragment
// shader.
struct FixedFunctionProgramOrder
{
    bool operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const;
};
struct FixedFunctionVertexShaderOrder
{
    bool operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const;
};
struct FixedFunctionFragmentShaderOrder
{
    bool operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const;
};
