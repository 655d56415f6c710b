// Script fields that hold single-dimension arrays or the core library's
// generic list. Value, string and reference elements go through a temporary
// engine array that the engine's own array transfer moves (so every stored
// count is checked against the bytes left before anything is allocated);
// elements that are nested serializable objects are walked one by one.
//
// Managed arrays are addressed as the runtime lays them out: element i lies
// at the array's data start plus i times the element size the runtime
// reports; references are one pointer each.
#include "Runtime/Mono/MonoBehaviourSerialization.h"

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/MonoBehaviourSerializationFields.h"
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
#include "Runtime/Utilities/dynamic_array.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
// File and line passed with the unsupported-enum message. The line is a fixed constant, so it does
// not follow edits to this source.
constexpr const char kArrayErrorFile[] = "Runtime/Mono/MonoBehaviourSerialization_Array";
constexpr int kArrayErrorLine = 431;

// Tests of the transfer kind for if constexpr. The branch not taken is never instantiated, so a
// template below may call functions that just one transfer class has, such as IsWritingBack or
// GetCachedReader.
template <class TransferFunction> constexpr bool kIsWrite = std::is_same_v<TransferFunction, BinaryWriteTransfer>;
template <class TransferFunction> constexpr bool kIsRead = std::is_same_v<TransferFunction, BinaryReadTransfer>;
template <class TransferFunction> constexpr bool kIsRemap = std::is_same_v<TransferFunction, PPtrRemapTransfer>;
template <class TransferFunction> constexpr bool kIsTypeTree = std::is_same_v<TransferFunction, TypeTreeTransfer>;

// The array (or list) a field resolves to. For a list, owner is the list
// object, field its backing-array field and countOffset the offset of its
// element count inside the list object.
struct ScriptArrayField
{
    // Null when a type tree describes a plain array of an element class. A list has an owner even
    // then, because resolving it makes a bare list object.
    MonoObject* owner = nullptr;
    MonoClassField* field = nullptr;
    MonoClass* elementClass = nullptr;
    int elementTypeCode = 0;
    int countOffset = -1;

    // Reads the field afresh at each call. No owner and an unset field both give null, which
    // GetCount turns into 0 elements.
    MonoArray* GetArray() const
    {
        MonoArray* array = nullptr;
        if (owner != nullptr)
            mono_field_get_value(owner, field, &array);
        return array;
    }
    void SetArray(MonoArray* array) const
    {
        // Without an owner there is no field to store into, so the call does nothing.
        if (owner != nullptr)
            mono_field_set_value(owner, field, array);
    }
    // Elements that take part: the list's count (never beyond its backing
    // array) or the array's length; 0 for a null array.
    SInt32 GetCount(MonoArray* array) const
    {
        // A null array is written as a count of 0, and reading that count stores an empty array,
        // so null does not survive a write followed by a read.
        if (array == nullptr)
            return 0;
        const SInt32 length = GetScriptingArrayLength(array);
        if (countOffset < 0 || owner == nullptr)
            return length;
        // Reads the count straight from the list object's memory. The offset comes from the
        // runtime's field metadata and must belong to this owner's class.
        const SInt32 count = *reinterpret_cast<SInt32*>(reinterpret_cast<char*>(owner) + countOffset);
        // With a backing array of 8 slots, a count of 5 gives 5, a count of 12 gives 8 and a count
        // of -1 gives 0. The loops and copies that use the result thus stay inside the array.
        return std::clamp<SInt32>(count, 0, length);
    }
    void SetCount(SInt32 count) const
    {
        // A plain array carries its own length, so there is no separate count to store for it.
        if (countOffset >= 0 && owner != nullptr)
            *reinterpret_cast<SInt32*>(reinterpret_cast<char*>(owner) + countOffset) = count;
    }
};

