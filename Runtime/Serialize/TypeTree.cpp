/*
 * Copies and searches field descriptions. Each node owns its children by value and points back at
 * its father, so both ways of copying must point the direct children at their new father, while
 * the recursive copy constructor settles the deeper levels. FindTypeTreeChild goes down one level
 * per dotted component.
 */
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>

TypeTree::TypeTree() = default;

// The father is copied as well, so whoever puts the copy into a child list must overwrite it, as
// CopySubtreeFrom does.
TypeTree::TypeTree(const TypeTree& other)
    : m_Father(other.m_Father), m_Type(other.m_Type), m_Name(other.m_Name), m_ByteSize(other.m_ByteSize),
      m_Index(other.m_Index), m_IsArray(other.m_IsArray), m_Version(other.m_Version), m_MetaFlag(other.m_MetaFlag),
      m_ByteOffset(other.m_ByteOffset), m_DirectPtr(other.m_DirectPtr)
{
    CopySubtreeFrom(other);
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this == &other)
        return *this;
    m_Type = other.m_Type;
    m_Name = other.m_Name;
    m_ByteSize = other.m_ByteSize;
    m_Index = other.m_Index;
    m_MetaFlag = other.m_MetaFlag;
    m_IsArray = other.m_IsArray;
    m_Version = other.m_Version;
    // Copy first: other may be a node of this subtree.
    TypeTreeList children(other.m_Children);
    m_Children.swap(children);
    // The copied children still name other as their father. Swapping lists moves no nodes, so the
    // father pointers further down stay right.
    for (TypeTree& child : m_Children)
        child.m_Father = this;
    return *this;
}

void TypeTree::CopySubtreeFrom(const TypeTree& other)
{
    m_Children.clear();
    for (const TypeTree& child : other.m_Children)
    {
        m_Children.push_back(child);
        m_Children.back().m_Father = this;
    }
}

TypeTree& TypeTree::AddChild()
{
    m_Children.emplace_back();
    TypeTree& child = m_Children.back();
    child.m_Father = this;
    return child;
}

TypeTree* FindTypeTreeChild(TypeTree& node, const char* dottedPath)
{
    TypeTree* current = &node;
    const char* piece = dottedPath;
    while (true)
    {
        const char* dot = std::strchr(piece, '.');
        const std::size_t length = dot != nullptr ? static_cast<std::size_t>(dot - piece) : std::strlen(piece);
        TypeTree* found = nullptr;
        for (TypeTree& child : current->m_Children)
        {
            // For "a.bc" the pieces are "a" with length 1 and "bc" with length 2; comparing
            // lengths first rejects a name that merely starts with the piece.
            if (child.m_Name.size() == length && std::memcmp(child.m_Name.data(), piece, length) == 0)
            {
                found = &child;
                break;
            }
        }
        if (found == nullptr)
            return nullptr;
        current = found;
        if (dot == nullptr)
            return current;
        piece = dot + 1;
    }
}

const TypeTree* FindTypeTreeChild(const TypeTree& node, const char* dottedPath)
{
    return FindTypeTreeChild(const_cast<TypeTree&>(node), dottedPath);
}
