/*
 * Turns a parsed shader into plain text that can be compared as strings. PrintParsedShader builds
 * one string from the top down and hands each pass to PrintPass, which in turn uses
 * PrintParserState for the state record and PrintSubProgram for the programs. Leaf values go
 * through the Print overloads, where a property reference replaces the literal number. State
 * records first become a list of key and text pairs, so finding the changed fields is a string
 * comparison, not a comparison of members. Strings are inserted without escaping.
 */
#include "Tests/Glimmer/ParsedShaderPrinter.h"

#include "External/glimmer/Library/ShaderTags.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Utilities/Format.h"

#include <utility>
#include <vector>

using Glimmer::FloatVal;
using Glimmer::ParserBasePass;
using Glimmer::ParserGrabPass;
using Glimmer::ParserPass;
using Glimmer::ParserProperty;
using Glimmer::ParserShader;
using Glimmer::ParserState;
using Glimmer::ParserSubProgram;
using Glimmer::ParserSubShader;
using Glimmer::ParserTagMap;
using Glimmer::ParserTextureStage;
using Glimmer::ParserUsePass;
using Glimmer::VectorVal;

namespace
{
// "%g" keeps six significant digits and drops trailing zeros, so 1.0 prints as "1" and 0.5 as
// "0.5". Floats that differ only beyond the sixth digit give the same text and so count as equal
// in PrintParserState.
std::string Number(float value)
{
    return Format("%g", double(value));
}

// An ID of -1 means no property and is caught before the name lookup. The brackets keep a property
// name apart from the "-" and from literal numbers.
std::string Name(int propertyID)
{
    return propertyID == -1 ? std::string("-") : "[" + std::string(GetPropertyNameText(propertyID)) + "]";
}

// Once nameID is set, the literal in val is left out of the text.
std::string Print(const FloatVal& value)
{
    return value.nameID == -1 ? Number(value.val) : Name(value.nameID);
}

std::string Print(const VectorVal& value)
{
    // A name for the whole vector wins over the components. Otherwise each component picks literal
    // or name for itself, so a mix such as "(1,[_A],0,1)" is possible.
    if (value.nameID != -1)
        return Name(value.nameID);
    return "(" + Print(value.x) + "," + Print(value.y) + "," + Print(value.z) + "," + Print(value.w) + ")";
}

std::string Print(const ParserTagMap& tags)
{
    std::string text = "{";
    // The text starts as "{" with size 1, so a larger size means an entry is already there and a
    // comma is due. Entries come in the map's own iteration order.
    for (const ParserTagMap::value_type& tag : tags)
        text += std::string(text.size() > 1 ? "," : "") + GetTagName(tag.first) + "=" + GetTagName(tag.second);
    return text + "}";
}

// "[target<-source,...]/targets/sources" in hex masks.
std::string Print(const ChannelBinding& channels)
{
    std::string text = "[";
    for (int target = 0; target < kVertexCompCount; ++target)
    {
        const int source = channels.GetSourceForTarget(VertexComponent(target));
        // A target is listed if it has a source or if its bit is set in the target mask. Checking
        // both makes a disagreement visible: target 3 with its bit set but no source prints as
        // "3<--1".
        if (source != -1 || (channels.GetTargetMap() & (1u << target)) != 0)
            text += Format("%s%d<-%d", text.size() > 1 ? "," : "", target, source);
    }
    return text + Format("]/0x%x/0x%x", channels.GetTargetMap(), channels.GetSourceMap());
}

// PrintParserState pairs the entries of two such lists by index, so every call must return the
// same keys in the same order, with no entry left out on a condition. A member missing here never
// shows up as a difference. Grouped members, such as the four blend factors, are printed together
// when one of them changes.
std::vector<std::pair<std::string, std::string>> Fields(const ParserState& state)
{
    return {
        {"name", "\"" + state.name + "\""},
        {"zTest", Format("%d", state.zTest)},
        {"alphaTest", Format("%d", state.alphaTest)},
        {"alphaRef", Print(state.alphaRef)},
        {"shininess", Print(state.shininess)},
        {"cull", Format("%d", state.cull)},
        {"zWrite", Format("%d", int(state.zWrite))},
        {"lighting", Format("%d", int(state.lighting))},
        {"alphaToMask", Format("%d", int(state.alphaToMask))},
        {"blend", Format("%d,%d,%d,%d", state.srcBlend, state.dstBlend, state.srcBlendAlpha, state.dstBlendAlpha)},
        {"blendOp", Format("%d,%d", state.blendOp, state.blendOpAlpha)},
        {"colorMask", Format("%d", state.colorMask)},
        {"color", Print(state.color)},
        {"diffuse", Print(state.diffuse)},
        {"ambient", Print(state.ambient)},
        {"specular", Print(state.specular)},
        {"emission", Print(state.emission)},
        {"separateSpecular", Format("%d", int(state.separateSpecular))},
        {"fogStart", Print(state.fogStart)},
        {"fogEnd", Print(state.fogEnd)},
        {"fogDensity", Print(state.fogDensity)},
        {"fogColor", Print(state.fogColor)},
        {"fogMode", Format("%d", state.fogMode)},
        {"offset", Number(state.offsetFactor) + "," + Number(state.offsetUnits)},
        {"colorMaterial", Format("%d", state.colorMaterial)},
        {"channels", Print(state.channels)},
        {"tags", Print(state.tags)},
        {"lod", Format("%d", state.lod)},
    };
}

void PrintSubProgram(std::string& text, const ParserSubProgram& program)
{
    // The source goes in as it is, so line breaks inside it split the record over several lines.
    // The cast gives the mask the type that "%llx" expects.
    text += "      SubProgram source=\"" + program.source + "\" channels=" + Print(program.channels) +
            Format(" keywords=0x%llx", (unsigned long long)program.keywords.GetMask());
    std::string values;
    for (const ParserSubProgram::ValueParameter& value : program.values)
        values += Format(" value=%s:%d:%d", value.name.c_str(), value.index, value.componentCount);
    for (const ParserSubProgram::MatrixParameter& matrix : program.matrices)
        values += Format(" matrix=%s:%d:%d", matrix.name.c_str(), matrix.index, matrix.rowCount);
    for (const ParserSubProgram::TextureParameter& texture : program.textures)
        values += Format(" texture=%s:%d:%d", texture.name.c_str(), texture.unit, texture.dimension);
    for (const ParserSubProgram::ConstantBuffer& buffer : program.constantBuffers)
    {
        // Each member starts with a space and the closing brace brings its own, so a 64-byte
        // buffer without members prints as "name:64{ }". Inside a buffer matrices come before
        // values, the reverse of the top-level order.
        values += Format(" cbuffer=%s:%d{", buffer.name.c_str(), buffer.size);
        for (const ParserSubProgram::MatrixParameter& matrix : buffer.matrices)
            values += Format(" matrix=%s:%d:%d", matrix.name.c_str(), matrix.index, matrix.rowCount);
        for (const ParserSubProgram::ValueParameter& value : buffer.values)
            values += Format(" value=%s:%d:%d", value.name.c_str(), value.index, value.componentCount);
        values += " }";
    }
    for (const ParserSubProgram::ConstantBufferBinding& binding : program.constantBufferBindings)
        values += Format(" bindcb=%s:%d", binding.name.c_str(), binding.index);
    text += values + "\n";
}

void PrintPass(std::string& text, const ParserBasePass& base)
{
    // The kind tag alone picks the static_cast, so it must agree with the object's real type. A
    // kind without a case adds no text.
    switch (base.kind)
    {
    case ParserBasePass::kPass:
    {
        const ParserPass& pass = static_cast<const ParserPass&>(base);
        // With full set to false, a pass that keeps all root values prints just "  Pass".
        text += "  Pass" + PrintParserState(pass.state, false) + "\n";
        for (const ParserTextureStage& stage : pass.stages)
            text += "    Stage tex=" + Name(stage.textureName) + " matrix=" + Name(stage.matrixName) +
                    Format(" color=0x%08x alpha=0x%08x", stage.colorCombiner, stage.alphaCombiner) +
                    " const=" + Print(stage.constantColor) + Format(" hasConst=%d\n", int(stage.hasConstantColor));
        for (int slot = 0; slot < 3; ++slot)
        {
            // Empty slots are skipped, so the printed slot number is what tells the programs
            // apart. A slot that has a program but no subprograms still gets its "Program" line.
            if (pass.programs[slot] == nullptr)
                continue;
            text += Format("    Program %d\n", slot);
            for (const std::unique_ptr<ParserSubProgram>& program : pass.programs[slot]->subPrograms)
                PrintSubProgram(text, *program);
        }
        break;
    }
    case ParserBasePass::kUsePass:
        text += "  UsePass \"" + static_cast<const ParserUsePass&>(base).useName + "\"\n";
        break;
    case ParserBasePass::kGrabPass:
    {
        const ParserGrabPass& grab = static_cast<const ParserGrabPass&>(base);
        text += "  GrabPass name=\"" + grab.name + "\" texture=\"" + grab.textureName + "\" tags=" + Print(grab.tags) +
                "\n";
        break;
    }
    }
}
} // namespace

