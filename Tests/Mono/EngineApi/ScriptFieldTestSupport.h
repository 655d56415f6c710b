#pragma once

// Running the script-field walk over managed objects of the serialization
// test scripts, and script behaviours bound to them.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

class MonoBehaviour;
class MonoScript;
class TypeTree;

// A new object of a test script class with its constructor run.
MonoObject* NewScriptObject(const char* className);
// The walk's bytes for the object (depth 0, its own class).
std::vector<UInt8> WriteScriptFields(MonoObject* instance, int flags = 0);
// Reads bytes into the object (the object's data ending after objectSize
// bytes when that is given); returns the position reached.
std::size_t ReadScriptFields(MonoObject* instance, const std::vector<UInt8>& bytes, int flags = 0,
                             std::size_t objectSize = SIZE_MAX);
// The type tree of the object's fields under a root node "Base".
void DescribeScriptFields(MonoObject* instance, TypeTree& tree);

// Bytes as little-endian words and single bytes.
void AppendInt(std::vector<UInt8>& bytes, SInt32 value);
void AppendFloat(std::vector<UInt8>& bytes, float value);

// Calls a static method of the test scripts with the given objects.
MonoObject* CallStatic(const char* className, const char* method, std::vector<void*> arguments);
std::string Describe(MonoObject* allFields);

// A script asset for a class of the test scripts and a behaviour bound to it.
struct ScriptBehaviour
{
    ObjectHandle<MonoScript> script;
    ObjectHandle<MonoBehaviour> behaviour;
};
ObjectHandle<MonoScript> MakeTestScript(const char* className);
ObjectHandle<MonoBehaviour> MakeBehaviour(MonoScript& script);
ScriptBehaviour MakeScriptBehaviour(const char* className);
