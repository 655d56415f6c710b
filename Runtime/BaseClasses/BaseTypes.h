#pragma once

// Fixed-width integer names and the identity types of the object model, kept
// in one small header so that every area (serialization included) can name
// them without pulling in Object.

#include <cstdint>

typedef int8_t SInt8;
typedef uint8_t UInt8;
typedef int16_t SInt16;
typedef uint16_t UInt16;
typedef int32_t SInt32;
typedef uint32_t UInt32;
typedef int64_t SInt64;
typedef uint64_t UInt64;

// Identity of an engine object for the whole run. 0 names no object; objects
// read from files get positive even IDs, objects made at run time negative
// even IDs. Bit 0 is never set in an issued ID.
typedef SInt32 InstanceID;

// Number of an engine class as stored in serialized files; -1 means none.
typedef SInt32 ClassID;

// A persistent reference as stored in a file: the index of the referenced file
// among the external references of the file being read or written (0 = that
// file itself), and the object's local ID inside the referenced file.
struct LocalObjectIdentifier
{
    SInt32 localSerializedFileIndex = 0;
    SInt32 localIdentifierInFile = 0;
};
