/*
 * Serializes the instance fields of managed script objects, together with the objects nested in
 * them, for four kinds of transfer: binary write, binary read, reference remapping and type tree
 * building. InstallScriptFieldSeams hands the per-behaviour entry points to MonoBehaviour, whose
 * Transfer reaches the walk through them. The walk takes a class's field list from a shared,
 * mutex-guarded cache, handles base classes first, then dispatches on the kind that classification
 * gave the field. Classification and walk must agree for every kind of transfer, because the
 * binary form carries no field names or markers of its own here. Nested objects re-enter the same
 * walk with a depth count that bounds recursion.
 */
#include "Runtime/Mono/MonoBehaviourSerialization.h"

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourSerializationFields.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Utilities/PlainBitField.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace
{
// Where the unsupported-enum error of a single field is reported from.
constexpr const char kFieldErrorFile[] = "Runtime/Mono/MonoBehaviourSerialization";
constexpr int kFieldErrorLine = 464;

// Field attribute bits (ECMA-335 FieldAttributes).
constexpr unsigned kFieldAccessMask = 0x7;
constexpr unsigned kFieldStatic = 0x10;
constexpr unsigned kFieldInitOnly = 0x20;
constexpr unsigned kFieldNotSerialized = 0x80;
// A bit of the class's type attributes, not of a field's: IsAdmittedNestedScriptClass tests it
// against mono_class_get_flags.
constexpr unsigned kTypeAttributeSerializable = 0x2000;

// The engine value types in the order a value field tests them.
constexpr ScriptingClassIndex kEngineValueClasses[] = {
    kScriptingVector3,   kScriptingVector2, kScriptingVector4, kScriptingRect,    kScriptingQuaternion,
    kScriptingMatrix4x4, kScriptingBounds,  kScriptingColor,   kScriptingColor32, kScriptingLayerMask,
};

// The offset counts from the start of the managed object, as mono_field_get_offset reports it, so
// the object header is already included and must not be added again.
template <class T> char* FieldAddress(MonoObject* object, int offset)
{
    return reinterpret_cast<char*>(object) + offset;
}

// One value of engine type T at the field's storage inside the object, or
// (only while a type tree is built without an instance) a default value.
template <class T, class TransferFunction>
void TransferInPlace(MonoObject* instance, int offset, const char* name, int metaFlags, TransferFunction& transfer)
{
    // A read lands directly in managed memory without going through mono_field_set_value. That
    // suits plain values only: a T that holds managed references would bypass the garbage
    // collector's bookkeeping.
    if (instance != nullptr)
        transfer.Transfer(*reinterpret_cast<T*>(FieldAddress<T>(instance, offset)), name, metaFlags);
    else
    {
        T value{};
        transfer.Transfer(value, name, metaFlags);
    }
}

// The C++ type chosen for an enumerator must be the one whose size EngineValueSize reports for it,
// since FindEngineValueType compares that size with the managed storage before allowing an
// in-place transfer.
template <class TransferFunction>
void TransferEngineValue(EngineValueType value, MonoObject* instance, int offset, const char* name,
                         TransferFunction& transfer)
{
    switch (value)
    {
    case kEngineVector3:
        TransferInPlace<Vector3f>(instance, offset, name, kScriptFieldMetaFlags, transfer);
        break;
    case kEngineVector2:
        TransferInPlace<Vector2f>(instance, offset, name, kScriptFieldMetaFlags, transfer);
        break;
    case kEngineVector4:
        TransferInPlace<Vector4f>(instance, offset, name, kScriptFieldMetaFlags, transfer);
        break;
    case kEngineRect:
        TransferInPlace<Rectf>(instance, offset, name, kScriptFieldMetaFlags, transfer);
        break;
    case kEngineQuaternion:
        TransferInPlace<Quaternionf>(instance, offset, name, kScriptFieldMetaFlags, transfer);
        break;
    case kEngineMatrix4x4:
        TransferInPlace<Matrix4x4f>(instance, offset, name, kScriptFieldMetaFlags, transfer);
        break;
    case kEngineBounds:
        TransferInPlace<AABB>(instance, offset, name, kScriptFieldMetaFlags, transfer);
        break;
    case kEngineColor:
        TransferInPlace<ColorRGBAf>(instance, offset, name, kScriptFieldMetaFlags, transfer);
        break;
    case kEngineColor32:
        TransferInPlace<ColorRGBA32>(instance, offset, name, kScriptFieldMetaFlags, transfer);
        break;
    case kEngineLayerMask:
        TransferInPlace<PlainBitField>(instance, offset, name, kScriptFieldMetaFlags, transfer);
        break;
    default:
        break;
    }
}

// Strings cannot go in place, because the field holds a reference to an immutable managed string.
// Writing converts a copy to UTF-8, reading stores a newly created managed string, and the type
// tree describes an empty one without touching the instance. Remapping matches no branch and does
// nothing, as a string holds no object references.
template <class TransferFunction>
void TransferStringField(MonoObject* instance, MonoClassField* field, const char* name, TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
    {
        MonoString* value = nullptr;
        mono_field_get_value(instance, field, &value);
        std::string text = MonoStringToUTF8(value);
        transfer.Transfer(text, name, kScriptFieldMetaFlags);
    }
    else if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        std::string text;
        transfer.Transfer(text, name, kScriptFieldMetaFlags);
        mono_field_set_value(instance, field, CreateScriptingStringFromStdString(text));
    }
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeTransfer>)
    {
        std::string text;
        transfer.Transfer(text, name, kScriptFieldMetaFlags);
    }
}

