#pragma once

#include "External/glimmer/Parser/ParserShader.h"

#include <cstddef>
#include <memory>
#include <string>

class ShaderErrors;

namespace Glimmer
{
// Parses a Glimmer shader text into its parsed form, keeping only the
// sub-programs meant for the device of apiCode (8 GL ES 2, 7 GL ES 1). Every
// message goes to errors at its line. Null when the parse failed (a syntax
// error, or the parser stack beyond 10000 entries); a parse that succeeds may
// still have added errors, which the caller checks. One parse at a time, on
// the thread that loads shaders; the text need not be NUL-terminated.
std::unique_ptr<ParserShader> ParseShaderText(const char* text, size_t length, int apiCode, ShaderErrors& errors);

// The name of the last shader whose name a parse read: process-wide, cleared
// when a parse starts and not afterwards.
const std::string& GetCurrentShaderName();
void SetCurrentShaderName(const std::string& name);
} // namespace Glimmer
