#pragma once

// The GUI dispatch tests' player: the test data folder with the engine
// assembly and GUIDispatchScripts.dll, the class table's GUI entries pointed
// at GuiEntries, and the stand-in internal calls of GuiHooks.

#include "Runtime/Mono/ScriptingTypes.h"

#include <functional>
#include <string>

class MonoBehaviour;

// Starts the player in a child process of its own and runs body there.
void RunInGUIPlayer(const std::function<void()>& body);
// The data folder of the GUI dispatch tests.
std::string GUITestDataFolder();
// Registers the stand-in internal calls and points the class table's GUI
// entries at GuiEntries (in a started player).
void PrepareGUIEntries();

// GuiScript's settings for the behaviours of that name.
void Configure(const char* name, const char* setting);
// An active game object of the name with a GuiScript (className) behaviour.
MonoBehaviour* AddGUIScript(const char* name, const char* className = "GuiScript");
// Makes the class's script object, so that the class can be added by name.
void MakeScriptFor(const char* className);
// The live behaviour added under the name; null once destroyed.
MonoBehaviour* FindBehaviour(const char* name);

// The journal since the last call, entries separated by spaces.
std::string TakeGUIJournal();
// The journal's calls in order: "W" for the windows, a behaviour's name
// (with "*" when its pass ended with the windows flag, and "@x,y" when it
// journaled its position), and "|" where the layout phase ends.
std::string CallOrder(const std::string& journal);

// The native pointer field of a managed IDList.
void* NativePointerOf(MonoObject* idList);
