#pragma once

// Text work on GLSL ES program texts that needs no GL: splitting one program
// text into its vertex and fragment texts, and patching both for fog. The
// texts come from shader assets (downloads among them), so every position is
// checked against the text's length; a text that does not fit the expected
// shape gives an empty block or a failed patch, never a read past its end.

#include <string>

// The text between "#ifdef " + name and the "#endif" closing it, nesting
// counted ("#if", "#ifdef" and "#ifndef" open a level, "#endif" closes one),
// without the character just before that "#endif". remainder receives the
// text before the directive followed by the text after the "#endif". Without
// the directive, or without a closing "#endif", the block is empty and the
// remainder is the whole text.
std::string ExtractPreprocessorBlock(const std::string& name, const std::string& text, std::string& remainder);

// The vertex text (the text without its "VERTEX" and "FRAGMENT" blocks,
// followed by the "VERTEX" block) and the fragment text (the same common
// text followed by the "FRAGMENT" block).
void SplitGlslProgramText(const std::string& text, std::string& outVertex, std::string& outFragment);

// Patches both texts in place for fog mode 1 (linear), 2 (exp) or 3 (exp2):
// the fog uniform and varying declared at their starts, the fog factor
// computed after the statement that writes gl_Position, and the colour
// written to gl_FragData[0] (else gl_FragColor) mixed towards the fog colour.
// False when a text lacks what the patch needs (or the mode is none of the
// three); the texts are then partly patched and must be dropped.
bool PatchGlslForFog(std::string& vertexText, std::string& fragmentText, int fogMode);