// Stores an engine object reference as an instance ID. Writing and remapping first turn the
// field's wrapper into its ID; reading starts from a fresh reference, because the old field value
// is about to be replaced anyway.
template <class TransferFunction>
void TransferReferenceField(MonoObject* instance, MonoClassField* field, MonoClass* fieldClass, const char* name,
                            TransferFunction& transfer)
{
    ScriptPPtr reference;
    reference.klass = fieldClass;
    if constexpr (std::is_same_v<TransferFunction, TypeTreeTransfer>)
    {
        const std::string typeName = BuildScriptPPtrTypeName(fieldClass);
        // The node is opened by hand so that it carries the field's declared class in its type
        // name, which the generic reference type alone could not supply.
        transfer.BeginTransfer(name, typeName.c_str(), nullptr, kScriptFieldMetaFlags);
        transfer.TransferPPtr(reference);
        transfer.EndTransfer();
    }
    else
    {
        MonoObject* value = nullptr;
        if constexpr (!std::is_same_v<TransferFunction, BinaryReadTransfer>)
        {
            mono_field_get_value(instance, field, &value);
            reference.instanceID = ScriptingObjectGetInstanceID(value);
        }
        transfer.Transfer(reference, name, kScriptFieldMetaFlags);
        // Whether the managed field is assigned afterwards: reading does so unconditionally,
        // remapping only when the transfer writes back, and binary writing never does, so saving
        // leaves the reference untouched.
        bool store = std::is_same_v<TransferFunction, BinaryReadTransfer>;
        if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
            store = transfer.IsWritingBack();
        if (store)
        {
            const bool threaded = (transfer.GetFlags() & kThreadedSerialization) != 0;
            // For a reference type mono_field_set_value takes the object pointer itself, so a null
            // result clears the field. That happens for ID 0, for an ID without a wrapper and for
            // an object of the wrong class.
            mono_field_set_value(instance, field, ScriptReferenceWrapper(reference.instanceID, fieldClass, threaded));
        }
    }
}

// Curves go through replaceable functions, one for each transfer type. A missing function
// transfers nothing, so the write, read and type tree functions have to be installed together, or
// the fields after a curve would be read from the wrong position.
template <class TransferFunction>
void TransferCurveField(MonoObject* instance, MonoClassField* field, const char* name, TransferFunction& transfer)
{
    const ScriptAnimationCurveSeams& seams = GetScriptAnimationCurveSeams();
    if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
    {
        if (seams.write != nullptr)
            seams.write(instance, field, name, transfer);
    }
    else if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        if (seams.read != nullptr)
            seams.read(instance, field, name, transfer);
    }
    else if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
    {
        if (seams.remap != nullptr)
            seams.remap(instance, field, name, transfer);
    }
    else
    {
        if (seams.typeTree != nullptr)
            seams.typeTree(instance, field, name, transfer);
    }
}

// In binary data a nested object is just its fields laid inline, with no header and no null
// marker. The type tree wraps them in a node named after the class, and remapping pushes the meta
// flags around them, so the pop has to follow on the same path.
template <class TransferFunction>
void TransferNestedField(ScriptTransferContext& nested, const char* name, MonoClass* fieldClass,
                         TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, TypeTreeTransfer>)
    {
        const std::string typeName = GetClassName(fieldClass);
        transfer.BeginTransfer(name, typeName.c_str(), nullptr, kScriptFieldMetaFlags);
        TransferScriptFields(nested, transfer);
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
    {
        transfer.PushMetaFlag(kScriptFieldMetaFlags);
        TransferScriptFields(nested, transfer);
        transfer.PopMetaFlag();
    }
    else
        TransferScriptFields(nested, transfer);
}

