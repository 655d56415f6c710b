#pragma once

// What the script-field walk and the array walk share: how one managed field
// is classified for transfer. Internal to the two walks.

#include "Runtime/Mono/MonoBehaviourSerialization.h"

#include <cstddef>
#include <vector>

// The engine value types, in the order a value field tests them.
enum EngineValueType
{
    kEngineValueNone = -1,
    kEngineVector3 = 0,
    kEngineVector2,
    kEngineVector4,
    kEngineRect,
    kEngineQuaternion,
    kEngineMatrix4x4,
    kEngineBounds,
    kEngineColor,
    kEngineColor32,
    kEngineLayerMask,
};

enum ScriptFieldKind
{
    // bool, byte and enums over byte: one byte and alignment to 4.
    kScriptFieldByte,
    // int and enums over int.
    kScriptFieldInt,
    kScriptFieldFloat,
    kScriptFieldDouble,
    kScriptFieldString,
    kScriptFieldEngineValue,
    kScriptFieldUnsupportedEnum,
    kScriptFieldReference,
    kScriptFieldAnimationCurve,
    // A nested-object field met at a depth above the limit: the class's walk
    // ends.
    kScriptFieldEndOfClass,
    kScriptFieldNested,
    kScriptFieldArray,
};

struct ScriptFieldInfo
{
    ScriptFieldKind kind = kScriptFieldInt;
    MonoType* type = nullptr;
    int typeCode = 0;
    int offset = 0;
    // Value types and classes.
    MonoClass* fieldClass = nullptr;
    EngineValueType engineValue = kEngineValueNone;
    bool isEnum = false;
};

// Whether the field takes part (static, readonly and not-serialized fields
// never do; non-public ones need SerializeField unless the listed class
// serializes private fields) and, when it does, how. A field that takes no
// part, or whose type is not transferred, gives false.
bool ClassifyScriptField(const ScriptTransferContext& context, MonoClassField* field, ScriptFieldInfo& info);
bool IsSerializedScriptField(const ScriptTransferContext& context, MonoClassField* field);
EngineValueType FindEngineValueType(MonoClass* klass, const ScriptingClassTable& table);
std::size_t EngineValueSize(EngineValueType value);
// The runtime type code of an enum's underlying type.
int ScriptEnumUnderlyingTypeCode(MonoClass* klass);
// A wrapper class of an engine object (a class ID is found for it).
bool IsScriptEngineObjectClass(MonoClass* klass, const ScriptingClassTable& table);
// The field's object, or, when null, a new object of klass: with an owner
// its parameterless constructor runs (and with store it is stored into the
// field); without one it is made bare and stored nowhere.
MonoObject* GetOrCreateScriptFieldObject(MonoObject* owner, MonoClassField* field, MonoClass* klass, bool store);
// A 32-bit integer field: a leaf of type "int" (the engine's own integer
// transfer names it "SInt32").
void DescribeScriptIntField(TypeTreeTransfer& transfer, const char* name, void* data, int metaFlags);
// The fields of one class that take part in the walk, classified once per
// class (as at a shallow depth: a nested-object field becomes the end of the
// class's walk only in a deep object), and the base class walked first (null
// when the walk stops there).
struct ScriptClassField
{
    MonoClassField* field = nullptr;
    const char* name = nullptr;
    ScriptFieldInfo info;
};
struct ScriptClassFields
{
    MonoClass* walkParent = nullptr;
    // The class carries SerializePrivateVariables.
    bool serializePrivate = false;
    std::vector<ScriptClassField> fields;
};
// The cached classification (made on first use, kept for the runtime's
// life, made again when the common classes change). Any thread.
const ScriptClassFields& GetScriptClassFields(MonoClass* klass, const ScriptingClassTable& table);

// The fewest bytes the class's fields take at depth (0 when none).
std::size_t ScriptClassMinimumBytes(MonoClass* klass, const ScriptingClassTable& table, int depth);
