#pragma once

#include <cstddef>
#include <memory>

class ShaderErrors;

namespace Glimmer
{
class IntShader;
struct ParserShader;

// Parses a shader text and builds its runtime shader for the device of
// apiCode (the renderer code). The parsed form goes to parsed (possibly
// null; the caller keeps it). Null when the parse failed or reported an
// error (warnings do not count), and when no subshader can run (with the
// warning "No subshaders can run on this graphics card" unless the shader
// says "Fallback Off"). Messages of the build itself (a bad UsePass, the
// device's program messages) go to errors without failing the build. The
// caller owns the result and runs its PostLoad.
IntShader* ParseShader(const char* text, size_t length, std::unique_ptr<ParserShader>& parsed, ShaderErrors& errors,
                       int apiCode);

// The runtime shader of a parsed shader: fallback name (refused when it is
// the shader's own name), dependencies, default properties, subshaders, then
// fallback and dependency resolution with pruning.
IntShader* BuildIntShader(const ParserShader& parsed, ShaderErrors& errors);
} // namespace Glimmer
