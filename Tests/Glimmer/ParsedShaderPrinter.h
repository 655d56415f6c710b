#pragma once

#include "External/glimmer/Parser/ParserShader.h"

#include <string>

// Text forms of the parsed shader form for the parse tables: one line per
// record, fields in their declared order. Property IDs print as "[name]",
// tag IDs as their text.

// A state record; unless full, only the fields whose text differs from the
// root record's, each as " key=value".
std::string PrintParserState(const Glimmer::ParserState& state, bool full);

// "Shader ..." then the properties, the subshaders with their passes (state
// fields that differ from the root record), texture stages and programs
// indented below them, then the dependencies.
std::string PrintParsedShader(const Glimmer::ParserShader& shader);
