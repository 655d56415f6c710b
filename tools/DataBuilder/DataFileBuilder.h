#pragma once

// Builds one serialized file from its description: each object is made with
// the engine's own class (its defaults), the described fields are set through
// the class's type tree, and the result is checked by reading it back into
// the object and writing it again with the binary transfers, so that the file
// holds exactly what the engine reads.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "tools/DataBuilder/DataDescription.h"

#include <functional>
#include <string>
#include <vector>

// The bytes of the whole file; throws DataError on a fault of the
// description (unknown class, unknown field, value of the wrong kind, a
// reference to an object the file does not hold, ...).
// afterObjectDestroyed runs after each object made for the file is destroyed
// (destroying some objects resets process-wide engine state the caller may
// need to restore, such as the log preprocess callback).
// Starts the managed runtime once per process over the assemblies of
// managedFolder (the engine assembly "OrvexEngine.dll" at index 0, index 1
// left empty, every other assembly after it in name order), so that script
// behaviours of later builds can name their script class. The engine's class
// registry must be initialized. False with the reason in error.
bool StartDataBuilderRuntime(const std::string& managedFolder, std::string& error);

// The class callbacks that objects made for a file need: the physics
// manager's, whose settings live in the physics kit it starts (without it
// they could only be stored as the values a missing kit answers). Initialize
// before the first description is built, clean up after the last file; no
// other class is initialised.
void InitializeDataBuilderClasses();
void CleanupDataBuilderClasses();

// others finds the descriptions of the other files of the build: a script
// field that refers to an object of one reads back only when the builder
// knows that object's class (and script class). Without it such a field is
// refused as not read back.
std::vector<UInt8> BuildSerializedFile(const FileDescription& description,
                                       const std::function<void()>& afterObjectDestroyed = nullptr,
                                       const DescriptionLookup& others = nullptr);
