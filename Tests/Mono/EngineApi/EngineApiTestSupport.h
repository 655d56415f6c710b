#pragma once

#include "Tests/Mono/MonoTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

// The log entries of the binary's one assembly load.
const std::vector<ScriptLogEntry>& EngineApiLoadLog();
// The source file of the scripts compiled against the engine assembly.
std::string EngineApiScriptsSource();

// One method of the engine assembly implemented as an internal call.
struct DeclaredCall
{
    // "Namespace.Class::method".
    std::string name;
    std::string className;
    uint32_t token;
};
// Every internal call the engine assembly declares, in metadata order.
std::vector<DeclaredCall> DeclaredInternalCalls();
