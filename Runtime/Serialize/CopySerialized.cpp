/*
 * Copies an object by running its transfer twice over a memory buffer, first with a writer and
 * then with a reader. The same flags must be used on both sides for the reader to expect what was
 * written; CopySerialized passes 0 to both.
 */
#include "Runtime/Serialize/CopySerialized.h"

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Utilities/LogAssert.h"

void WriteObjectToBuffer(Object& object, dynamic_array<UInt8>& buffer, int flags)
{
    buffer.clear();
    MemoryCacheWriter writer(buffer);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(writer, flags);
    object.VirtualRedirectTransfer(transfer);
    // Has to be read before CompleteWriting, which drops the block and makes the position 0.
    const std::size_t written = transfer.GetCachedWriter().GetPosition();
    if (!transfer.CompleteWriting() || written != buffer.size())
        ErrorString("Error while writing serialized data.");
}

void ReadObjectFromBuffer(Object& object, dynamic_array<UInt8>& buffer, int flags)
{
    MemoryCacheReader reader(buffer);
    BinaryReadTransfer transfer;
    transfer.SetupRead(reader, 0, buffer.size(), flags);
    object.VirtualRedirectTransfer(transfer);
    const std::size_t end = transfer.EndRead();
    // A read past the end stops at the end and sets the out-of-bounds flag.
    if (end > buffer.size() || transfer.GetCachedReader().IsOutOfBounds())
        ErrorString("Error while reading serialized data.");
}

void CopySerialized(Object& source, Object& destination)
{
    dynamic_array<UInt8> buffer(kMemSerializationTemp);
    WriteObjectToBuffer(source, buffer, 0);
    ReadObjectFromBuffer(destination, buffer, 0);
    // Runs after the read has filled the destination and before AfterLoad, so AfterLoad works on
    // the new data with the copied links already cleared.
    destination.ClearCopiedLinks();
    destination.AfterLoad(kAfterLoadInstantiateOrCode);
}
