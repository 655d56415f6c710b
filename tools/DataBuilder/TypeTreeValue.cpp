/*
 * Holds a serialized object as a tree of values shaped by its type tree, so that JSON can change
 * single fields and the rest is written back as it was. Decode builds the tree from bytes and
 * MakeDefault builds one of zeros; Apply then picks a handler by the node's shape and recurses
 * through records and arrays; Encode writes the bytes in the order Decode reads them. An array
 * value has one child per element, a record one child per field in type order, and a leaf only its
 * bytes. Decode and Encode must agree on counts and padding, or every later field shifts.
 */
#include "tools/DataBuilder/TypeTreeValue.h"

#include "Runtime/Serialize/FieldRenames.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "tools/DataBuilder/DataError.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace
{
const std::size_t kAlignment = 4;

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
std::size_t AlignUp(std::size_t value)
{
    return (value + kAlignment - 1) / kAlignment * kAlignment;
}

// Does not check the index; the caller must know that the child exists.
const TypeTree& ChildAt(const TypeTree& node, std::size_t index)
{
    TypeTree::TypeTreeList::const_iterator it = node.m_Children.begin();
    std::advance(it, index);
    return *it;
}

// The "data" child of an array node.
const TypeTree& ElementNode(const TypeTree& arrayNode)
{
    return ChildAt(arrayNode, 1);
}

// Shared by Decode and Encode, so that both pad after the same nodes. elementCount matters only
// for raw blocks; other nodes go by their flag alone.
bool HasAlignment(const TypeTree& node, std::size_t elementCount)
{
    if ((node.m_MetaFlag & kAlignBytesFlag) == 0)
        return false;
    // An empty raw block ends right after its count.
    return !(node.m_IsArray && node.m_Type == "TypelessData" && elementCount == 0);
}

// Copies the value's memory as it lies, so the result is little-endian because the host is.
template <class T> std::vector<UInt8> LittleEndianBytes(T value)
{
    std::vector<UInt8> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

std::string DescribeJSON(const nlohmann::json& value)
{
    switch (value.type())
    {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::boolean:
        return "a boolean";
    case nlohmann::json::value_t::string:
        return "a string";
    case nlohmann::json::value_t::array:
        return "an array";
    case nlohmann::json::value_t::object:
        return "an object";
    default:
        return "a number";
    }
}

// The integer of a JSON number or (for byte-sized fields) boolean, checked
// against [minimum, maximum].
template <class T> T IntegerValue(const nlohmann::json& value, const std::string& where, const std::string& type)
{
    const bool byteSized = sizeof(T) == 1;
    if (value.is_boolean() && byteSized)
        return T(value.get<bool>() ? 1 : 0);
    // Must be tested before is_number_integer, which is true for unsigned numbers as well. The
    // parser stores non-negative integers as unsigned, so this branch also lets a UInt64 take
    // values above the signed 64-bit maximum.
    if (value.is_number_unsigned())
    {
        const unsigned long long number = value.get<unsigned long long>();
        if (number > static_cast<unsigned long long>(std::numeric_limits<T>::max()))
            throw DataError(where,
                            "the value " + std::to_string(number) + " does not fit the field's type " + type + ".");
        return T(number);
    }
    if (value.is_number_integer())
    {
        const long long number = value.get<long long>();
        // The number > 0 test keeps negative values out of the unsigned comparison: -5 would turn
        // into a huge number there and be refused for an SInt8. Positive signed numbers do arrive
        // here, from KeyValue.
        if ((std::numeric_limits<T>::is_signed && number < static_cast<long long>(std::numeric_limits<T>::min())) ||
            (!std::numeric_limits<T>::is_signed && number < 0) ||
            (number > 0 &&
             static_cast<unsigned long long>(number) > static_cast<unsigned long long>(std::numeric_limits<T>::max())))
            throw DataError(where,
                            "the value " + std::to_string(number) + " does not fit the field's type " + type + ".");
        return T(number);
    }
    throw DataError(where,
                    "expected a whole number for the field of type " + type + ", found " + DescribeJSON(value) + ".");
}

// The key of a map given as a JSON object, as the JSON value its pair's first
// field takes.
nlohmann::json KeyValue(const std::string& key, const TypeTree& keyNode, const std::string& where)
{
    // Comes first because a string node has a child and would fail the leaf test below.
    if (keyNode.m_Type == "string")
        return key;
    if (keyNode.m_Children.empty())
    {
        try
        {
            std::size_t used = 0;
            const long long number = std::stoll(key, &used, 10);
            // The whole key must be used up: "12" gives 12, but "1.5" stops after one character
            // and is refused. Text that is no number, or one too large for long long, throws in
            // stoll and ends at the same error below.
            if (used == key.size())
                return number;
        }
        catch (const std::exception&)
        {
        }
    }
    throw DataError(where, "the key '" + key + "' cannot be a " + keyNode.m_Type +
                               "; give the entries as [key, value] pairs.");
}
} // namespace

// Reads one node at offset and moves offset past it and its padding. offset must not exceed
// data.size() on entry, since the remaining length is an unsigned difference that would wrap; each
// step checks the length before it advances. Bytes left over after the outermost node are not
// reported here, but offset shows the caller where reading stopped.
TypeTreeValue TypeTreeValue::Decode(const TypeTree& node, const std::vector<UInt8>& data, std::size_t& offset,
                                    const std::string& where)
{
    TypeTreeValue value(node);
    std::size_t elementCount = 0;
    if (node.m_IsArray)
    {
        if (node.m_Children.size() != 2)
            throw DataError(where, "the type description of the array '" + node.m_Name + "' is malformed.");
        if (data.size() - offset < sizeof(SInt32))
            throw DataError(where, "the object's data end inside the count of '" + node.m_Name + "'.");
        SInt32 count = 0;
        std::memcpy(&count, data.data() + offset, sizeof(count));
        offset += sizeof(count);
        // Every element is taken to need at least one byte, so a count above the remaining bytes
        // is refused before reserve can ask for a huge block. The sign is tested first, as the
        // cast would make a negative count large.
        if (count < 0 || std::size_t(count) > data.size() - offset)
            throw DataError(where, "the object's data hold an impossible element count for '" + node.m_Name + "'.");
        value.m_Children.reserve(std::size_t(count));
        for (SInt32 index = 0; index < count; ++index)
            value.m_Children.push_back(Decode(ElementNode(node), data, offset, where));
        elementCount = std::size_t(count);
    }
    else if (node.m_Children.empty())
    {
        // A record without fields (a manager with no stored data of its own)
        // has size 0 and takes no bytes.
        if (node.m_ByteSize < 0)
            throw DataError(where, "the field '" + node.m_Name + "' has no size in its type description.");
        const std::size_t size = std::size_t(node.m_ByteSize);
        if (data.size() - offset < size)
            throw DataError(where, "the object's data end inside the field '" + node.m_Name + "'.");
        value.m_Bytes.assign(data.begin() + std::ptrdiff_t(offset), data.begin() + std::ptrdiff_t(offset + size));
        offset += size;
    }
    else
    {
        for (const TypeTree& child : node.m_Children)
            value.m_Children.push_back(Decode(child, data, offset, where));
    }

    if (HasAlignment(node, elementCount))
    {
        // Alignment counts from the start of data, not from the start of the field. The padding's
        // content is skipped and not kept; Encode writes zeros in its place.
        const std::size_t aligned = AlignUp(offset);
        if (aligned > data.size())
            throw DataError(where, "the object's data end inside the padding after '" + node.m_Name + "'.");
        offset = aligned;
    }
    return value;
}

// Arrays start empty and leaves zeroed, while a record gets all its children. A container field
// therefore already has its empty array as m_Children[0], which Apply relies on.
TypeTreeValue TypeTreeValue::MakeDefault(const TypeTree& node)
{
    TypeTreeValue value(node);
    if (node.m_IsArray)
        return value;
    if (node.m_Children.empty())
    {
        value.m_Bytes.assign(std::size_t(node.m_ByteSize > 0 ? node.m_ByteSize : 0), 0);
        return value;
    }
    for (const TypeTree& child : node.m_Children)
        value.m_Children.push_back(MakeDefault(child));
    return value;
}

// Matches a field that merely wraps one array, the shape of strings, vectors and maps; the array
// node itself does not match.
bool TypeTreeValue::IsContainerField() const
{
    return !m_Node->m_IsArray && m_Node->m_Children.size() == 1 && m_Node->m_Children.front().m_IsArray;
}

bool TypeTreeValue::IsStringField() const
{
    return m_Node->m_Type == "string" && IsContainerField();
}

// rfind with position 0 is a prefix test. Checking both children by name is what lets SetReference
// write them by index.
bool TypeTreeValue::IsReferenceField() const
{
    return m_Node->m_Type.rfind("PPtr<", 0) == 0 && m_Node->m_Children.size() == 2 &&
           m_Node->m_Children.front().m_Name == "m_FileID" && m_Node->m_Children.back().m_Name == "m_PathID";
}

// Call only when IsReferenceField() holds; both parts are written as four bytes.
void TypeTreeValue::SetReference(const LocalObjectIdentifier& identifier)
{
    m_Children[0].m_Bytes = LittleEndianBytes<SInt32>(identifier.localSerializedFileIndex);
    m_Children[1].m_Bytes = LittleEndianBytes<SInt32>(identifier.localIdentifierInFile);
}

// The order of the tests matters: a reference would also pass as a record, and a string as a
// container. Changes are made in place, so a DataError thrown partway leaves the fields handled
// before it already changed.
void TypeTreeValue::Apply(const nlohmann::json& value, const std::string& where, const ReferenceResolver& resolver)
{
    if (IsReferenceField())
    {
        SetReference(resolver(value, where));
    }
    else if (IsStringField())
    {
        if (!value.is_string())
            throw DataError(where, "expected a string, found " + DescribeJSON(value) + ".");
        TypeTreeValue& characters = m_Children[0];
        const std::string text = value.get<std::string>();
        characters.m_Children.clear();
        // One element per byte, not per character: "é" in UTF-8 becomes two elements, and the
        // encoded count is 2.
        for (char character : text)
        {
            TypeTreeValue element = MakeDefault(ElementNode(*characters.m_Node));
            element.m_Bytes.assign(1, UInt8(character));
            characters.m_Children.push_back(std::move(element));
        }
    }
    else if (m_Node->m_IsArray)
    {
        ApplyElements(value, where, resolver);
    }
    else if (IsContainerField())
    {
        m_Children[0].ApplyElements(value, where, resolver);
    }
    else if (m_Node->m_Children.empty() && !(m_Node->m_ByteSize == 0 && value.is_object()))
    {
        // (A record without fields has size 0 and is given as an object.)
        ApplyLeaf(value, where);
    }
    else
    {
        ApplyRecord(value, where, resolver);
    }
}

void TypeTreeValue::ApplyLeaf(const nlohmann::json& value, const std::string& where)
{
    const std::string& type = m_Node->m_Type;
    if (type == "bool")
    {
        if (value.is_boolean())
            m_Bytes.assign(1, value.get<bool>() ? 1 : 0);
        else if (value.is_number_integer() && (value.get<long long>() == 0 || value.get<long long>() == 1))
            m_Bytes.assign(1, UInt8(value.get<long long>()));
        else
            throw DataError(where, "expected true or false, found " + DescribeJSON(value) + ".");
    }
    else if (type == "float" || type == "double")
    {
        if (!value.is_number())
            throw DataError(where, "expected a number, found " + DescribeJSON(value) + ".");
        const double number = value.get<double>();
        if (type == "float")
        {
            // Converting a double beyond the float range is undefined, so 1e39 is refused first.
            // Infinities and NaN skip the test, as a float can hold them.
            if (std::isfinite(number) && std::fabs(number) > double(std::numeric_limits<float>::max()))
                throw DataError(where, "the value does not fit a float.");
            m_Bytes = LittleEndianBytes<float>(float(number));
        }
        else
        {
            m_Bytes = LittleEndianBytes<double>(number);
        }
    }
    else if (type == "char")
    {
        // A one-byte string gives its character code and a number gives itself: "5" stores 53,
        // while 5 stores 5.
        if (value.is_string() && value.get<std::string>().size() == 1)
            m_Bytes.assign(1, UInt8(value.get<std::string>()[0]));
        else
            m_Bytes = LittleEndianBytes<SInt8>(IntegerValue<SInt8>(value, where, type));
    }
    else if (type == "SInt8")
        m_Bytes = LittleEndianBytes(IntegerValue<SInt8>(value, where, type));
    else if (type == "UInt8")
        m_Bytes = LittleEndianBytes(IntegerValue<UInt8>(value, where, type));
    else if (type == "SInt16")
        m_Bytes = LittleEndianBytes(IntegerValue<SInt16>(value, where, type));
    else if (type == "UInt16")
        m_Bytes = LittleEndianBytes(IntegerValue<UInt16>(value, where, type));
    else if (type == "SInt32" || type == "int")
        m_Bytes = LittleEndianBytes(IntegerValue<SInt32>(value, where, type));
    else if (type == "UInt32")
        m_Bytes = LittleEndianBytes(IntegerValue<UInt32>(value, where, type));
    else if (type == "SInt64")
        m_Bytes = LittleEndianBytes(IntegerValue<SInt64>(value, where, type));
    else if (type == "UInt64")
        m_Bytes = LittleEndianBytes(IntegerValue<UInt64>(value, where, type));
    else
        throw DataError(where, "the field's type " + type + " cannot be given in a description.");
}

// Asks the registry, for each present field of this record type, whether oldName is among its
// former names. Returns null if none matches.
TypeTreeValue* TypeTreeValue::FindRenamedField(const std::string& oldName)
{
    const FieldRenameRegistry& renames = GetFieldRenameRegistry();
    for (TypeTreeValue& child : m_Children)
    {
        const FieldRenameRegistry::const_iterator found =
            renames.find({m_Node->m_Type.c_str(), child.m_Node->m_Name.c_str()});
        if (found != renames.end() && found->second.count(oldName.c_str()) != 0)
            return &child;
    }
    return nullptr;
}

// An array gives the fields by position and must cover them all; an object may name only some, and
// the others keep their values.
void TypeTreeValue::ApplyRecord(const nlohmann::json& value, const std::string& where,
                                const ReferenceResolver& resolver)
{
    if (value.is_array())
    {
        if (value.size() != m_Children.size())
            throw DataError(where, "expected " + std::to_string(m_Children.size()) + " values for the " +
                                       m_Node->m_Type + ", found " + std::to_string(value.size()) + ".");
        for (std::size_t index = 0; index < m_Children.size(); ++index)
            m_Children[index].Apply(value[index], where + "[" + std::to_string(index) + "]", resolver);
        return;
    }
    if (!value.is_object())
        throw DataError(where, "expected an object with the fields of " + m_Node->m_Type + ", found " +
                                   DescribeJSON(value) + ".");
    // Keys come in the JSON object's sorted order. If a field is given under both its old and its
    // present name, the later key wins.
    for (nlohmann::json::const_iterator it = value.begin(); it != value.end(); ++it)
    {
        TypeTreeValue* field = nullptr;
        for (TypeTreeValue& child : m_Children)
        {
            if (child.m_Node->m_Name == it.key())
            {
                field = &child;
                break;
            }
        }
        // Former names are tried only when no present name matches, so a name that is now in use
        // always means its present field.
        if (field == nullptr)
            field = FindRenamedField(it.key());
        if (field == nullptr)
        {
            std::string known;
            for (const TypeTreeValue& child : m_Children)
                known += (known.empty() ? "" : ", ") + child.m_Node->m_Name;
            throw DataError(where,
                            "the " + m_Node->m_Type + " has no field '" + it.key() + "' (its fields: " + known + ").");
        }
        field->Apply(it.value(), where + "." + it.key(), resolver);
    }
}

// Replaces the whole content instead of merging: the old elements are dropped even if the new
// value is then refused.
void TypeTreeValue::ApplyElements(const nlohmann::json& value, const std::string& where,
                                  const ReferenceResolver& resolver)
{
    const TypeTree& elementNode = ElementNode(*m_Node);
    m_Children.clear();
    // A map may be given as an object: each key and its value make a pair.
    if (value.is_object() && elementNode.m_Children.size() == 2 && elementNode.m_Children.front().m_Name == "first")
    {
        // The pairs follow the order of the keys as text, so "10" comes before "2"; nothing sorts
        // them by number.
        for (nlohmann::json::const_iterator it = value.begin(); it != value.end(); ++it)
        {
            const std::string elementWhere = where + "." + it.key();
            TypeTreeValue element = MakeDefault(elementNode);
            // KeyValue turns the key's text into JSON, so that the key passes the same type and
            // range checks as any other field.
            element.m_Children[0].Apply(KeyValue(it.key(), elementNode.m_Children.front(), elementWhere), elementWhere,
                                        resolver);
            element.m_Children[1].Apply(it.value(), elementWhere, resolver);
            m_Children.push_back(std::move(element));
        }
        return;
    }
    if (!value.is_array())
        throw DataError(where, "expected an array, found " + DescribeJSON(value) + ".");
    for (std::size_t index = 0; index < value.size(); ++index)
    {
        // Starting from zeros means that fields an element leaves out are 0 or empty, not taken
        // from the element that stood there before.
        TypeTreeValue element = MakeDefault(elementNode);
        element.Apply(value[index], where + "[" + std::to_string(index) + "]", resolver);
        m_Children.push_back(std::move(element));
    }
}

// Appends to out, and the padding is measured from the start of out. The object must therefore
// begin at a multiple of 4 in it, best at 0, to match what Decode expects.
void TypeTreeValue::Encode(std::vector<UInt8>& out) const
{
    if (m_Node->m_IsArray)
    {
        const std::vector<UInt8> count = LittleEndianBytes<SInt32>(SInt32(m_Children.size()));
        out.insert(out.end(), count.begin(), count.end());
        for (const TypeTreeValue& element : m_Children)
            element.Encode(out);
    }
    else if (m_Node->m_Children.empty())
    {
        out.insert(out.end(), m_Bytes.begin(), m_Bytes.end());
    }
    else
    {
        for (const TypeTreeValue& child : m_Children)
            child.Encode(out);
    }
    // For an aligned array of three one-byte elements at the start of out, the count and data take
    // 4 + 3 = 7 bytes, and one zero byte brings the size to 8.
    if (HasAlignment(*m_Node, m_Children.size()))
        out.resize(AlignUp(out.size()), 0);
}
