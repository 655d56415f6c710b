#pragma once

#include "Tests/Mono/MonoTestSupport.h"

// The log entries and the console text of the shared load (the binary's
// global environment).
const std::vector<ScriptLogEntry>& SharedLoadLog();
const std::string& SharedLoadConsole();
