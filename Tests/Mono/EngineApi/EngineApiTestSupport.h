#pragma once

#include "Tests/Mono/MonoTestSupport.h"

// The log entries of the binary's one assembly load.
const std::vector<ScriptLogEntry>& EngineApiLoadLog();
// The source file of the scripts compiled against the engine assembly.
std::string EngineApiScriptsSource();
