#pragma once

// The walk over a script instance's managed fields, one per transfer kind.
// Script fields carry no type information in the binary form: the walk over
// the current script class is the format, so reading visits exactly the
// fields, sizes and padding that writing visited.
//
// Selection: base classes first (stopping below MonoBehaviour and
// ScriptableObject), then the class's own fields in the runtime's metadata
// order; static, readonly and not-serialized fields never take part, and
// non-public fields need SerializeField unless their class carries
// SerializePrivateVariables. Every field is transferred with metaflags 0x800
// (0x900 for bool and byte fields), never 0x40, so the collector does not
// follow script references as strong references.
//
// The walk changes the managed graph it visits: missing nested objects and
// lists are created and stored by every kind, a read assigns new strings,
// arrays and wrappers. It runs on the thread that transfers the behaviour,
// which must be attached to the runtime; it takes no lock of its own.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Mono/ScriptingTypes.h"

#include <string>

class BinaryWriteTransfer;
class BinaryReadTransfer;
class PPtrRemapTransfer;
class TypeTreeTransfer;
struct ScriptingClassTable;
template <class T> class AnimationCurveTpl;
typedef AnimationCurveTpl<float> AnimationCurve;

// The state of one walk over one managed object. A copy with another class
// walks a base class; a nested object or array element gets depth + 1.
struct ScriptTransferContext
{
    // Null only while a type tree describes the element class of an array.
    MonoObject* instance = nullptr;
    // The class whose own declared fields this walk lists.
    MonoClass* klass = nullptr;
    // The listed class carries SerializePrivateVariables (each class of a
    // chain answers for itself). Set by the classification that fills the
    // class's field cache; the walks read the cache instead.
    bool serializePrivate = false;
    const ScriptingClassTable* commonClasses = nullptr;
    int depth = 0;
};

// One reference to an engine object while it is transferred: its instance ID
// (0 = none) and the class the reference is declared with.
struct ScriptPPtr
{
    InstanceID instanceID = 0;
    MonoClass* klass = nullptr;

    InstanceID GetInstanceID() const { return instanceID; }
    void SetInstanceID(InstanceID id) { instanceID = id; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(*this); }
};

// Objects at a depth above this end their class's walk at the first field of
// a nested serializable class, and arrays of such classes are skipped there.
inline constexpr int kMaxScriptTransferDepth = 7;
// Metaflags of script fields.
inline constexpr int kScriptFieldMetaFlags = 0x800;
inline constexpr int kScriptByteFieldMetaFlags = 0x900;

// Runs the walk over instance (of klass) at depth 0. Used by the behaviour's
// four transfer entry points through the script component's seams.
void TransferScriptInstance(BinaryWriteTransfer& transfer, MonoObject* instance, MonoClass* klass);
void TransferScriptInstance(BinaryReadTransfer& transfer, MonoObject* instance, MonoClass* klass);
void TransferScriptInstance(PPtrRemapTransfer& transfer, MonoObject* instance, MonoClass* klass);
void TransferScriptInstance(TypeTreeTransfer& transfer, MonoObject* instance, MonoClass* klass);

// The walk of one context (base classes first, then the own fields).
void TransferScriptFields(ScriptTransferContext& context, BinaryWriteTransfer& transfer);
void TransferScriptFields(ScriptTransferContext& context, BinaryReadTransfer& transfer);
void TransferScriptFields(ScriptTransferContext& context, PPtrRemapTransfer& transfer);
void TransferScriptFields(ScriptTransferContext& context, TypeTreeTransfer& transfer);

// Whether the class's own custom attributes include SerializePrivateVariables.
bool HasSerializePrivateVariables(MonoClass* klass);

// Whether a class may be walked as a nested object: marked serializable, from
// an image the MonoManager loaded that is not the core library's.
bool IsAdmittedNestedScriptClass(MonoClass* klass);

// Admits and makes ready the nested object of a field: with an owner, the
// field's value, or (when null) a new object whose parameterless
// constructor ran, stored into the field; without an owner a new object
// without constructor, stored nowhere. On success out describes it at
// ownerDepth + 1.
bool SetupNestedScriptObject(MonoClassField* field, MonoClass* fieldClass, MonoObject* owner,
                             ScriptTransferContext& out, int ownerDepth);

// "PPtr<$>" with the class's plain name in place of "$" ("PPtr<$>" itself
// for a null class).
std::string BuildScriptPPtrTypeName(MonoClass* klass);

