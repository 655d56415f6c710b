/*
 * Gathers a sub-program's parameters in call order. Adding a constant buffer redirects the values
 * and matrices that follow, so a buffer must be added before its own parameters.
 */
#include "External/glimmer/Parser/ParserProgram.h"

namespace Glimmer
{
ParserSubProgram::ParserSubProgram()
{
    values.reserve(8);
    matrices.reserve(4);
    textures.reserve(4);
}

void ParserSubProgram::AddValue(const std::string& parameterName, int index, int componentCount)
{
    // With no buffer the value joins the sub-program's own list; with two it joins the second.
    std::vector<ValueParameter>& target = constantBuffers.empty() ? values : constantBuffers.back().values;
    target.push_back(ValueParameter{parameterName, index, componentCount});
}

void ParserSubProgram::AddMatrix(const std::string& parameterName, int index, int rowCount)
{
    std::vector<MatrixParameter>& target = constantBuffers.empty() ? matrices : constantBuffers.back().matrices;
    target.push_back(MatrixParameter{parameterName, index, rowCount});
}
} // namespace Glimmer
