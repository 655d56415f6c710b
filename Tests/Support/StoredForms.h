#pragma once

// Objects' stored forms as byte vectors, and fuzz inputs turned into stored
// forms, for tests and fuzz targets.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/CopySerialized.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The object's fields as its transfer writes them (flags: TransferFlags).
inline std::vector<UInt8> WriteStoredForm(Object& object, int flags = 0)
{
    dynamic_array<UInt8> bytes(kMemSerializationTemp);
    WriteObjectToBuffer(object, bytes, flags);
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

// Reads form into the object through its transfer.
inline void ReadStoredForm(Object& object, const std::vector<UInt8>& form, int flags = 0)
{
    dynamic_array<UInt8> bytes(kMemSerializationTemp);
    bytes.assign(form.data(), form.data() + form.size());
    ReadObjectFromBuffer(object, bytes, flags);
}

// The record a fuzz input feeds, whose first byte belongs to the fuzz target
// (it chooses what is fed and how). Without overlay: the bytes after the
// first. With overlay: the bytes after the first three laid over sample from
// the position the second and third give (little-endian, modulo the sample's
// size), the record growing where they run past its end, so that the damage
// lands inside a well-formed record. False when the input is too short for
// that, or the sample is empty.
inline bool RecordFromFuzzInput(const std::uint8_t* data, std::size_t size, bool overlay,
                                const std::vector<UInt8>& sample, std::vector<UInt8>& record)
{
    if (size < 1)
        return false;
    if (!overlay)
    {
        record.assign(data + 1, data + size);
        return true;
    }
    if (size < 3 || sample.empty())
        return false;
    record = sample;
    const std::size_t at = (std::size_t(data[1]) | std::size_t(data[2]) << 8) % record.size();
    const std::size_t length = size - 3;
    if (at + length > record.size())
        record.resize(at + length);
    if (length > 0)
        std::memcpy(record.data() + at, data + 3, length);
    return true;
}