// Calls "ApplyToCache" of a GUIStyle instance (common entry 52) after its fields
// were read or remapped.
void ApplyAfterScriptTransfer(const ScriptTransferContext& context);

// The wrapper of a referenced object for a field declared with klass: null
// for 0, for an object that cannot be found or loaded, and for an object
// whose wrapper is not of klass or a class derived from it.
MonoObject* ScriptReferenceWrapper(InstanceID instanceID, MonoClass* klass, bool threaded);

// Fields of the common class AnimationCurve: the animation area's start-up
// fills these with the engine curve's transfers. While they are empty (a
// binary that never ran it), such fields are skipped by every kind alike, so
// writing and reading stay consistent. owner is null while a type tree
// describes an array's element class.
struct ScriptAnimationCurveSeams
{
    void (*write)(MonoObject* owner, MonoClassField* field, const char* name, BinaryWriteTransfer& transfer) = nullptr;
    void (*read)(MonoObject* owner, MonoClassField* field, const char* name, BinaryReadTransfer& transfer) = nullptr;
    void (*remap)(MonoObject* owner, MonoClassField* field, const char* name, PPtrRemapTransfer& transfer) = nullptr;
    void (*typeTree)(MonoObject* owner, MonoClassField* field, const char* name, TypeTreeTransfer& transfer) = nullptr;
};
ScriptAnimationCurveSeams& GetScriptAnimationCurveSeams();

// The engine curve behind a curve field: the field's managed AnimationCurve,
// or (when the field is null) a new one whose parameterless constructor ran,
// stored into the field. Null without an owner, and when the managed curve
// holds no engine curve.
AnimationCurve* GetOrCreateScriptAnimationCurve(MonoClassField* field, MonoObject* owner);

// Array and list fields (single-dimension arrays and the core library's
// List`1); the field walk hands them over with metaflags 0x800.
void TransferScriptArrayField(MonoObject* owner, MonoClassField* field, const char* name,
                              const ScriptTransferContext& context, BinaryWriteTransfer& transfer, MonoType* type,
                              int typeCode, int metaFlags);
void TransferScriptArrayField(MonoObject* owner, MonoClassField* field, const char* name,
                              const ScriptTransferContext& context, BinaryReadTransfer& transfer, MonoType* type,
                              int typeCode, int metaFlags);
void TransferScriptArrayField(MonoObject* owner, MonoClassField* field, const char* name,
                              const ScriptTransferContext& context, PPtrRemapTransfer& transfer, MonoType* type,
                              int typeCode, int metaFlags);
void TransferScriptArrayField(MonoObject* owner, MonoClassField* field, const char* name,
                              const ScriptTransferContext& context, TypeTreeTransfer& transfer, MonoType* type,
                              int typeCode, int metaFlags);

// Resolves an array or list field: a single-dimension array gives its
// element class and type code; the core library's List`1 gives the list
// object (the field's value, or a new one: with an owner its constructor
// runs) as owner, its backing-array field as field and the offset of its
// element count in countOffset (-1 for plain arrays). False for any other
// generic type.
bool ResolveScriptArrayField(int typeCode, MonoType* type, MonoClassField*& field, MonoObject*& owner,
                             MonoClass*& elementClass, int& elementTypeCode, int& countOffset);

// An array whose elements are nested serializable objects.
struct ScriptObjectArray
{
    // The field's current array; null without an owner or when unset.
    MonoArray* array = nullptr;
    MonoClass* elementClass = nullptr;
    const ScriptingClassTable* commonClasses = nullptr;
    MonoClassField* field = nullptr;
    MonoObject* owner = nullptr;
    // Offset of a list's element count in owner; -1 for plain arrays.
    int countOffset = -1;
    // The elements' depth (the owner's + 1).
    int depth = 0;
};
// Admits the element class by the nested-object rule and describes the
// array; creates nothing.
bool SetupScriptObjectArray(MonoClassField* field, MonoClass* elementClass, MonoObject* owner, int countOffset,
                            ScriptObjectArray& out, int ownerDepth);

// The fewest bytes an object of klass takes in the binary form at depth (at
// least 1): bounds the stored count of an array of nested objects.
std::size_t ScriptObjectMinimumSerializedSize(MonoClass* klass, const ScriptingClassTable& commonClasses, int depth);

// Fills the script component's four field-walk seams.
void InstallScriptFieldSeams();
