#pragma once

#include "External/glimmer/Parser/ParserProgram.h"
#include "External/glimmer/Parser/ParserState.h"
#include "Runtime/BaseClasses/BaseTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace Glimmer
{
// One fixed-function texture stage of a pass. Combiner words: bits 24-31
// scale, 16-23 first source, 8-15 operation, 0-7 second source.
struct ParserTextureStage
{
    int textureName = -1;
    // -1: no matrix.
    int matrixName = -1;
    UInt32 colorCombiner = 0x01010000;
    UInt32 alphaCombiner = 0x01050004;
    VectorVal constantColor;
    bool hasConstantColor = false;
};

// A pass of a parsed subshader; the kind tells which of the three it is.
class ParserBasePass
{
public:
    enum Kind
    {
        kPass = 0,
        kUsePass = 1,
        kGrabPass = 2,
    };

    explicit ParserBasePass(Kind passKind) : kind(passKind) {}
    virtual ~ParserBasePass() = default;

    Kind kind;
};

// A Pass block: its render state, texture stages and programs.
class ParserPass : public ParserBasePass
{
public:
    ParserPass() : ParserBasePass(kPass) {}

    ParserState state;
    std::vector<ParserTextureStage> stages;
    // Slot 0 is never filled; 1 vertex programs, 2 fragment programs.
    std::unique_ptr<ParserProgram> programs[3];
};

// UsePass "Shader/PASSNAME", kept as written.
class ParserUsePass : public ParserBasePass
{
public:
    explicit ParserUsePass(const std::string& reference) : ParserBasePass(kUsePass), useName(reference) {}

    std::string useName;
};

// A GrabPass block.
class ParserGrabPass : public ParserBasePass
{
public:
    ParserGrabPass() : ParserBasePass(kGrabPass) {}

    // Upper-cased.
    std::string name;
    // As written; empty for the default grab texture.
    std::string textureName;
    ParserTagMap tags;
};
} // namespace Glimmer