// Every element kind a script array may hold, in the order they are tested.
enum ScriptArrayElementKind
{
    kArrayOfInt,
    kArrayOfFloat,
    kArrayOfByte,
    kArrayOfString,
    kArrayOfVector3,
    kArrayOfVector2,
    kArrayOfVector4,
    kArrayOfQuaternion,
    kArrayOfMatrix4x4,
    kArrayOfColor,
    kArrayOfColor32,
    kArrayOfRect,
    // Moved as PlainBitField, the engine type behind a layer mask element.
    kArrayOfLayerMask,
    // Moves as UInt8 with trailing alignment just like kArrayOfByte, but is kept apart because it
    // is transferred with other metaflags.
    kArrayOfBool,
    kArrayOfReference,
    kArrayOfNestedObject,
    // The field adds nothing to the binary form. The choice rests on class, type code and depth,
    // not on the data, so writing and reading skip the same fields.
    kArrayNotTransferred,
};

char* ArrayElementAddress(MonoArray* array, std::size_t elementSize, std::size_t index)
{
    // The address is computed with no check of index against the length, and the stride is the
    // caller's: for value elements it must equal the managed element size.
    return mono_array_addr_with_size(array, int(elementSize), index);
}

MonoArray* NewScriptArray(MonoClass* elementClass, std::size_t count)
{
    // The new array belongs to the calling thread's current domain and starts zeroed, so reference
    // slots are null until they are set. A count of 0 gives an empty array, not null.
    return mono_array_new(mono_domain_get(), elementClass, count);
}

// Value elements: the managed memory of each element is exactly the engine
// element, so whole runs are copied.
template <class Engine, class TransferFunction>
void TransferValueArray(const ScriptArrayField& resolved, const char* name, int metaFlags, bool align,
                        TransferFunction& transfer)
{
    // Plain values hold no instance IDs, so a remap has nothing to visit and leaves the managed
    // array alone.
    if constexpr (kIsRemap<TransferFunction>)
        return;
    else
    {
        // Filled from the managed array when writing and filled by the transfer when reading. For
        // a type tree it stays empty, since only the element type matters there.
        dynamic_array<Engine> values(kMemSerializationTemp);
        if constexpr (kIsWrite<TransferFunction>)
        {
            MonoArray* array = resolved.GetArray();
            const SInt32 count = resolved.GetCount(array);
            // Leaving the elements uninitialized is fine because the copy below overwrites all of
            // them. With a count of 0 the copy is skipped, which also keeps a null array from
            // being addressed.
            values.resize_uninitialized(std::size_t(count));
            if (count > 0)
                std::memcpy(values.data(), ArrayElementAddress(array, sizeof(Engine), 0), sizeof(Engine) * count);
        }
        transfer.Transfer(values, name, metaFlags);
        // Elements of one byte can end off a 4-byte boundary: a 4-byte count and 5 elements end at
        // 9, and alignment moves on to 12. Writing and reading must both do this, or every later
        // field would be read from the wrong place.
        if (align)
            transfer.Align();
        if constexpr (kIsRead<TransferFunction>)
        {
            // A read makes a new array even when the old one has the right length. Script code
            // that still holds the old array does not see the values read.
            MonoArray* array = NewScriptArray(resolved.elementClass, values.size());
            if (array == nullptr)
                return;
            // A raw copy into managed memory is allowed here because these elements hold no
            // managed references. Arrays of references use mono_array_setref instead, so that the
            // collector learns of each store.
            if (!values.empty())
                std::memcpy(ArrayElementAddress(array, sizeof(Engine), 0), values.data(),
                            sizeof(Engine) * values.size());
            // The array goes into the field filled, and for a list the element count follows it.
            // If allocation failed above, the field keeps its old array and count.
            resolved.SetArray(array);
            resolved.SetCount(SInt32(values.size()));
        }
    }
}

