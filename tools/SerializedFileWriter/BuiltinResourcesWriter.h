#pragma once

// Writes small built-in resources files ("orvex default resources") for tests
// and the data builder: named assets at the local IDs of the engine's
// built-in table, each stored as a named object ("m_Name" only). The engine's
// table of names, classes and local IDs lives in code (BuiltinResourceManager);
// a file written here holds whichever entries its user needs.

#include "Runtime/BaseClasses/BaseTypes.h"

#include <string>
#include <vector>

struct BuiltinResourceData
{
    SInt32 localID = 0;
    // The class the object is stored as.
    ClassID classID = 0;
    std::string name;
};

// The whole file.
std::vector<UInt8> BuildBuiltinResourcesFile(const std::vector<BuiltinResourceData>& resources);
// False (with a log line) when the file cannot be written.
bool WriteBuiltinResourcesFile(const std::string& path, const std::vector<BuiltinResourceData>& resources);
