#pragma once

// Engine start-up and shutdown as the application shell drives it.
//
// Start-up runs in two phases around the creation of the graphics device:
// PlayerInitEngineNoGraphics (memory, class registry and the five settings
// managers from the data folder's "mainData"), then the shell creates the
// device, then PlayerInitEngineGraphics (graphics-dependent class set-up and
// every other global manager), then the shell loads the first level
// (PlayerLoadFirstLevel, LevelLoading.h). Failures of the start-up steps are
// printed to the console (not logged) and answered with false; the shell then
// prints its own line and ends the process. Everything here runs on the main
// thread, and once per process: the instance-ID table and the managers are
// process-wide.
//
// Global manager n of the manager context is stored in "mainData" at local ID
// n + 1. A manager slot whose class is registered without code in this player
// (its subsystem is not built into it) is treated like a slot without a class:
// it is neither read, nor created, nor reported missing, and stays empty.

#include "Runtime/BaseClasses/BaseTypes.h"

#include <string>
#include <vector>

class GameManager;

// The main data file, relative to the data folder.
extern const char kMainDataFileName[];

// First phase. Prints "No mainData file was found, quitting player!\n" when
// the data folder has no "mainData"; makes the persistent manager, enters the
// data folder as the current directory, remaps the built-in resources file to
// the data folder's "orvex default resources" (applicationFolder/Data on a
// device, whose data folder is the application's "Data"), runs
// InitializeEngine and reads the settings managers (a failure is printed with
// "PlayerInitEngineNoGraphics settings: %s\n").
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder);

// Main-thread temporary memory and identity, the class registry, message IDs,
// the manager slots' classes, the built-in tags and layers, the screen
// manager and the start-up seams. Fills the player loop's loading and
// clean-up steps. Always true.
bool InitializeEngine();

// Reads the settings managers (slots 0, 1, 11, 6, 13 in that order) from the
// file and stores them in their slots. Returns "Could not preload global game
// manager #<slot>" for the first slot whose object is missing or of another
// class (the slots read before keep their managers); empty on success.
std::string PreloadSettingsManagers(const std::string& path);

// Second phase, after the graphics device exists. A failure of the global
// managers is printed with "PlayerInitEngineGraphics: %s\n".
bool PlayerInitEngineGraphics();

// Once per process: prints "Initialize engine version: <version>\n", starts the
// job scheduler, runs the classes' init callbacks, builds the message handler
// tables and the built-in resources table. A second call does nothing. Always
// true.
bool InitializeEngineGraphics();

// Fills the 18 global slots from the file: a slot whose object in the file is
// a global manager gets it (an object of another class than the slot's fails
// with "Could not load global game manager #<slot>\n"); a slot the file has
// no manager for gets a new default manager. Then FindAndSetGlobalManagers
// (a failure is returned as "PlayerLoadGlobalManagers: <items>\n") and the
// reservation of low instance IDs. Empty on success.
std::string PlayerLoadGlobalManagers(const std::string& path);

// A new manager of the class with a run-time ID: Reset, AfterLoad (created)
// and named after its class. Null when the class cannot be produced.
GameManager* CreateGameManager(ClassID classID);

// Sets every slot from the live managers: each slot gets the one live manager
// derived from its class. For the global slots, none and more than one are
// reported (" Missing <class>", " Too many instances of <class>", one item
// after the other); the level slots are only filled when exactly one exists.
// Empty when every global manager is there once.
std::string FindAndSetGlobalManagers();

// After main data or a level was put in place: every slot gets the live
// manager of exactly its class; a slot without one gets a new default
// manager; with several the first (lowest instance ID) is used and "Multiple
// managers are loaded of type: <class>" is logged as an error. A listed ID
// that does not name a manager logs "manager == NULL" as an error.
void SetManagersFromLoaded(const std::vector<InstanceID>& loadedManagers);

// Shutdown of the engine's objects and services; the loading thread must
// have been stopped. Leaves no engine object behind.
void CleanupEngine();
// Destroys every object, game objects first and the player settings last.
void CleanupAllObjects();

// The class of a manager slot as this player has it: -1 when the manager
// context has no class for the slot or the class has no code in this player.
ClassID GetManagerClassIDInPlayer(int slot);
