#pragma once

// The GL work both kinds of GLSL ES program share: compiling shaders with
// their attributes bound to the fixed locations, printing logs, listing
// active uniforms into a parameter record under the built-in names, and
// uploading a record's values from a property sheet. Main thread, with the
// OpenGL ES 2.0 device installed.

#include <cstdint>

class ChannelBinding;
class GpuProgramParameters;
namespace Glimmer
{
class PropertySheet;
}

enum
{
    kGlslAttributeCount = 12,
    // The location of an attribute that is never bound.
    kGlslNoAttributeLocation = -1,
};

// One vertex attribute with a fixed location, in table order.
struct GlslAttribute
{
    const char* name;
    int location;
    // The shader channel name ("" for none).
    const char* channelName;
    // A VertexComponent.
    int component;
};
const GlslAttribute& GetGlslAttribute(int index);

// What a log is read from.
enum GlslLogKind
{
    kGlslLogVertexShader = 0,
    kGlslLogFragmentShader = 1,
    kGlslLogProgram = 2,
};
// Prints up to 4096 characters of the object's log (nothing for an empty
// log), after source when one is given.
void PrintGlslLog(uint32_t object, int kind, const char* source);

// Compiles text into shader (which must exist); on failure prints its log
// with the text. True when it compiled.
bool CompileGlslShader(uint32_t shader, const char* text);
// Creates the vertex shader of program into outShader, binds every attribute
// that text names to its location (and its channel to its component in
// channels), binds "_glesTANGENT" when the text names "TANGENT" twice, and
// compiles. False, with an error logged, when text names an attribute that
// has no location below the device's limit.
bool CompileGlslVertexShader(const char* text, ChannelBinding& channels, uint32_t program, uint32_t& outShader);
// Creates a fragment shader into outShader and compiles text behind a
// default float precision.
bool CompileGlslFragmentShader(const char* text, uint32_t& outShader);

// The built-in name a uniform is registered under (the name itself when it
// is in neither column of the table).
const char* GetGlslBuiltinUniformName(const char* name);

// Lists the active uniforms of the linked program into params: vectors,
// matrices (GL-state matrices into the built-in table) and, when
// withSamplers, textures whose sampler uniforms are set to consecutive units.
// The program is bound through the device for the sampler values.
void FillGlslParameters(uint32_t program, GpuProgramParameters& params, bool withSamplers = true);

// Uploads every value parameter of params from sheet to the bound program.
void UploadGlslValueParameters(GpuProgramParameters& params, const Glimmer::PropertySheet* sheet);
