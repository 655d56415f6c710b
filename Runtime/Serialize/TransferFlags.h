#pragma once

// Flags of a whole transfer (given to a transfer kind when it is made) and
// metaflags of a single field (passed with the field).

// Transfer flags: one 32-bit word per transfer. Classes and the kinds test it.
enum TransferInstructionFlags
{
    kNoTransferInstructionFlags = 0,
    // References are file-relative: a PPtr is stored as (file index, local ID)
    // and converted back to an InstanceID on reading.
    kReadWriteFromSerializedFile = 0x1,
    // Every object a serialized file reads carries it; only passed on.
    kLoadedFromSerializedFile = 0x100,
    // The object comes from a big-endian file (such objects are not read).
    kSwapEndianess = 0x200,
    // Object cloning: hierarchy links are left out of the stream and out of
    // remapping; the cloner wires them itself.
    kIsCloningObject = 0x4000,
    // The object is read on the loading thread.
    kThreadedSerialization = 0x800000,
    // Serialized-file option: skip the engine-version check and give every
    // object read all four hide-flag bits (the built-in resources file).
    kIsBuiltinResourcesFile = 0x1000000,
};

// Metaflags: one 32-bit word per field.
enum TransferMetaFlags
{
    kNoTransferFlags = 0,
    // Stored in type trees only ("m_FileID", "m_PathID", "m_Name").
    kHideInEditorMask = 0x1,
    kNotEditableMask = 0x10,
    // Hierarchy links followed when collecting a hierarchy.
    kStrongPPtrMask = 0x40,
    // The field holds a yes/no value.
    kEditorDisplaysCheckBoxMask = 0x100,
    kDebugPropertyMask = 0x800,
    // Set by type-tree alignment: this node is followed by alignment ...
    kAlignBytesFlag = 0x4000,
    // ... and this node has such a node somewhere below it.
    kAnyChildUsesAlignBytesFlag = 0x8000,
    kIgnoreWithInspectorUndoMask = 0x10000,
    // Set by the type-tree kind on vector, quaternion and float-colour nodes.
    kTransferAsVectorValueMask = 0x200000,
};