template <class TransferFunction> void WalkScriptFields(ScriptTransferContext& context, TransferFunction& transfer)
{
    // The reference stays usable after the cache's lock is released, even if another thread
    // invalidates the cache during the walk, because dropped entries are retired instead of freed.
    const ScriptClassFields& fields = GetScriptClassFields(context.klass, *context.commonClasses);
    // Base class fields come first. The copied context keeps instance and depth and changes only
    // the class, so inheritance does not count towards the nesting limit.
    if (fields.walkParent != nullptr)
    {
        ScriptTransferContext base = context;
        base.klass = fields.walkParent;
        WalkScriptFields(base, transfer);
    }

    MonoObject* instance = context.instance;
    // The order of this list is the order of the binary data. Each kind must consume on reading
    // exactly what it produced on writing, as nothing here resynchronizes the stream.
    for (const ScriptClassField& entry : fields.fields)
    {
        MonoClassField* field = entry.field;
        const ScriptFieldInfo& info = entry.info;
        const char* name = entry.name;
        ScriptFieldKind kind = info.kind;
        // Deep objects end their class's walk at the first nested-object field.
        if (kind == kScriptFieldNested && context.depth > kMaxScriptTransferDepth)
            kind = kScriptFieldEndOfClass;
        switch (kind)
        {
        case kScriptFieldByte:
            TransferInPlace<UInt8>(instance, info.offset, name,
                                   info.isEnum ? kScriptFieldMetaFlags : kScriptByteFieldMetaFlags, transfer);
            // Alignment follows each single byte field, not a run of them, so two neighbouring
            // bools are padded separately. Reading and writing share this line and therefore stay
            // in step.
            transfer.Align();
            break;
        case kScriptFieldInt:
            if constexpr (std::is_same_v<TransferFunction, TypeTreeTransfer>)
                DescribeScriptIntField(transfer, name,
                                       instance != nullptr ? FieldAddress<SInt32>(instance, info.offset) : nullptr,
                                       kScriptFieldMetaFlags);
            else
                TransferInPlace<SInt32>(instance, info.offset, name, kScriptFieldMetaFlags, transfer);
            break;
        case kScriptFieldFloat:
            TransferInPlace<float>(instance, info.offset, name, kScriptFieldMetaFlags, transfer);
            break;
        case kScriptFieldDouble:
            TransferInPlace<double>(instance, info.offset, name, kScriptFieldMetaFlags, transfer);
            break;
        case kScriptFieldString:
            TransferStringField(instance, field, name, transfer);
            break;
        case kScriptFieldEngineValue:
            TransferEngineValue(info.engineValue, instance, info.offset, name, transfer);
            break;
        case kScriptFieldUnsupportedEnum:
            // The field is logged on every walk, not once at classification, and transfers no
            // bytes in any direction, so the fields after it keep their positions.
            LogMessageString(Format("Unsupported enum type: %s", name), 0, kFieldErrorFile, kFieldErrorLine,
                             kLogEngineError, 0, 0);
            break;
        case kScriptFieldReference:
            TransferReferenceField(instance, field, info.fieldClass, name, transfer);
            break;
        case kScriptFieldAnimationCurve:
            TransferCurveField(instance, field, name, transfer);
            break;
        // The return leaves only the call for the current class. If a base class ends here, the
        // derived class's walk still continues with its own fields; ScriptClassMinimumBytes
        // follows the same pattern.
        case kScriptFieldEndOfClass:
            // Deep nesting ends this class's walk (and its after-read step).
            return;
        case kScriptFieldNested:
        {
            ScriptTransferContext nested;
            // A null field is filled with a new object even when the walk only writes, which is
            // why the data needs no null marker: a null nested object comes back as a
            // default-constructed one. A class that is not admitted contributes nothing in any
            // direction.
            if (SetupNestedScriptObject(field, info.fieldClass, instance, nested, context.depth))
                TransferNestedField(nested, name, info.fieldClass, transfer);
            break;
        }
        case kScriptFieldArray:
            TransferScriptArrayField(instance, field, name, context, transfer, info.type, info.typeCode,
                                     kScriptFieldMetaFlags);
            break;
        default:
            break;
        }
    }

    // Runs only when the instance's fields may have changed. Since each class in the inheritance
    // chain has its own call, a base class's step runs before the derived class's fields are
    // transferred.
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
        ApplyAfterScriptTransfer(context);
    else if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
    {
        if (transfer.IsWritingBack())
            ApplyAfterScriptTransfer(context);
    }
}