template <class TransferFunction>
void TransferStringArray(const ScriptArrayField& resolved, const char* name, int metaFlags, TransferFunction& transfer)
{
    // Strings hold no instance IDs either, so a remap skips them.
    if constexpr (kIsRemap<TransferFunction>)
        return;
    else
    {
        std::vector<std::string> values;
        if constexpr (kIsWrite<TransferFunction>)
        {
            // Managed strings are converted to UTF-8 copies first, so the engine's own string
            // array transfer can write them.
            MonoArray* array = resolved.GetArray();
            const SInt32 count = resolved.GetCount(array);
            values.resize(std::size_t(count));
            for (SInt32 index = 0; index < count; ++index)
                values[index] = MonoStringToUTF8(mono_array_get(array, MonoString*, index));
        }
        transfer.Transfer(values, name, metaFlags);
        if constexpr (kIsRead<TransferFunction>)
        {
            MonoArray* array = NewScriptArray(resolved.elementClass, values.size());
            if (array == nullptr)
                return;
            // Each string is a new managed object. Its slot is set through mono_array_setref
            // because the array holds references that the collector must track.
            for (std::size_t index = 0; index < values.size(); ++index)
                mono_array_setref(array, index, CreateScriptingStringFromStdString(values[index]));
            resolved.SetArray(array);
            resolved.SetCount(SInt32(values.size()));
        }
    }
}

