#pragma once

// Copies of one object's data made by serializing it: the source writes its
// fields into memory and the destination reads them back. With transfer flags
// 0 references are copied as the same InstanceIDs.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;

// Empties buffer (freeing its storage) and writes the object's data into it.
// Logs "Error while writing serialized data." when writing does not complete
// or the written size differs from the buffer's.
void WriteObjectToBuffer(Object& object, dynamic_array<UInt8>& buffer, int flags);
// Reads the object's data from buffer. Reading fewer bytes than the buffer
// holds is accepted; reading past its end logs "Error while reading
// serialized data." and leaves the object as far as it was read.
void ReadObjectFromBuffer(Object& object, dynamic_array<UInt8>& buffer, int flags);
// Makes destination (of the same class) a copy of source, then clears the
// destination's copied links and runs its AfterLoad with mode 4.
void CopySerialized(Object& source, Object& destination);