template <class TransferFunction>
void TransferInstance(TransferFunction& transfer, MonoObject* instance, MonoClass* klass)
{
    if (instance == nullptr || klass == nullptr)
        return;
    // The private-field setting is not filled in here, because the walk relies on the cached field
    // list, for which ClassifyScriptClass worked it out per class.
    ScriptTransferContext context;
    context.instance = instance;
    context.klass = klass;
    context.commonClasses = &GetScriptingClassTable();
    context.depth = 0;
    TransferScriptFields(context, transfer);
}

template <class TransferFunction> void TransferBehaviourFields(MonoBehaviour& behaviour, TransferFunction& transfer)
{
    // Both getters return null while the behaviour is not bound to the class its instance was made
    // of. TransferInstance then transfers no script fields, so a stale instance is never walked
    // with another class's layout.
    TransferInstance(transfer, behaviour.GetInstance(), behaviour.GetClass());
}
} // namespace

// Classification ------------------------------------------------------------------

EngineValueType FindEngineValueType(MonoClass* klass, const ScriptingClassTable& table)
{
    // The table index is cast straight to EngineValueType, so kEngineValueClasses, the enum and
    // the sizes in EngineValueSize must keep one order. For example, index 3 is kScriptingRect,
    // and the fourth size is that of Rectf.
    for (int index = 0; index < int(std::size(kEngineValueClasses)); ++index)
    {
        MonoClass* candidate = table.GetClass(kEngineValueClasses[index]);
        // The null test keeps a class missing from the table from matching a null klass.
        if (candidate == nullptr || candidate != klass)
            continue;
        // The value is transferred in place: a managed type whose storage is
        // not exactly the engine type's (a broken engine assembly) would be
        // written past its end, so it is not transferred at all.
        const EngineValueType value = EngineValueType(index);
        // On a size mismatch ClassifyScriptField goes on to its enum test, which a struct fails,
        // so the field is left out of the class's list.
        if (std::size_t(mono_class_value_size(klass, nullptr)) != EngineValueSize(value))
            return kEngineValueNone;
        return value;
    }
    return kEngineValueNone;
}

std::size_t EngineValueSize(EngineValueType value)
{
    constexpr std::size_t kSizes[] = {sizeof(Vector3f),    sizeof(Vector2f),     sizeof(Vector4f), sizeof(Rectf),
                                      sizeof(Quaternionf), sizeof(Matrix4x4f),   sizeof(AABB),     sizeof(ColorRGBAf),
                                      sizeof(ColorRGBA32), sizeof(PlainBitField)};
    // A value outside the table yields 0 instead of reading past the array.
    return value >= 0 && value < int(std::size(kSizes)) ? kSizes[value] : 0;
}

int ScriptEnumUnderlyingTypeCode(MonoClass* klass)
{
    MonoType* underlying = mono_class_enum_basetype(klass);
    // The 0 for a missing base type matches neither supported code, so such an enum is classified
    // as unsupported.
    return underlying != nullptr ? mono_type_get_type(underlying) : 0;
}

bool IsScriptEngineObjectClass(MonoClass* klass, const ScriptingClassTable& table)
{
    // The class pointer test first: only wrappers of engine objects can map to
    // a class ID.
    MonoClass* wrapperBase = table.GetClass(kScriptingObject);
    // The base class itself passes as well as its subclasses. When the table has no base class,
    // this quick rejection is skipped and the class ID lookup alone decides.
    if (wrapperBase != nullptr && klass != wrapperBase && !mono_class_is_subclass_of(klass, wrapperBase, 0))
        return false;
    return ClassIDOfScriptClass(klass) != kClassIDNone;
}

