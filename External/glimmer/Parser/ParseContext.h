#pragma once

// The state one Glimmer parse shares between the generated scanner, the
// generated grammar and the driver. Private to this folder: the generated
// headers include it, nothing outside the parser library does.

#include "External/glimmer/Parser/ParserShader.h"
#include "Runtime/BaseClasses/BaseTypes.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class ShaderErrors;

namespace Glimmer
{
// The scanner of one parse: flex's reentrant scanner and what the rules keep
// between tokens.
struct ScanState
{
    // flex's yyscan_t.
    void* scanner = nullptr;
    ShaderErrors* errors = nullptr;
    // Saturates at the int maximum.
    int line = 1;
    // Set by end of input and by a scanner error; every later token is the end.
    bool ended = false;
    // The mode a directive or a block comment returns to.
    int resumeMode = 0;
    int commentDepth = 0;
    // #LINE: digits collected so far and their saturated value.
    int lineDigits = 0;
    int lineValue = 0;
};

// Parse-stack values too large or too structured for an int: plain records,
// copied by the generated parser with memcpy.
struct ParsedFloat
{
    float literal;
    int propertyID;
};
struct ParsedVector
{
    float values[4];
};
// A colour command's value: the property name when it named one.
struct ParsedColor
{
    std::string name;
    VectorVal value;
};
typedef std::vector<std::unique_ptr<ParserBasePass>> ParserPassList;

struct ParseContext
{
    ParserState& Top() { return *states.back(); }
    // Pushes a copy of Top and returns it.
    ParserState& PushCopy();
    // Pops Top; the caller owns it.
    std::unique_ptr<ParserState> PopState();

    // A message at the scanner's current line.
    void AddError(const std::string& message);
    // A finished Program block of type "vp" or "fp"; takes the program.
    void StoreProgram(const std::string& type, ParserProgram* program);
    // The block form of a channel binding, with its pair check.
    void BindChecked(ChannelBinding& channels, const std::string& sourceName, int target);
    // Whether the sub-program of that API string is skipped on this device.
    bool SkipsSubProgram(const std::string& api) const;

    ShaderErrors* errors = nullptr;
    int apiCode = 0;
    std::unique_ptr<ParserShader> shader;
    std::vector<std::unique_ptr<ParserState>> states;
    // Slot 0 is never filled; 1 vertex programs, 2 fragment programs.
    std::unique_ptr<ParserProgram> programSlots[3];
    bool skipSubProgram = false;
    ScanState scan;
};

// Tags of list that target lacks are added; an existing key keeps its value.
void MergeTags(ParserTagMap& target, const ParserTagMap& list);
std::string ToUpperASCII(const std::string& text);
int PropertyID(const std::string& name);
// Truncates toward zero; values beyond the int range give its limits.
int SaturatingInt(float value);
} // namespace Glimmer
