#pragma once

// GLSL ES source for fixed-function state: the vertex and fragment shader of
// a key (FixedFunctionStateGLES20). Pure text work, no GL; unsupported
// combiner sources and operations are logged and replaced by neutral values,
// so the text always compiles.
//
// A combiner word (one per unit and channel): bits 0-1 source of argument B,
// 2-7 its operand, 8-15 the operation, 16-17 source of argument A, 18-23 its
// operand, 24-31 the scale (1 for none). Sources: 0 the previous result, 1
// the unit's texture sample, 2 the unit's constant colour, 3 the vertex
// colour. Operands: 0 colour, 1 alpha, 2 one minus colour, 3 one minus alpha,
// above 3 no swizzle. Operations: 0 replace, 1 modulate, 2 add, 3 add signed,
// 4 subtract, 5 lerp, 6 dot3, 7 dot3 into all four components. With bit 15
// set the operation is a three-argument form chosen by bits 13-14 (0 lerp, 1
// multiply-add, 2 unsupported and taken as lerp, 3 multiply-subtract) whose
// third argument C has its source in bits 8-9 and its operand in bits 10-12
// with bit 0 forced on (always an alpha). C is written as a scalar (the
// alpha channel). A lerp without bit 15 decodes C from the same bits, which
// for operation 5 gives the texture's alpha.

#include <iosfwd>
#include <string>

struct FixedFunctionStateGLES20;

// Channels a combiner statement writes.
enum CombinerChannelGLES20
{
    kCombinerRGBA = 0,
    kCombinerRGB = 1,
    kCombinerAlpha = 2,
};

// Appends one argument: source and operand in channel, for unit.
void WriteCombinerOperand(std::ostream& out, int source, int operand, int channel, int unit);
// Appends the statement of word in channel for unit (nothing for a dot3 word
// in the alpha channel; the colour channel of a dot3 word writes all four
// components).
void WriteCombinerStatement(std::ostream& out, int unit, unsigned int word, int channel);

std::string GenerateFragmentShaderGLES20(const FixedFunctionStateGLES20& state);
std::string GenerateVertexShaderGLES20(const FixedFunctionStateGLES20& state);