bool IsSerializedScriptField(const ScriptTransferContext& context, MonoClassField* field)
{
    const unsigned flags = mono_field_get_flags(field);
    // These bits exclude a field before any attribute is considered, so neither a serialize
    // attribute on the field nor the class-wide private setting can bring back a static, readonly
    // or non-serialized field.
    if (flags & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized))
        return false;
    const unsigned access = flags & kFieldAccessMask;
    // By ECMA-335 these are private (1), assembly (3), family (4) and family-or-assembly (5). A
    // protected field with flags 0x4 gives access 4 and needs the attribute; a public one with 0x6
    // gives access 6 and is serialized without it.
    const bool needsAttribute = access == 1 || access == 3 || access == 4 || access == 5;
    if (!needsAttribute || context.serializePrivate)
        return true;
    return FieldHasAttribute(context.klass, field, context.commonClasses->GetClass(kScriptingSerializeField));
}

// Returns false for a field that takes no part in serialization. The info may be partly filled by
// then, so callers must discard it, as ClassifyScriptClass does.
bool ClassifyScriptField(const ScriptTransferContext& context, MonoClassField* field, ScriptFieldInfo& info)
{
    if (!IsSerializedScriptField(context, field))
        return false;
    const ScriptingClassTable& table = *context.commonClasses;
    info.type = mono_field_get_type(field);
    info.typeCode = mono_type_get_type(info.type);
    info.offset = int(mono_field_get_offset(field));
    switch (info.typeCode)
    {
    case MONO_TYPE_BOOLEAN:
    case MONO_TYPE_U1:
        info.kind = kScriptFieldByte;
        return true;
    case MONO_TYPE_I4:
        info.kind = kScriptFieldInt;
        return true;
    case MONO_TYPE_R4:
        info.kind = kScriptFieldFloat;
        return true;
    case MONO_TYPE_R8:
        info.kind = kScriptFieldDouble;
        return true;
    case MONO_TYPE_STRING:
        info.kind = kScriptFieldString;
        return true;
    case MONO_TYPE_VALUETYPE:
    {
        info.fieldClass = mono_class_from_mono_type(info.type);
        // Engine types are tested before enums. Any other struct is then dropped without a
        // message, while an enum stays in the list even if its underlying type is unsupported, so
        // that the walk can report it.
        info.engineValue = FindEngineValueType(info.fieldClass, table);
        if (info.engineValue != kEngineValueNone)
        {
            info.kind = kScriptFieldEngineValue;
            return true;
        }
        if (info.fieldClass == nullptr || !mono_class_is_enum(info.fieldClass))
            return false;
        // The walk needs this later: a byte-sized enum shares the byte kind with bool and byte but
        // is transferred with the ordinary field flags.
        info.isEnum = true;
        switch (ScriptEnumUnderlyingTypeCode(info.fieldClass))
        {
        case MONO_TYPE_U1:
            info.kind = kScriptFieldByte;
            return true;
        case MONO_TYPE_I4:
            info.kind = kScriptFieldInt;
            return true;
        default:
            info.kind = kScriptFieldUnsupportedEnum;
            return true;
        }
    }
    case MONO_TYPE_CLASS:
    {
        info.fieldClass = mono_class_from_mono_type(info.type);
        if (info.fieldClass == nullptr)
            return false;
        // The order matters, since the nested kind takes whatever is left. A field of the
        // declaring class's own type is dropped here, but a longer cycle, such as A holding B
        // holding A, is stopped only by the depth limit. Nested is provisional:
        // IsAdmittedNestedScriptClass decides at each walk.
        if (IsScriptEngineObjectClass(info.fieldClass, table))
            info.kind = kScriptFieldReference;
        else if (info.fieldClass == table.GetClass(kScriptingAnimationCurve))
            info.kind = kScriptFieldAnimationCurve;
        else if (info.fieldClass == context.klass)
            return false;
        else
            info.kind = kScriptFieldNested;
        return true;
    }
    case MONO_TYPE_GENERICINST:
    case MONO_TYPE_SZARRAY:
        info.kind = kScriptFieldArray;
        return true;
    default:
        return false;
    }
}

void DescribeScriptIntField(TypeTreeTransfer& transfer, const char* name, void* data, int metaFlags)
{
    transfer.BeginTransfer(name, "int", data, metaFlags);
    // The size must be set while the node is still the active one, that is before EndTransfer
    // closes it.
    transfer.GetActiveNode()->m_ByteSize = sizeof(SInt32);
    transfer.EndTransfer();
}

// Walk ----------------------------------------------------------------------------

