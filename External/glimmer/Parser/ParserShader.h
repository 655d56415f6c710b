#pragma once

#include "External/glimmer/Parser/ParserPass.h"
#include "External/glimmer/Parser/ParserState.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Glimmer
{
// The default of a texture property.
struct ParserTexEnv
{
    // Empty: no matrix.
    std::string matrixName;
    // The built-in texture the property starts with ("white").
    std::string defaultTexture;
    // 2 two-dimensional, 3 three-dimensional, 4 cube, 5 any.
    int dimension = 5;
    // TexGenMode: 0 none, 1 SphereMap, 2 ObjectLinear, 3 EyeLinear,
    // 4 CubeReflect, 5 CubeNormal.
    int texGen = 0;
};

// One entry of a Properties block.
struct ParserProperty
{
    enum Kind
    {
        kColor = 0,
        kVector = 1,
        kFloat = 2,
        kRange = 3,
        kTexture = 4,
    };

    std::string name;
    std::string description;
    int kind = kColor;
    // Color and Vector: x, y, z, w. Float: the value first. Range: value,
    // minimum, maximum. Unused values stay 0.
    float values[4] = {0.0F, 0.0F, 0.0F, 0.0F};
    // Texture properties only.
    ParserTexEnv texEnv;
};

// A SubShader block with its tags and LOD as inherited and written.
struct ParserSubShader
{
    std::vector<std::unique_ptr<ParserBasePass>> passes;
    ParserTagMap tags;
    int lod = 0;
};

// The tree of records a shader text parses into, mirroring the text; it owns
// everything below it and refers to no runtime object.
struct ParserShader
{
    std::vector<ParserProperty> properties;
    // Those of nested categories in place.
    std::vector<std::unique_ptr<ParserSubShader>> subShaders;
    std::string name;
    // Empty when none.
    std::string fallbackName;
    // (dependency name, shader name).
    std::vector<std::pair<std::string, std::string>> dependencies;
    bool fallbackOff = false;
};
} // namespace Glimmer
