/*
 * Gives the engine API tests a way to call managed engine methods by textual description and to
 * compare floats by their bits. InvokeEngine adds the namespace, finds the method in the image
 * that holds the engine's base object class, runs it and turns an unexpected exception into a test
 * failure; CallBool unboxes its result. The boxing helpers prepare arguments for methods that take
 * an object.
 */
#include "Tests/Mono/EngineApi/MathTestSupport.h"

#include "Runtime/Mono/RuntimeOwnedBlocks.h"
#include "Runtime/Mono/ScriptingClassTable.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>

MonoImage* EngineImage()
{
    MonoClass* object = GetScriptingClassTable().GetClass(kScriptingObject);
    return object != nullptr ? mono_class_get_image(object) : nullptr;
}

// Value-type arguments are passed as pointers to their data and reference types as the object
// itself. A caller that supplies exception takes over checking it; without it, a raised exception
// fails the test. Null comes back for a missing method, for a raised exception and for a method
// that returns nothing.
MonoObject* InvokeEngine(const std::string& description, void* self, std::initializer_list<void*> arguments,
                         MonoObject** exception)
{
    const std::string full = "OrvexEngine." + description;
    MonoMethodDesc* desc = TakeRuntimeResult(mono_method_desc_new(full.c_str(), true));
    MonoMethod* method = desc != nullptr ? mono_method_desc_search_in_image(desc, EngineImage()) : nullptr;
    // The description is needed only for the search; the method found belongs to the image and
    // stays valid after this.
    if (desc != nullptr)
        mono_method_desc_free(desc);
    if (method == nullptr)
    {
        ADD_FAILURE() << "no method " << full;
        return nullptr;
    }
    // The elements of an initializer list are const, while the runtime wants a mutable array,
    // hence the copy.
    std::vector<void*> values(arguments);
    MonoObject* raised = nullptr;
    MonoObject* result = mono_runtime_invoke(method, self, values.empty() ? nullptr : values.data(), &raised);
    if (exception != nullptr)
        *exception = raised;
    else if (raised != nullptr)
        ADD_FAILURE() << full << " raised " << ExceptionClassName(raised);
    return raised != nullptr ? nullptr : result;
}

// Conversion operators can share a name and a parameter type and differ only in what they return,
// which a textual description does not cover. The methods are therefore walked and matched by
// return class.
MonoObject* InvokeConversion(const char* className, const char* resultClassName, void* argument)
{
    MonoClass* klass = mono_class_from_name(EngineImage(), "OrvexEngine", className);
    void* iterator = nullptr;
    // The iterator has to start as null; Mono keeps its position there and returns null at the
    // end. A class that was not found ends the loop at once and reaches the failure below.
    while (MonoMethod* method = klass != nullptr ? mono_class_get_methods(klass, &iterator) : nullptr)
    {
        MonoType* result = mono_signature_get_return_type(mono_method_signature(method));
        if (std::string(mono_method_get_name(method)) != "op_Implicit" ||
            std::string(mono_class_get_name(mono_class_from_mono_type(result))) != resultClassName)
            continue;
        void* arguments[] = {argument};
        MonoObject* raised = nullptr;
        MonoObject* converted = mono_runtime_invoke(method, nullptr, arguments, &raised);
        EXPECT_EQ(raised, nullptr) << ExceptionClassName(raised);
        return converted;
    }
    ADD_FAILURE() << "no conversion from " << className << " to " << resultClassName;
    return nullptr;
}

// A managed boolean is boxed as one byte, so it is read as a byte and not as a wider type.
bool CallBool(const std::string& description, void* self, std::initializer_list<void*> arguments)
{
    return Unboxed<std::uint8_t>(InvokeEngine(description, self, arguments)) != 0;
}

MonoClass* EngineClass(const char* className)
{
    return mono_class_from_name(EngineImage(), "OrvexEngine", className);
}

// Boxing copies the value into a new managed object, so later changes to the source do not reach
// the box.
MonoObject* Boxed(const char* className, const void* value)
{
    MonoClass* klass = EngineClass(className);
    EXPECT_NE(klass, nullptr) << className;
    return klass != nullptr ? mono_value_box(mono_domain_get(), klass, const_cast<void*>(value)) : nullptr;
}

MonoObject* BoxedFloat(float value)
{
    return mono_value_box(mono_domain_get(), mono_get_single_class(), &value);
}

float FloatOfBits(std::uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

std::uint32_t BitsOf(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}

std::string HexFloats(const float* values, int count)
{
    std::string text;
    for (int index = 0; index < count; ++index)
    {
        char word[16];
        std::snprintf(word, sizeof(word), "%s%08X", index == 0 ? "" : " ", unsigned(BitsOf(values[index])));
        text += word;
    }
    return text;
}

// Gives the full name, such as "System.NullReferenceException", and empty text when nothing was
// raised.
std::string ExceptionClassName(MonoObject* exception)
{
    if (exception == nullptr)
        return "";
    MonoClass* klass = mono_object_get_class(exception);
    return std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass);
}
