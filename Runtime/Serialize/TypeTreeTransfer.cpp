/*
 * Describes an object by running its own transfer code against a recorder. GenerateTypeTree resets
 * the root and starts the transfer; each field then opens a node with BeginTransfer, describes its
 * children and closes it with EndTransfer. m_ActiveFather is the node currently open, so begins
 * and ends must pair up. Sizes and the 0x8000 flag pass from child to father on closing.
 */
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include "Runtime/BaseClasses/Object.h"

void GenerateTypeTree(Object& object, TypeTree& tree, int flags)
{
    tree.m_Children.clear();
    tree.m_Father = nullptr;
    tree.m_Type.clear();
    tree.m_Name.clear();
    tree.m_ByteSize = -1;
    tree.m_Index = -1;
    tree.m_IsArray = 0;
    tree.m_Version = 1;
    tree.m_MetaFlag = 0;
    tree.m_ByteOffset = -1;
    tree.m_DirectPtr = nullptr;
    // Without a class record the size is 0, so no address counts as inside the object and the
    // offsets stay -1.
    const Object::ClassRecord* record = Object::ClassIDToRecord(object.GetClassID());
    const SInt32 size = record != nullptr ? record->size : 0;
    TypeTreeTransfer transfer(tree, flags, &object, size);
    object.VirtualRedirectTransfer(transfer);
}

TypeTreeTransfer::TypeTreeTransfer(TypeTree& root, int flags, const void* objectStart, SInt32 objectSize)
    : m_TypeTree(root), m_Flags(flags), m_ObjectStart(static_cast<const char*>(objectStart)), m_ObjectSize(objectSize)
{
}

void TypeTreeTransfer::BeginTransfer(const char* name, const char* typeName, const void* data, int metaFlags)
{
    TypeTree* node;
    if (m_ActiveFather == nullptr)
    {
        node = &m_TypeTree;
        node->m_Father = nullptr;
        node->m_MetaFlag = metaFlags;
    }
    else
    {
        node = &m_ActiveFather->AddChild();
        // Metaflags pass down to children, except 0x8000: it tells what lies below the father, and
        // an aligned earlier sibling must not mark this node.
        node->m_MetaFlag = (metaFlags | m_ActiveFather->m_MetaFlag) & ~kAnyChildUsesAlignBytesFlag;
    }
    // Starts at 0 so that EndTransfer can add up the children; a leaf sets its own size before it
    // is closed.
    node->m_ByteSize = 0;
    node->m_Type = typeName;
    node->m_Name = name;
    node->m_Index = m_Index++;
    m_ActiveFather = node;

    const char* address = static_cast<const char*>(data);
    if (m_ObjectStart != nullptr && address != nullptr && address >= m_ObjectStart &&
        address < m_ObjectStart + m_ObjectSize)
        node->m_ByteOffset = static_cast<SInt32>(address - m_ObjectStart);
    node->m_DirectPtr = const_cast<void*>(data);
}

void TypeTreeTransfer::EndTransfer()
{
    TypeTree* child = m_ActiveFather;
    m_ActiveFather = child->m_Father;
    if (m_ActiveFather == nullptr)
        return;
    // Children of 4 and 4 bytes give 8, but a single variable child makes the father -1, whatever
    // its other children add.
    if (m_ActiveFather->m_ByteSize == -1 || child->m_ByteSize == -1)
        m_ActiveFather->m_ByteSize = -1;
    else
        m_ActiveFather->m_ByteSize += child->m_ByteSize;
    if (child->m_MetaFlag & kAnyChildUsesAlignBytesFlag)
        m_ActiveFather->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeTransfer::BeginArrayTransfer(const char* name, const char* typeName, int metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    m_ActiveFather->m_IsArray = 1;
    BeginTransfer("size", "SInt32", nullptr, kNoTransferFlags);
    m_ActiveFather->m_ByteSize = 4;
    EndTransfer();
}

void TypeTreeTransfer::EndArrayTransfer()
{
    // The number of elements is not part of the description, so the sum of "size" and one "data"
    // is replaced by -1 before EndTransfer passes it up.
    m_ActiveFather->m_ByteSize = -1;
    EndTransfer();
}

void TypeTreeTransfer::SetVersion(int version)
{
    if (m_ActiveFather != nullptr)
        m_ActiveFather->m_Version = version;
}

void TypeTreeTransfer::Align()
{
    if (m_ActiveFather == nullptr || m_ActiveFather->m_Children.empty())
        return;
    m_ActiveFather->m_Children.back().m_MetaFlag |= kAlignBytesFlag;
    m_ActiveFather->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeTransfer::TransferTypelessDataHeader(SInt32&, const char* name, int metaFlags)
{
    BeginArrayTransfer(name, "TypelessData", metaFlags);
    UInt8 element = 0;
    Transfer(element, "data");
    EndArrayTransfer();
    // Must follow EndArrayTransfer: the array node is then the last child of the open node and
    // takes the alignment mark.
    Align();
}