std::string PrintParserState(const ParserState& state, bool full)
{
    // A default-constructed record is the reference, so changing a default in ParserState changes
    // which fields are printed for every shader.
    const ParserState root;
    const std::vector<std::pair<std::string, std::string>> fields = Fields(state);
    const std::vector<std::pair<std::string, std::string>> rootFields = Fields(root);
    std::string text;
    for (size_t index = 0; index < fields.size(); ++index)
        if (full || fields[index].second != rootFields[index].second)
            text += " " + fields[index].first + "=" + fields[index].second;
    return text;
}

std::string PrintParsedShader(const ParserShader& shader)
{
    std::string text = "Shader \"" + shader.name + "\" fallback=\"" + shader.fallbackName +
                       Format("\" fallbackOff=%d\n", int(shader.fallbackOff));
    for (const ParserProperty& property : shader.properties)
    {
        // All four value slots are printed for every kind, whether or not the kind uses them.
        text += "Property " + property.name + " \"" + property.description + Format("\" kind=%d", property.kind) +
                " values=(" + Number(property.values[0]) + "," + Number(property.values[1]) + "," +
                Number(property.values[2]) + "," + Number(property.values[3]) + ")";
        if (property.kind == ParserProperty::kTexture)
            text += " matrix=\"" + property.texEnv.matrixName + "\" texture=\"" + property.texEnv.defaultTextureName +
                    Format("\" dim=%d texgen=%d", property.texEnv.dimension, property.texEnv.texGen);
        text += "\n";
    }
    for (const std::unique_ptr<ParserSubShader>& subShader : shader.subShaders)
    {
        // Subshader and pass pointers are dereferenced directly, so the lists must hold no null
        // entries.
        text += Format("SubShader lod=%d tags=", subShader->lod) + Print(subShader->tags) + "\n";
        for (const std::unique_ptr<ParserBasePass>& pass : subShader->passes)
            PrintPass(text, *pass);
    }
    for (const std::pair<std::string, std::string>& dependency : shader.dependencies)
        text += "Dependency \"" + dependency.first + "\" = \"" + dependency.second + "\"\n";
    return text;
}