template <class TransferFunction>
void TransferReferenceArray(const ScriptArrayField& resolved, const char* name, int metaFlags,
                            TransferFunction& transfer)
{
    if constexpr (kIsTypeTree<TransferFunction>)
    {
        // The tree for references is built by hand so that each element carries the name of its
        // declared class: a vector node, an Array node, then one data node of type "PPtr<" plus
        // the class name plus ">".
        const std::string typeName = BuildScriptPPtrTypeName(resolved.elementClass);
        ScriptPPtr element;
        transfer.BeginTransfer(name, "vector", nullptr, metaFlags);
        transfer.BeginArrayTransfer("Array", "Array", kNoTransferFlags);
        transfer.BeginTransfer("data", typeName.c_str(), nullptr, kNoTransferFlags);
        transfer.TransferPPtr(element);
        transfer.EndTransfer();
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else
    {
        std::vector<ScriptPPtr> references;
        // Writing and remapping both start from the IDs behind the current wrappers. A read starts
        // with an empty vector that the transfer fills.
        if constexpr (!kIsRead<TransferFunction>)
        {
            MonoArray* array = resolved.GetArray();
            const SInt32 count = resolved.GetCount(array);
            references.resize(std::size_t(count));
            for (SInt32 index = 0; index < count; ++index)
                references[index].instanceID = ScriptingObjectGetInstanceID(mono_array_get(array, MonoObject*, index));
        }
        transfer.Transfer(references, name, metaFlags);
        // A read has new IDs to store. A remap stores only when the transfer writes back;
        // otherwise it has merely visited the IDs, and the managed array must stay as it is.
        bool store = kIsRead<TransferFunction>;
        if constexpr (kIsRemap<TransferFunction>)
            store = transfer.IsWritingBack();
        if (!store)
            return;
        const bool threaded = (transfer.GetFlags() & kThreadedSerialization) != 0;
        MonoArray* array = nullptr;
        // A remap reuses the current array when it is long enough. For a list with 5 elements in 8
        // slots, the first 5 slots are rewritten in place and the spare ones are not touched. A
        // read leaves array null here and so makes a new one.
        if constexpr (kIsRemap<TransferFunction>)
            array = resolved.GetArray();
        // A null field reaches this line in a remap that writes back, with no references, and ends
        // up holding an empty array.
        if (array == nullptr || std::size_t(GetScriptingArrayLength(array)) < references.size())
            array = NewScriptArray(resolved.elementClass, references.size());
        if (array == nullptr)
            return;
        // Each slot is set again from its ID. An ID of 0, an object that cannot be found or one of
        // the wrong class gives null, so the array keeps its length and the other elements their
        // positions.
        for (std::size_t index = 0; index < references.size(); ++index)
        {
            mono_array_setref(array, index,
                              ScriptReferenceWrapper(references[index].instanceID, resolved.elementClass, threaded));
        }
        resolved.SetArray(array);
        resolved.SetCount(SInt32(references.size()));
    }
}

// The element at index of an array of nested objects, made (constructor
// run) and stored when null.
MonoObject* GetOrCreateArrayElement(MonoArray* array, std::size_t index, MonoClass* elementClass)
{
    MonoObject* element = mono_array_get(array, MonoObject*, index);
    if (element != nullptr)
        return element;
    element = mono_object_new(mono_domain_get(), elementClass);
    if (element == nullptr)
        return nullptr;
    // The constructor runs before the element's fields are transferred, so a read overwrites the
    // values it set. When writing, a null element is stored as an object with those constructor
    // values.
    RunDefaultConstructorLogged(element);
    mono_array_setref(array, index, element);
    return element;
}

// Moves an array of nested objects as a count followed by each element's own field walk, with no
// size or marker between elements. The class walk must therefore consume in a read exactly what it
// produced in a write.
template <class TransferFunction>
void TransferNestedObjectArray(const ScriptArrayField& resolved, const ScriptObjectArray& objects, const char* name,
                               int metaFlags, TransferFunction& transfer)
{
    // One context serves all elements; the loop changes just the instance. In a type tree the
    // instance stays null, because the element class is described once without an object.
    ScriptTransferContext element;
    element.klass = objects.elementClass;
    element.commonClasses = objects.commonClasses;
    element.depth = objects.depth;

    if constexpr (kIsTypeTree<TransferFunction>)
    {
        // The outer node is named after the element class and not "vector" as for references, and
        // each element node is "Generic Mono" whatever its class.
        const std::string typeName = GetClassName(resolved.elementClass);
        transfer.BeginTransfer(name, typeName.c_str(), nullptr, metaFlags);
        transfer.BeginArrayTransfer("Array", "Array", kNoTransferFlags);
        transfer.BeginTransfer("data", "Generic Mono", nullptr, kNoTransferFlags);
        TransferScriptFields(element, transfer);
        transfer.EndTransfer();
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else
    {
        MonoArray* array = objects.array;
        // This count steers writing and remapping. A read replaces it with the stored one.
        SInt32 count = resolved.GetCount(array);
        if constexpr (kIsWrite<TransferFunction>)
            transfer.Transfer(count, name, metaFlags);
        if constexpr (kIsRead<TransferFunction>)
        {
            transfer.Transfer(count, name, metaFlags);
            // A damaged count must not make the walk create billions of
            // objects: each element takes at least its class's fewest bytes
            // (at least 1), and they must fit in what is left of the object.
            const std::size_t minimum =
                ScriptObjectMinimumSerializedSize(objects.elementClass, *objects.commonClasses, element.depth);
            // A refused count becomes 0 and the walk goes on, so the field ends up with an empty
            // array instead of keeping its old elements.
            if (!transfer.GetCachedReader().CheckElementCount(count, minimum))
                count = 0;
            // An array of the right length is kept together with its objects, so those are read
            // into in place and keep their identity. For a list it is the backing array's length
            // that counts: 5 stored elements against 8 slots give a new array of 5 and new
            // objects.
            if (array == nullptr || GetScriptingArrayLength(array) != count)
            {
                array = NewScriptArray(resolved.elementClass, std::size_t(count));
                if (array == nullptr)
                    return;
                resolved.SetArray(array);
            }
            // Set after the array is in place, since the count has to describe the array the list
            // now holds.
            resolved.SetCount(count);
        }
        // A remap does not transfer the count, which carries the metaflags in the other kinds, so
        // they are pushed for the element walks instead. The push must be matched by the pop after
        // the loop.
        if constexpr (kIsRemap<TransferFunction>)
            transfer.PushMetaFlag(metaFlags);
        for (SInt32 index = 0; index < count; ++index)
        {
            if constexpr (kIsRead<TransferFunction>)
            {
                // Once the reader has run past the object's data, further elements would be built
                // from nothing. In a new array the remaining slots stay null.
                if (transfer.GetCachedReader().IsOutOfBounds())
                    break;
            }
            // Runs for writing and remapping too, so null elements in the script's own array are
            // replaced by new objects there as well.
            element.instance = GetOrCreateArrayElement(array, std::size_t(index), resolved.elementClass);
            // Leaves the loop and not the function, so that a remap still reaches PopMetaFlag.
            if (element.instance == nullptr)
                break;
            TransferScriptFields(element, transfer);
        }
        if constexpr (kIsRemap<TransferFunction>)
            transfer.PopMetaFlag();
    }
}

// The kind of the elements, or kArrayNotTransferred (after logging, for an
// enum over an unsupported type).
ScriptArrayElementKind ClassifyArrayElements(const ScriptArrayField& resolved, const ScriptTransferContext& context,
                                             const char* name)
{
    const ScriptingClassTable& table = *context.commonClasses;
    // Types known by their code alone come first. An enum does not match here even over int or
    // byte, because its own code is MONO_TYPE_VALUETYPE.
    switch (resolved.elementTypeCode)
    {
    case MONO_TYPE_I4:
        return kArrayOfInt;
    case MONO_TYPE_R4:
        return kArrayOfFloat;
    case MONO_TYPE_U1:
        return kArrayOfByte;
    case MONO_TYPE_STRING:
        return kArrayOfString;
    default:
        break;
    }
    constexpr std::pair<ScriptingClassIndex, ScriptArrayElementKind> kValueElements[] = {
        {kScriptingVector3, kArrayOfVector3},     {kScriptingVector2, kArrayOfVector2},
        {kScriptingVector4, kArrayOfVector4},     {kScriptingQuaternion, kArrayOfQuaternion},
        {kScriptingMatrix4x4, kArrayOfMatrix4x4}, {kScriptingColor, kArrayOfColor},
        {kScriptingColor32, kArrayOfColor32},     {kScriptingRect, kArrayOfRect},
        {kScriptingLayerMask, kArrayOfLayerMask},
    };
    // Compares class identity, not names. A common class that the table lacks is passed over and
    // cannot match.
    for (const auto& [index, kind] : kValueElements)
    {
        if (table.GetClass(index) == nullptr || table.GetClass(index) != resolved.elementClass)
            continue;
        // Elements are copied as raw memory: only a managed type laid out
        // exactly as the engine type takes part.
        return FindEngineValueType(resolved.elementClass, table) != kEngineValueNone ? kind : kArrayNotTransferred;
    }
    if (resolved.elementTypeCode == MONO_TYPE_BOOLEAN)
        return kArrayOfBool;
    if (resolved.elementTypeCode == MONO_TYPE_VALUETYPE && mono_class_is_enum(resolved.elementClass))
    {
        // An enum array is laid out like an array of its underlying type, so it can share that
        // type's path. Enums over byte and int take part; one over short or long is logged under
        // the field's name and skipped.
        switch (ScriptEnumUnderlyingTypeCode(resolved.elementClass))
        {
        case MONO_TYPE_U1:
            return kArrayOfByte;
        case MONO_TYPE_I4:
            return kArrayOfInt;
        default:
            LogMessageString(Format("Unsupported enum type: %s", name), 0, kArrayErrorFile, kArrayErrorLine,
                             kLogEngineError, 0, 0);
            return kArrayNotTransferred;
        }
    }
    // Drops what is left over, such as arrays of double, arrays of arrays and structs outside the
    // table above.
    if (resolved.elementTypeCode != MONO_TYPE_CLASS)
        return kArrayNotTransferred;
    // Tested before the nested case so that an engine object is stored as a reference and never
    // walked field by field. The depth limit does not apply to references.
    if (IsScriptEngineObjectClass(resolved.elementClass, table))
        return kArrayOfReference;
    // Arrays of nested objects end at depth: only this field is skipped.
    if (context.depth > kMaxScriptTransferDepth)
        return kArrayNotTransferred;
    // An owner at depth 7 still gets here and its elements are walked at depth 8, where arrays of
    // this kind are skipped. Whether the class may be walked at all is decided later, by
    // SetupScriptObjectArray.
    return kArrayOfNestedObject;
}

// The one body behind all four kinds: resolve the field to an array, classify its elements, move
// them, then store a list that was made on the way. Sharing it keeps the order of steps the same
// for writing and reading.
template <class TransferFunction>
void TransferArrayField(MonoObject* owner, MonoClassField* field, const char* name,
                        const ScriptTransferContext& context, TransferFunction& transfer, MonoType* type, int typeCode,
                        int metaFlags)
{
    // Starts as the script's own field. For a list, resolving replaces owner and field with the
    // list object and its backing array, while the parameters go on naming the script's field,
    // which the last step needs.
    ScriptArrayField resolved;
    resolved.owner = owner;
    resolved.field = field;
    MonoObject* list = nullptr;
    if (!ResolveScriptArrayField(typeCode, type, resolved.field, resolved.owner, resolved.elementClass,
                                 resolved.elementTypeCode, resolved.countOffset))
        return;
    // A count offset marks a list. It is remembered because the list may be new and not yet in the
    // script's field.
    if (resolved.countOffset >= 0)
        list = resolved.owner;

    const ScriptArrayElementKind kind = ClassifyArrayElements(resolved, context, name);
    switch (kind)
    {
    case kArrayOfInt:
        // Described by hand so that the element is named "int"; the engine's integer transfer
        // would name it "SInt32". The layout is the same as that of the SInt32 array used by the
        // other kinds.
        if constexpr (kIsTypeTree<TransferFunction>)
        {
            transfer.BeginTransfer(name, "vector", nullptr, metaFlags);
            transfer.BeginArrayTransfer("Array", "Array", kNoTransferFlags);
            DescribeScriptIntField(transfer, "data", nullptr, kNoTransferFlags);
            transfer.EndArrayTransfer();
            transfer.EndTransfer();
        }
        else
            TransferValueArray<SInt32>(resolved, name, metaFlags, false, transfer);
        break;
    case kArrayOfFloat:
        TransferValueArray<float>(resolved, name, metaFlags, false, transfer);
        break;
    case kArrayOfByte:
        TransferValueArray<UInt8>(resolved, name, metaFlags, true, transfer);
        break;
    case kArrayOfBool:
        // The metaflags passed in are replaced by 0x900 here, whereas byte arrays keep the 0x800
        // they were given. The bytes moved are the same for both.
        TransferValueArray<UInt8>(resolved, name, kScriptByteFieldMetaFlags, true, transfer);
        break;
    case kArrayOfString:
        TransferStringArray(resolved, name, metaFlags, transfer);
        break;
    case kArrayOfVector3:
        TransferValueArray<Vector3f>(resolved, name, metaFlags, false, transfer);
        break;
    case kArrayOfVector2:
        TransferValueArray<Vector2f>(resolved, name, metaFlags, false, transfer);
        break;
    case kArrayOfVector4:
        TransferValueArray<Vector4f>(resolved, name, metaFlags, false, transfer);
        break;
    case kArrayOfQuaternion:
        TransferValueArray<Quaternionf>(resolved, name, metaFlags, false, transfer);
        break;
    case kArrayOfMatrix4x4:
        TransferValueArray<Matrix4x4f>(resolved, name, metaFlags, false, transfer);
        break;
    case kArrayOfColor:
        TransferValueArray<ColorRGBAf>(resolved, name, metaFlags, false, transfer);
        break;
    case kArrayOfColor32:
        TransferValueArray<ColorRGBA32>(resolved, name, metaFlags, false, transfer);
        break;
    case kArrayOfRect:
        TransferValueArray<Rectf>(resolved, name, metaFlags, false, transfer);
        break;
    case kArrayOfLayerMask:
        TransferValueArray<PlainBitField>(resolved, name, metaFlags, false, transfer);
        break;
    case kArrayOfReference:
        TransferReferenceArray(resolved, name, metaFlags, transfer);
        break;
    case kArrayOfNestedObject:
    {
        ScriptObjectArray objects;
        // A class that is not admitted returns before anything is transferred and before a new
        // list is stored, in every kind alike.
        if (!SetupScriptObjectArray(resolved.field, resolved.elementClass, resolved.owner, resolved.countOffset,
                                    objects, context.depth))
            return;
        TransferNestedObjectArray(resolved, objects, name, metaFlags, transfer);
        break;
    }
    // Returning here skips the store below, so a null list field with unsupported elements stays
    // null.
    default:
        return;
    }
    // A list made for the field stays in it.
    if (list != nullptr && owner != nullptr)
        mono_field_set_value(owner, field, list);
}
} // namespace

bool SetupScriptObjectArray(MonoClassField* field, MonoClass* elementClass, MonoObject* owner, int countOffset,
                            ScriptObjectArray& out, int ownerDepth)
{
    // Tested first, so a refused class leaves out unchanged.
    if (!IsAdmittedNestedScriptClass(elementClass))
        return false;
    out.array = nullptr;
    // For a list, owner and field are already the list object and its backing array, so this reads
    // the backing array.
    if (owner != nullptr)
        mono_field_get_value(owner, field, &out.array);
    out.elementClass = elementClass;
    out.commonClasses = &GetScriptingClassTable();
    out.field = field;
    out.owner = owner;
    out.countOffset = countOffset;
    // The elements count as one level below the object that holds the field; a list in between
    // adds no level.
    out.depth = ownerDepth + 1;
    return true;
}

// For a plain array, field and owner keep the values passed in. For a list both are replaced, but
// only after the last test that can fail, so a false result leaves them as they were.
bool ResolveScriptArrayField(int typeCode, MonoType* type, MonoClassField*& field, MonoObject*& owner,
                             MonoClass*& elementClass, int& elementTypeCode, int& countOffset)
{
    countOffset = -1;
    if (typeCode == MONO_TYPE_SZARRAY)
    {
        MonoClass* arrayClass = mono_class_from_mono_type(type);
        elementClass = arrayClass != nullptr ? mono_class_get_element_class(arrayClass) : nullptr;
        if (elementClass == nullptr)
            return false;
        // The code is that of the element class: int[] gives MONO_TYPE_I4, while an array of any
        // enum gives MONO_TYPE_VALUETYPE and needs the class to tell it apart.
        elementTypeCode = mono_type_get_type(mono_class_get_type(elementClass));
        return true;
    }
    // Both fields must be found, since the list is handled through its backing array and its
    // count. Other generic types end here.
    MonoClassField* items = GetListItemsField(typeCode, type);
    MonoClassField* size = GetListSizeField(typeCode, type);
    if (items == nullptr || size == nullptr)
        return false;
    // A list made here is stored into the field only once its elements were
    // transferred (skipped arrays leave the field as it was).
    MonoClass* listClass = mono_class_from_mono_type(type);
    MonoObject* list = GetOrCreateScriptFieldObject(owner, field, listClass, false);
    if (list == nullptr)
        return false;
    // The element class comes from the declared type of the backing array, so it is known even
    // when the list is new or empty: a list of int has an int[] behind it.
    MonoClass* arrayClass = mono_class_from_mono_type(mono_field_get_type(items));
    elementClass = arrayClass != nullptr ? mono_class_get_element_class(arrayClass) : nullptr;
    if (elementClass == nullptr)
        return false;
    elementTypeCode = mono_type_get_type(mono_class_get_type(elementClass));
    owner = list;
    field = items;
    // Kept as an offset because GetCount and SetCount reach the count directly in the list
    // object's memory.
    countOffset = int(mono_field_get_offset(size));
    return true;
}

// The overloads give other sources access to the template, which is local to this one. Each just
// picks the transfer kind, so a change to the format belongs in the template.
void TransferScriptArrayField(MonoObject* owner, MonoClassField* field, const char* name,
                              const ScriptTransferContext& context, BinaryWriteTransfer& transfer, MonoType* type,
                              int typeCode, int metaFlags)
{
    TransferArrayField(owner, field, name, context, transfer, type, typeCode, metaFlags);
}
void TransferScriptArrayField(MonoObject* owner, MonoClassField* field, const char* name,
                              const ScriptTransferContext& context, BinaryReadTransfer& transfer, MonoType* type,
                              int typeCode, int metaFlags)
{
    TransferArrayField(owner, field, name, context, transfer, type, typeCode, metaFlags);
}
void TransferScriptArrayField(MonoObject* owner, MonoClassField* field, const char* name,
                              const ScriptTransferContext& context, PPtrRemapTransfer& transfer, MonoType* type,
                              int typeCode, int metaFlags)
{
    TransferArrayField(owner, field, name, context, transfer, type, typeCode, metaFlags);
}
// Here owner may be null, when the tree describes the element class of an array.
void TransferScriptArrayField(MonoObject* owner, MonoClassField* field, const char* name,
                              const ScriptTransferContext& context, TypeTreeTransfer& transfer, MonoType* type,
                              int typeCode, int metaFlags)
{
    TransferArrayField(owner, field, name, context, transfer, type, typeCode, metaFlags);
}
