#pragma once

#include <string>

// Start-up step 2 of the shell: the managed runtime with the data folder's
// "Managed" folder as its one search path. Prints "   mono intialization
// failed\n" and answers false when the runtime cannot start.
bool ShellStartScriptingRuntime(const std::string& dataFolder);