void TransferScriptInstance(BinaryWriteTransfer& transfer, MonoObject* instance, MonoClass* klass)
{
    TransferInstance(transfer, instance, klass);
}
void TransferScriptInstance(BinaryReadTransfer& transfer, MonoObject* instance, MonoClass* klass)
{
    TransferInstance(transfer, instance, klass);
}
void TransferScriptInstance(PPtrRemapTransfer& transfer, MonoObject* instance, MonoClass* klass)
{
    TransferInstance(transfer, instance, klass);
}
void TransferScriptInstance(TypeTreeTransfer& transfer, MonoObject* instance, MonoClass* klass)
{
    TransferInstance(transfer, instance, klass);
}

void TransferScriptFields(ScriptTransferContext& context, BinaryWriteTransfer& transfer)
{
    // These overloads close the recursion: TransferNestedField calls them by name for a nested
    // object, and they lead back into the template, which can stay private to this source file.
    WalkScriptFields(context, transfer);
}
void TransferScriptFields(ScriptTransferContext& context, BinaryReadTransfer& transfer)
{
    WalkScriptFields(context, transfer);
}
void TransferScriptFields(ScriptTransferContext& context, PPtrRemapTransfer& transfer)
{
    WalkScriptFields(context, transfer);
}
void TransferScriptFields(ScriptTransferContext& context, TypeTreeTransfer& transfer)
{
    WalkScriptFields(context, transfer);
}

bool HasSerializePrivateVariables(MonoClass* klass)
{
    return ClassHasAttribute(klass, GetScriptingClassTable().GetClass(kScriptingSerializePrivateVariables));
}

bool IsAdmittedNestedScriptClass(MonoClass* klass)
{
    if (klass == nullptr || (mono_class_get_flags(klass) & kTypeAttributeSerializable) == 0)
        return false;
    MonoImage* image = mono_class_get_image(klass);
    MonoManager* manager = GetMonoManagerIfExists();
    // An image index of -1 means that the manager does not know the assembly, so classes from
    // elsewhere are refused even when marked serializable. Without a manager no class is admitted.
    return image != mono_get_corlib() && manager != nullptr && manager->GetImageIndex(image) != -1;
}

MonoObject* GetOrCreateScriptFieldObject(MonoObject* owner, MonoClassField* field, MonoClass* klass, bool store)
{
    MonoObject* value = nullptr;
    if (owner != nullptr)
        mono_field_get_value(owner, field, &value);
    if (value != nullptr)
        return value;
    value = mono_object_new(mono_domain_get(), klass);
    // Without an owner the new object is returned with its constructor not run, so its fields are
    // zero; it only gives the caller something to walk.
    if (value == nullptr || owner == nullptr)
        return value;
    // The constructor runs before the store, so the owner's field does not refer to the object
    // until its defaults are set.
    RunDefaultConstructorLogged(value);
    if (store)
        mono_field_set_value(owner, field, value);
    return value;
}

bool SetupNestedScriptObject(MonoClassField* field, MonoClass* fieldClass, MonoObject* owner,
                             ScriptTransferContext& out, int ownerDepth)
{
    if (!IsAdmittedNestedScriptClass(fieldClass))
        return false;
    MonoObject* nested = GetOrCreateScriptFieldObject(owner, field, fieldClass, true);
    if (nested == nullptr)
        return false;
    out.instance = nested;
    out.klass = fieldClass;
    out.commonClasses = &GetScriptingClassTable();
    // The root starts at depth 0, so an object in one of its fields has depth 1 and one inside
    // that has 2. Beyond kMaxScriptTransferDepth the walk stops at the first nested field.
    out.depth = ownerDepth + 1;
    return true;
}

std::string BuildScriptPPtrTypeName(MonoClass* klass)
{
    if (klass == nullptr)
        return "PPtr<$>";
    // Only the bare class name is used, without its namespace: a class Game.Door gives
    // "PPtr<Door>".
    return std::string("PPtr<") + mono_class_get_name(klass) + ">";
}

void ApplyAfterScriptTransfer(const ScriptTransferContext& context)
{
    if (context.instance == nullptr || context.commonClasses == nullptr)
        return;
    MonoClass* style = context.commonClasses->GetClass(kScriptingGUIStyle);
    // The class is compared exactly, yet subclasses are covered too, because the walk makes a
    // separate call for each base class and one of those has the style class itself.
    if (style != nullptr && context.klass == style)
        CallMethodByName(context.instance, "ApplyToCache", nullptr, nullptr);
}

