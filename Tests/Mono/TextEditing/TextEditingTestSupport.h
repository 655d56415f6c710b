#pragma once

// The text-editing tests' player: the test data folder with the engine
// assembly and TextEditingScripts.dll, and the shell's keyboard behind the
// keyboard bindings as the player installs it.

#include "Runtime/Mono/ScriptingTypes.h"

#include <functional>
#include <string>
#include <vector>

class MonoBehaviour;

// Starts the player in a child process of its own, installs the keyboard
// and runs body there; the log is collected meanwhile.
void RunInTextEditingPlayer(const std::function<void()>& body);

// Messages logged since the player started.
const std::vector<std::string>& LoggedMessages();
int LoggedExceptionCount();

MonoClass* ScriptsClass(const char* name);
// A static method of the test scripts returning a string; "(no result)" when
// it returned null or threw.
std::string CallScripts(const char* className, const char* method, void** arguments = nullptr);
// An active game object with a FieldProbe behaviour, its mode ("fields",
// "password", "draw") and its journal since the last take.
MonoBehaviour* AddFieldProbe();
void SetFieldProbeMode(const char* mode);
std::string TakeFieldJournal();
// The Done button of the shown keyboard.
void PressKeyboardDone();
