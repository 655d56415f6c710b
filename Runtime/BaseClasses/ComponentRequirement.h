#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

#include <vector>

// The engine's fixed component rules: which classes a component class needs
// on the same game object, and which classes may appear more than once on one
// game object. Both tables are built from class names on the first query (the
// class registry must be complete by then) and never change afterwards. Main
// thread only.

// Fills the tables; a second call does nothing.
void InitializeComponentRequirements();
// The classes required by the class (and by each class it derives from), in
// ascending class-ID order; empty for a class without requirements.
const std::vector<ClassID>& FindRequiredComponents(ClassID classID);
// Whether the exact class may appear more than once on one game object.
bool AllowsMultipleComponents(ClassID classID);