MonoObject* ScriptReferenceWrapper(InstanceID instanceID, MonoClass* klass, bool threaded)
{
    if (instanceID == 0)
        return nullptr;
    MonoObject* wrapper = ScriptingObjectOfInstanceID(instanceID, threaded);
    // A null klass means that the caller sets no type restriction, so the wrapper is returned
    // unchecked.
    if (wrapper == nullptr || klass == nullptr)
        return wrapper;
    // An object of another class in a typed field would break the managed
    // code that reads the field.
    return mono_object_isinst(wrapper, klass) != nullptr ? wrapper : nullptr;
}

ScriptAnimationCurveSeams& GetScriptAnimationCurveSeams()
{
    // One table for the whole process, which TransferCurveField consults anew for each field, so a
    // changed function applies from the next curve on.
    static ScriptAnimationCurveSeams seams;
    return seams;
}

AnimationCurve* GetOrCreateScriptAnimationCurve(MonoClassField* field, MonoObject* owner)
{
    MonoClass* klass = GetScriptingClassTable().GetClass(kScriptingAnimationCurve);
    if (owner == nullptr || klass == nullptr)
        return nullptr;
    MonoObject* curve = GetOrCreateScriptFieldObject(owner, field, klass, true);
    if (curve == nullptr)
        return nullptr;
    // The native curve is found through the managed object's pointer field. The result is null if
    // the class has no such field or the pointer was never set, so callers have to test it.
    MonoClassField* pointer = mono_class_get_field_from_name(mono_object_get_class(curve), kScriptingNativePtrField);
    void* address = nullptr;
    if (pointer != nullptr)
        mono_field_get_value(curve, pointer, &address);
    return static_cast<AnimationCurve*>(address);
}

std::size_t ScriptObjectMinimumSerializedSize(MonoClass* klass, const ScriptingClassTable& table, int depth)
{
    // A class whose fields are all arrays adds up to 0; the result is raised to 1 so that an
    // object never counts as taking no space.
    return std::max<std::size_t>(1, ScriptClassMinimumBytes(klass, table, depth));
}

std::size_t ScriptClassMinimumBytes(MonoClass* klass, const ScriptingClassTable& table, int depth)
{
    if (klass == nullptr)
        return 0;
    const ScriptClassFields& fields = GetScriptClassFields(klass, table);
    // Adds up a lower bound on the bytes the walk produces, in the same order and with the same
    // depth rule. An int, a bool, a string and a double give 4 + 1 + 4 + 8 = 17; padding after the
    // bool and the string's characters are left out, because a minimum must not exceed the real
    // size.
    std::size_t total = fields.walkParent != nullptr ? ScriptClassMinimumBytes(fields.walkParent, table, depth) : 0;
    for (const ScriptClassField& entry : fields.fields)
    {
        switch (entry.info.kind)
        {
        case kScriptFieldByte:
            total += 1;
            break;
        case kScriptFieldInt:
        case kScriptFieldFloat:
        case kScriptFieldString:
            total += 4;
            break;
        case kScriptFieldDouble:
        case kScriptFieldReference:
            total += 8;
            break;
        case kScriptFieldEngineValue:
            total += EngineValueSize(entry.info.engineValue);
            break;
        case kScriptFieldNested:
            if (depth > kMaxScriptTransferDepth)
                return total;
            // A class that is not admitted adds nothing, matching the walk, which skips such a
            // field.
            if (IsAdmittedNestedScriptClass(entry.info.fieldClass))
                total += ScriptClassMinimumBytes(entry.info.fieldClass, table, depth + 1);
            break;
        // An empty curve: its key count and two modes.
        case kScriptFieldAnimationCurve:
            total += 12;
            break;
        // Arrays may be skipped whole.
        default:
            // Unsupported enums end up here as well, since the walk only logs them and transfers
            // no data.
            break;
        }
    }
    return total;
}

// Field cache ---------------------------------------------------------------------

namespace
{
// The common-table entries and the manager a classification depends on; a
// change (another assembly load, a test pointing an entry elsewhere) drops
// every cached class.
struct ClassificationInputs
{
    // Ten engine value classes plus the six further entries listed in Of give 16 slots. Adding an
    // entry there requires raising the 6, or the fill would run past the array.
    MonoClass* classes[std::size(kEngineValueClasses) + 6] = {};
    const void* manager = nullptr;

