#pragma once

// A value of one serialized field, shaped by the field's TypeTree node: a leaf
// keeps its little-endian bytes, a record its fields, a container (an "Array"
// node) its elements. Values are decoded from an object's binary data, changed
// from a JSON description and encoded back in the engine's binary layout:
// little-endian leaves without padding, containers as a SInt32 count and
// their elements, alignment to 4 bytes (from the object's start) after every
// node the type tree marks with kAlignBytesFlag.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Serialize/TypeTree.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class TypeTreeValue
{
public:
    // Turns a JSON reference into (file index, local ID) for a PPtr field:
    // null, a local ID in the same file, or {"file": name, "id": localID}.
    // Throws DataError naming where.
    typedef std::function<LocalObjectIdentifier(const nlohmann::json& reference, const std::string& where)>
        ReferenceResolver;

    explicit TypeTreeValue(const TypeTree& node) : m_Node(&node) {}

    // The field's value read from data at offset; throws DataError (naming
    // where) when the data end early or hold an impossible count.
    static TypeTreeValue Decode(const TypeTree& node, const std::vector<UInt8>& data, std::size_t& offset,
                                const std::string& where);
    // The value of a freshly made element: zero leaves, empty containers.
    static TypeTreeValue MakeDefault(const TypeTree& node);

    // Assigns the JSON value: records take objects (known field names, or
    // the names older data gave them)
    // or arrays (positionally), containers arrays, strings JSON strings,
    // references what the resolver accepts, leaves numbers or booleans that
    // fit their type. Throws DataError naming where.
    void Apply(const nlohmann::json& value, const std::string& where, const ReferenceResolver& resolver);

    void Encode(std::vector<UInt8>& out) const;

    const TypeTree& GetNode() const { return *m_Node; }

private:
    bool IsContainerField() const;
    bool IsStringField() const;
    bool IsReferenceField() const;
    void ApplyLeaf(const nlohmann::json& value, const std::string& where);
    void ApplyRecord(const nlohmann::json& value, const std::string& where, const ReferenceResolver& resolver);
    // The field that data of an older version named oldName (the engine's
    // field renames), or null.
    TypeTreeValue* FindRenamedField(const std::string& oldName);
    void ApplyElements(const nlohmann::json& value, const std::string& where, const ReferenceResolver& resolver);
    void SetReference(const LocalObjectIdentifier& identifier);

    const TypeTree* m_Node;
    // Leaves only.
    std::vector<UInt8> m_Bytes;
    // Records: one value per child node. Array nodes: one per element, each
    // shaped by the "data" child.
    std::vector<TypeTreeValue> m_Children;
};
