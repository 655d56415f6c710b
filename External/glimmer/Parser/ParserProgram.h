#pragma once

#include "External/glimmer/Library/ShaderKeywords.h"
#include "Runtime/GfxDevice/ChannelBinding.h"

#include <memory>
#include <string>
#include <vector>

namespace Glimmer
{
// One embedded GPU program for one graphics API, as its SubProgram block
// describes it.
struct ParserSubProgram
{
    // A Float (1 component) or Vector (4 components) parameter.
    struct ValueParameter
    {
        std::string name;
        int index = 0;
        int componentCount = 0;
    };
    struct MatrixParameter
    {
        std::string name;
        int index = 0;
        int rowCount = 4;
    };
    struct TextureParameter
    {
        std::string name;
        int unit = 0;
        int dimension = 0;
    };
    struct ConstantBuffer
    {
        std::string name;
        std::vector<MatrixParameter> matrices;
        std::vector<ValueParameter> values;
        int size = 0;
    };
    struct ConstantBufferBinding
    {
        std::string name;
        int index = 0;
    };

    // Reserves room for 8 value, 4 matrix and 4 texture parameters.
    ParserSubProgram();

    // Value and matrix parameters go to the last constant buffer once there
    // is one.
    void AddValue(const std::string& parameterName, int index, int componentCount);
    void AddMatrix(const std::string& parameterName, int index, int rowCount);

    std::string source;
    ChannelBinding channels;
    ShaderKeywordSet keywords;
    std::vector<ValueParameter> values;
    std::vector<MatrixParameter> matrices;
    std::vector<TextureParameter> textures;
    std::vector<ConstantBuffer> constantBuffers;
    std::vector<ConstantBufferBinding> constantBufferBindings;
};

// The sub-programs of one Program block kept for the current device, in text
// order.
struct ParserProgram
{
    std::vector<std::unique_ptr<ParserSubProgram>> subPrograms;
};
} // namespace Glimmer
