#pragma once

// Level files, the three ways a loaded level is put in place, and the objects
// kept across loads.
//
// A game is the list of levels of the build settings. Level 0 lives in
// "mainData" with the global managers; level i >= 1 in "level<i - 1>"; level
// i's shared assets in "sharedassets<i>.assets" (all relative to the data
// folder, the current directory). A streamed level N, once a stream of that
// name has been loaded, is "BuildPlayer-<N>" with "BuildPlayer-<N>.sharedAssets".
//
// A replacing load destroys the scene (everything but assets and the objects
// marked never-saved), keeping the objects scripts asked to keep with their
// hierarchies; an additive load puts the level's objects beside the scene.
// Everything here runs on the main thread; the integrations run while the
// loading thread waits (PreloadManager).

#include "Runtime/BaseClasses/BaseTypes.h"

#include <string>
#include <vector>

class Object;
class PreloadLevelOperation;

// Resolves a level by index (levelIndex not -1) or by name (levelIndex -1).
// False, with the error "Level '<name>' (<index>) couldn't be loaded because
// it has not been added to the build settings..." logged, when the level's
// file does not exist; the out values are cleared then (out index -1).
bool GetLevelPathNames(const std::string& levelName, int levelIndex, std::string& levelPath,
                       std::string& sharedAssetsPath, int& outLevelIndex);
// Whether a stream named "BuildPlayer-<levelName>" has been loaded.
bool IsBuildPlayerStream(const std::string& levelName);

// A script's level request (by name, or by index when it is not -1):
// GetLevelPathNames, then a queued level operation in additive or replacing
// mode. Null, with the error logged, for a level that is not in the build;
// otherwise the caller owns one reference of the operation.
PreloadLevelOperation* LoadLevelAsync(const std::string& levelName, int levelIndex, bool additive,
                                      bool mustCompleteNextFrame);

// The first load, once after start-up: level 0 from "mainData" with
// "sharedassets0.assets", waited for, then game time restarts.
void PlayerLoadFirstLevel();

// The integrations of the three load modes (replace, additive, main data).
void IntegrateLoadedLevel(int levelIndex, const std::string& levelPath, const std::vector<InstanceID>& levelManagers);
void IntegrateAdditiveLevel(const std::string& levelPath, const std::vector<InstanceID>& loadedIDs);
void IntegrateMainData(const std::vector<InstanceID>& levelManagers);

// Destroys the current scene: every game object that is neither persistent
// nor marked never-saved (with its components and children), then the level
// managers; then the physics scene is reset.
void UnloadSceneObjects();

// Keeps the object (and, at load time, everything its hierarchy links reach)
// across replacing loads. The set is cleared only by PlayerLoadFirstLevel;
// IDs of destroyed objects stay in it and are skipped. A null object is kept
// as ID 0.
void DontDestroyOnLoad(Object* object);
// The same while the world runs, for a non-null object.
void DontDestroyOnLoadIfPlaying(Object* object);
// The kept IDs in ascending order.
std::vector<InstanceID> GetDontDestroyOnLoadIDs();

// The index of the loaded level (-1 before the first); its build-settings
// name; the number of levels in the build; whether a load is under way.
int GetLoadedLevel();
std::string GetLoadedLevelName();
int GetLevelCount();
bool IsLoadingLevel();
