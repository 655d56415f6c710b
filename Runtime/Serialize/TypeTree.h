#pragma once

// One node of a field description: the root stands for the object ("Base",
// typed with the class name), its children are the fields in transfer order,
// and containers expand into an "Array" node with a "size" and one "data".

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/BaseTypes.h"

#include <list>
#include <string>

class TypeTree
{
public:
    typedef std::list<TypeTree, STLAllocator<TypeTree, kMemTypeTree>> TypeTreeList;

    TypeTree();
    // Copies every field and the whole subtree.
    TypeTree(const TypeTree& other);
    // Copies the subtree, type, name, byte size, index, metaflags, isArray and
    // version; keeps this node's father, byte offset and direct pointer.
    TypeTree& operator=(const TypeTree& other);
    ~TypeTree() = default;

    // Appends a new child whose father is this node and returns it.
    TypeTree& AddChild();

    // Owned children, in transfer order.
    TypeTreeList m_Children;
    // Not owned; null at the root.
    TypeTree* m_Father = nullptr;
    std::string m_Type;
    std::string m_Name;
    // Bytes of the field in the binary layout; -1 when variable.
    SInt32 m_ByteSize = -1;
    // Position in the order in which nodes were begun (root 0); -1 = none.
    SInt32 m_Index = -1;
    // 1 on an array node.
    SInt32 m_IsArray = 0;
    SInt32 m_Version = 1;
    SInt32 m_MetaFlag = 0;
    // Offset of the field's storage from the object's start; -1 when the
    // storage is not inside the object.
    SInt32 m_ByteOffset = -1;
    // The storage address passed for the field (null for array nodes).
    void* m_DirectPtr = nullptr;

private:
    void CopySubtreeFrom(const TypeTree& other);
};

// The descendant reached by following dotted path's components ("a.b.c"),
// each matched against a child's whole field name; null when any is missing.
const TypeTree* FindTypeTreeChild(const TypeTree& node, const char* dottedPath);
TypeTree* FindTypeTreeChild(TypeTree& node, const char* dottedPath);
