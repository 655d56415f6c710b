#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

#include <cstdint>
#include <cstring>

class Object;

// A message payload: its MessageParameterType (0 for none) and one value, wide
// enough for an object pointer.
struct MessageData
{
    MessageData() = default;
    MessageData(int parameterType, uintptr_t value) : type(parameterType), data(value) {}

    static MessageData FromInt(int value) { return MessageData(kIntType, uintptr_t(intptr_t(value))); }
    static MessageData FromBool(bool value) { return MessageData(kBoolType, value ? 1u : 0u); }
    static MessageData FromFloat(float value)
    {
        UInt32 bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return MessageData(kFloatType, bits);
    }
    // parameterType: the object's parameter type (a class ID, or the record
    // types of collisions and controller hits).
    static MessageData FromPointer(int parameterType, const void* pointer)
    {
        return MessageData(parameterType, reinterpret_cast<uintptr_t>(pointer));
    }

    int GetInt() const { return int(intptr_t(data)); }
    bool GetBool() const { return data != 0; }
    float GetFloat() const
    {
        const UInt32 bits = UInt32(data);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    template <class T> T* GetPointer() const { return reinterpret_cast<T*>(data); }

    int type = 0;
    uintptr_t data = 0;

private:
    // The same numbers as MessageParameterType.
    static constexpr int kIntType = 100000;
    static constexpr int kBoolType = 100001;
    static constexpr int kFloatType = 100002;
};
