#pragma once

// Calls into the engine assembly's maths value types by method description,
// and bit-exact comparisons of their float results.

#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>

#include <mono/metadata/object.h>

// "Vector3:NormalizedOf(OrvexEngine.Vector3)" with the class in the
// OrvexEngine namespace (the runtime's method description syntax). self is
// the unboxed value for an instance method of a value type, else null.
// Arguments are pointers to the values (value types in the engine's native
// layout). Records a failure and returns null when the method is missing or
// raises; with exception given, a raised exception is stored there instead.
MonoObject* InvokeEngine(const std::string& description, void* self, std::initializer_list<void*> arguments,
                         MonoObject** exception = nullptr);

template <class T> T Unboxed(MonoObject* result)
{
    T value{};
    if (result != nullptr)
        std::memcpy(&value, mono_object_unbox(result), sizeof(T));
    return value;
}

template <class T> T CallEngine(const std::string& description, void* self, std::initializer_list<void*> arguments)
{
    return Unboxed<T>(InvokeEngine(description, self, arguments));
}

// A conversion operator of the class, picked by the name of the type it
// returns ("Color32"); argument as for InvokeEngine.
MonoObject* InvokeConversion(const char* className, const char* resultClassName, void* argument);
bool CallBool(const std::string& description, void* self, std::initializer_list<void*> arguments);
// The engine assembly's image, and a class of its OrvexEngine namespace.
MonoImage* EngineImage();
MonoClass* EngineClass(const char* className);
// A value of the engine assembly's value type (native layout), boxed.
MonoObject* Boxed(const char* className, const void* value);
MonoObject* BoxedFloat(float value);

// The float with the bit pattern, and the bit pattern of a float.
float FloatOfBits(std::uint32_t bits);
std::uint32_t BitsOf(float value);
inline Vector3f Bits3(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    return Vector3f(FloatOfBits(x), FloatOfBits(y), FloatOfBits(z));
}
inline const float kNaN = std::numeric_limits<float>::quiet_NaN();
// The bit patterns of count floats, "3F800000 00000000 ...", for messages.
std::string HexFloats(const float* values, int count);
template <class T> std::string HexOf(const T& value)
{
    static_assert(sizeof(T) % sizeof(float) == 0);
    return HexFloats(reinterpret_cast<const float*>(&value), int(sizeof(T) / sizeof(float)));
}
// The exception's class name, "" for none.
std::string ExceptionClassName(MonoObject* exception);