    static ClassificationInputs Of(const ScriptingClassTable& table)
    {
        ClassificationInputs inputs;
        std::size_t index = 0;
        for (ScriptingClassIndex entry : kEngineValueClasses)
            inputs.classes[index++] = table.GetClass(entry);
        for (ScriptingClassIndex entry :
             {kScriptingObject, kScriptingAnimationCurve, kScriptingSerializeField, kScriptingSerializePrivateVariables,
              kScriptingMonoBehaviour, kScriptingScriptableObject})
            inputs.classes[index++] = table.GetClass(entry);
        inputs.manager = GetMonoManagerIfExists();
        return inputs;
    }
    bool operator==(const ClassificationInputs& other) const
    {
        return manager == other.manager && std::equal(std::begin(classes), std::end(classes), other.classes);
    }
};

struct ScriptFieldCache
{
    std::mutex mutex;
    ClassificationInputs inputs;
    // Holding the lists by pointer keeps their addresses fixed when the map rehashes, which the
    // references returned by GetScriptClassFields depend on.
    std::unordered_map<MonoClass*, std::unique_ptr<ScriptClassFields>> classes;
    // Entries dropped by a change stay alive: a walk on another thread may
    // still be reading one.
    std::vector<std::unique_ptr<ScriptClassFields>> retired;
};

ScriptFieldCache& GetScriptFieldCache()
{
    static ScriptFieldCache cache;
    return cache;
}

std::unique_ptr<ScriptClassFields> ClassifyScriptClass(MonoClass* klass, const ScriptingClassTable& table)
{
    auto fields = std::make_unique<ScriptClassFields>();
    MonoClass* parent = mono_class_get_parent(klass);
    // The chain ends below the two engine base classes, whose managed fields are not script data.
    // A plain nested class instead continues up to System.Object, which declares no fields.
    if (parent != nullptr && parent != table.GetClass(kScriptingMonoBehaviour) &&
        parent != table.GetClass(kScriptingScriptableObject))
        fields->walkParent = parent;
    ScriptTransferContext context;
    context.klass = klass;
    context.serializePrivate = HasSerializePrivateVariables(klass);
    context.commonClasses = &table;
    fields->serializePrivate = context.serializePrivate;
    void* iterator = nullptr;
    // Mono enumerates only the fields declared by klass itself, so inherited ones are reached
    // through walkParent and are not listed twice.
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        ScriptClassField entry;
        if (!ClassifyScriptField(context, field, entry.info))
            continue;
        entry.field = field;
        // The pointer refers to Mono's own metadata and is not copied, so the entry depends on the
        // class's assembly staying loaded.
        entry.name = mono_field_get_name(field);
        fields->fields.push_back(entry);
    }
    return fields;
}
} // namespace

const ScriptClassFields& GetScriptClassFields(MonoClass* klass, const ScriptingClassTable& table)
{
    ScriptFieldCache& cache = GetScriptFieldCache();
    const ClassificationInputs inputs = ClassificationInputs::Of(table);
    // The lock is held during classification too, so two threads cannot build the same class
    // twice. ClassifyScriptClass must not call back into this function, because std::mutex is not
    // recursive; parents are therefore only recorded there and looked up later by the walk.
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (!(inputs == cache.inputs))
    {
        // Every class is dropped, not just those affected, since any field may have been
        // classified against the changed entry. The lists move to the retired vector and keep
        // their addresses.
        for (auto& entry : cache.classes)
            cache.retired.push_back(std::move(entry.second));
        cache.classes.clear();
        cache.inputs = inputs;
    }
    // Indexing inserts a null pointer for an unknown class, which the next test uses as the sign
    // that it still has to be classified.
    std::unique_ptr<ScriptClassFields>& entry = cache.classes[klass];
    if (entry == nullptr)
        entry = ClassifyScriptClass(klass, table);
    return *entry;
}

void InstallScriptFieldSeams()
{
    ScriptComponentSeams& seams = GetScriptComponentSeams();
    // The four functions come from one template and are set together, so data written, read,
    // remapped and described follows the same field lists. MonoBehaviour skips its script fields
    // for a transfer whose function is null, so this has to run before script data is loaded or
    // saved.
    seams.transferScriptFieldsWrite = &TransferBehaviourFields<BinaryWriteTransfer>;
    seams.transferScriptFieldsRead = &TransferBehaviourFields<BinaryReadTransfer>;
    seams.transferScriptFieldsRemap = &TransferBehaviourFields<PPtrRemapTransfer>;
    seams.transferScriptFieldsTypeTree = &TransferBehaviourFields<TypeTreeTransfer>;
}
