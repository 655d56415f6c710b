/*
 * Finds, calls and inspects managed methods and objects for native engine code. An instance call
 * by name walks the class and its bases for the method, then passes through
 * CallMethodWithArgument, which invokes it directly when the argument fits and otherwise hands it
 * to a managed dispatch method. The list of script images and the per-thread entry callee are read
 * by the inlining filter while the runtime compiles, so both the filter and the list have to be in
 * place before script methods are compiled. The helpers for strings, classes, attributes and
 * fields answer a null object or class with an empty value, null, false, 0 or -1.
 */
#include "Runtime/Mono/ScriptingUtility.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Mono/MethodThrowCheck.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/RuntimeOwnedBlocks.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>
#include <mono/metadata/profiler.h>
#include <mono/metadata/reflection.h>
#include <mono/utils/mono-error.h>

namespace
{
// Strings of at most this many UTF-16 units, all ASCII, are narrowed on the
// stack instead of through the runtime's conversion.
constexpr int kShortStringLength = 256;

bool IsStaticMethod(MonoMethod* method)
{
    // The runtime hands back the implementation flags through this argument; the static bit is in
    // the returned flags, so they go unused.
    uint32_t implementationFlags = 0;
    return (mono_method_get_flags(method, &implementationFlags) & kMethodAttributeStatic) != 0;
}

// The context of a logged exception: the engine object given, else the
// engine object behind a wrapper instance.
int ContextInstanceID(Object* context, MonoObject* instance)
{
    if (context != nullptr)
        return context->GetInstanceID();
    return instance != nullptr ? ScriptingObjectGetInstanceID(instance) : 0;
}

// The method of the class and its bases that matches; null when none.
template <class Matches> MonoMethod* FindMethodInHierarchy(MonoClass* klass, Matches matches)
{
    // The most derived class is searched first, so an override or a hiding method is found before
    // the base method of the same name.
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        // The iterator is the runtime's position within one class. It has to start at null for
        // each class of the walk.
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(current, &iterator))
        {
            if (matches(method))
                return method;
        }
    }
    return nullptr;
}

// Passing an exception slot makes the runtime return a thrown exception here instead of letting it
// unwind through native frames. It is logged and the result becomes null, so a caller cannot tell
// a throw from a void method or a null return.
MonoObject* Invoke(MonoMethod* method, void* instance, void** arguments, int contextInstanceID)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, instance, arguments, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, contextInstanceID, nullptr);
        return nullptr;
    }
    return result;
}

} // namespace

// Counts the declared parameters; the instance of an instance method is not among them.
int ParameterCount(MonoMethod* method)
{
    return int(mono_signature_get_param_count(mono_method_signature(method)));
}

// Truncates toward zero and clamps to the int range: 3.9 gives 3, -3.9 gives -3 and 1e10 gives
// 2147483647.
int ScriptingDoubleToInt32(double value)
{
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    // Both int limits are exact as doubles, so these comparisons leave the cast nothing outside
    // its range.
    if (value >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return int(value);
}

// On success the value is in the form mono_runtime_invoke expects: the address of the raw data for
// a value type, the object itself for a reference type. On false it is left untouched. The
// argument must not be null, since its class is read at once.
bool MatchScriptingArgument(MonoType* parameterType, MonoObject* argument, void** value, bool convertNumbers)
{
    const int typeCode = mono_type_get_type(parameterType);
    MonoClass* argumentClass = mono_object_get_class(argument);
    // The type codes from BOOLEAN to R8 are contiguous: bool, char, the 8 to 64 bit integers,
    // float and double. An enum parameter has the code VALUETYPE and is handled further down.
    if (typeCode >= MONO_TYPE_BOOLEAN && typeCode <= MONO_TYPE_R8)
    {
        const int argumentCode = mono_type_get_type(mono_class_get_type(argumentClass));
        if (argumentCode == typeCode)
        {
            *value = mono_object_unbox(argument);
            return true;
        }
        // Conversion starts from int, float or double only. A boxed byte for an int parameter is
        // refused even with convertNumbers set.
        const bool convertible =
            argumentCode == MONO_TYPE_I4 || argumentCode == MONO_TYPE_R4 || argumentCode == MONO_TYPE_R8;
        if (!convertNumbers || !convertible)
            return false;
        const void* source = mono_object_unbox(argument);
        // A double holds each 32-bit integer and each float exactly, so nothing is lost until the
        // final step to the parameter's type.
        double number = 0.0;
        if (argumentCode == MONO_TYPE_I4)
            number = double(*static_cast<const SInt32*>(source));
        else if (argumentCode == MONO_TYPE_R4)
            number = double(*static_cast<const float*>(source));
        else
            number = *static_cast<const double*>(source);
        MonoDomain* domain = mono_domain_get();
        // The converted number goes into a new managed box because the caller uses its address
        // after this function returns, when a local would be gone.
        MonoObject* boxed = nullptr;
        if (typeCode == MONO_TYPE_I4 && argumentCode != MONO_TYPE_I4)
        {
            SInt32 converted = ScriptingDoubleToInt32(number);
            boxed = mono_value_box(domain, mono_get_int32_class(), &converted);
        }
        else if (typeCode == MONO_TYPE_R4)
        {
            // Rounding can happen here: the int 16777217 arrives at a float parameter as 16777216.
            float converted = float(number);
            boxed = mono_value_box(domain, mono_get_single_class(), &converted);
        }
        else if (typeCode == MONO_TYPE_R8)
        {
            double converted = number;
            boxed = mono_value_box(domain, mono_get_double_class(), &converted);
        }
        // No box was made when the parameter is a number type other than int, float or double,
        // such as an int given for a bool or a long.
        if (boxed == nullptr)
            return false;
        *value = mono_object_unbox(boxed);
        return true;
    }
    switch (typeCode)
    {
    case MONO_TYPE_VALUETYPE:
        // A struct or enum has to be of exactly the parameter's class, as the callee reads the raw
        // bytes with that class's layout.
        if (argumentClass != mono_class_from_mono_type(parameterType))
            return false;
        *value = mono_object_unbox(argument);
        return true;
    case MONO_TYPE_CLASS:
    {
        MonoClass* parameterClass = mono_class_from_mono_type(parameterType);
        // The last argument, 0, leaves interfaces out of the test: an object that merely
        // implements the parameter's interface type does not match.
        if (argumentClass != parameterClass && !mono_class_is_subclass_of(argumentClass, parameterClass, 0))
            return false;
        *value = argument;
        return true;
    }
    case MONO_TYPE_STRING:
        if (argumentClass != mono_get_string_class())
            return false;
        *value = argument;
        return true;
    // A System.Object parameter takes whatever is given; a boxed value stays boxed.
    case MONO_TYPE_OBJECT:
        *value = argument;
        return true;
    // Arrays and generic instances, among others, end up here. CallMethodWithArgument then leaves
    // the call to the managed dispatch.
    default:
        return false;
    }
}

// The message has two lines. For a method Hit of class Enemy that takes two parameters, called
// with an argument, the second reads "Calling function Hit with 1 parameter but the function
// requires 2."
void LogParameterCountMismatch(const char* methodName, const std::string& className, bool argumentGiven,
                               int parameterCount, int instanceID)
{
    std::string message = Format("Failed to call function %s of class %s\n", methodName, className.c_str());
    if (argumentGiven)
        message +=
            Format("Calling function %s with 1 parameter but the function requires %d.", methodName, parameterCount);
    else
        message +=
            Format("Calling function %s with no parameters but the function requires %d.", methodName, parameterCount);
    ErrorStringObject(message, instanceID);
}

// The nearest engine class at or above the given one decides. For a script class Enemy outside the
// engine namespace that derives from MonoBehaviour, Enemy is skipped by its namespace and
// MonoBehaviour supplies the ID.
ClassID ClassIDOfScriptClass(MonoClass* klass)
{
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        if (std::strcmp(mono_class_get_namespace(current), "OrvexEngine") != 0)
            continue;
        const char* name = mono_class_get_name(current);
        // ScriptableObject is looked up under the name MonoBehaviour, so both kinds of script get
        // the same class ID.
        const ClassID classID =
            Object::StringToClassID(std::strcmp(name, "ScriptableObject") == 0 ? "MonoBehaviour" : name);
        // A class in the engine namespace without an ID of its own does not end the search; its
        // base is tried next.
        if (classID != kClassIDNone)
            return classID;
    }
    return kClassIDNone;
}

// Takes at most one argument, where null means that none was given. Each refusal is logged and
// gives null, the same result as a call that threw or returned nothing.
MonoObject* CallMethodWithArgument(MonoClass* klass, MonoObject* instance, MonoMethod* method, MonoObject* argument,
                                   Object* context)
{
    if (method == nullptr)
    {
        ErrorStringObject("Failed to call function because it was null",
                          context != nullptr ? context->GetInstanceID() : 0);
        return nullptr;
    }
    const char* name = mono_method_get_name(method);
    const bool isStatic = IsStaticMethod(method);
    if (!isStatic)
    {
        if (instance == nullptr)
        {
            ErrorStringObject(Format("Failed to call function %s because the instance was null", name),
                              context != nullptr ? context->GetInstanceID() : 0);
            return nullptr;
        }
        // For an instance method the class passed in is replaced by the instance's own, so it
        // matters only for static methods.
        klass = mono_object_get_class(instance);
    }
    else if (klass == nullptr)
    {
        ErrorStringObject(Format("Failed to call function %s because the class was null", name),
                          context != nullptr ? context->GetInstanceID() : 0);
        return nullptr;
    }

    // A static call ignores the instance here, even when one was passed, so its log entries carry
    // the context object's ID or 0.
    const int contextInstanceID = ContextInstanceID(context, isStatic ? nullptr : instance);
    void* target = isStatic ? nullptr : instance;
    const int parameterCount = ParameterCount(method);
    // A method without parameters is called even when an argument was given; the argument is
    // dropped without a message.
    if (parameterCount == 0)
        return Invoke(method, target, nullptr, contextInstanceID);

    if (parameterCount == 1 && argument != nullptr)
    {
        void* iterator = nullptr;
        MonoType* parameterType = mono_signature_get_params(mono_method_signature(method), &iterator);
        void* value = nullptr;
        // An int given to a float parameter fails to match here, because conversion is switched
        // off, and goes on to the dispatch below.
        if (MatchScriptingArgument(parameterType, argument, &value, false))
        {
            void* arguments[] = {value};
            return Invoke(method, target, arguments, contextInstanceID);
        }
        // No conversion here: the engine assembly's own dispatch decides.
        const ScriptingClassTable& table = GetScriptingClassTable();
        MonoMethod* dispatch = table.GetMethod(isStatic ? kScriptingInvokeStatic : kScriptingInvokeMember);
        if (dispatch == nullptr)
        {
            ErrorStringObject("Failed to call function because it was null", contextInstanceID);
            return nullptr;
        }
        // The dispatch methods are invoked without an instance, so the receiver travels as the
        // first argument: the object for a member call, the System.Type of the class for a static
        // one.
        MonoObject* receiver =
            isStatic
                ? reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)))
                : instance;
        void* arguments[] = {receiver, CreateScriptingString(name), argument};
        return Invoke(dispatch, nullptr, arguments, contextInstanceID);
    }

    // Reached with two or more parameters, or with one parameter and no argument. A null argument
    // for a one-parameter method is therefore reported as a call with no parameters.
    LogParameterCountMismatch(name, GetClassName(klass), argument != nullptr, parameterCount,
                              context != nullptr ? context->GetInstanceID() : 0);
    return nullptr;
}

MonoObject* CallMethodByName(MonoObject* instance, const char* methodName, MonoObject* argument, Object* context)
{
    if (instance == nullptr)
    {
        ErrorStringObject(Format("Failed to call function %s because the instance was null", methodName),
                          context != nullptr ? context->GetInstanceID() : 0);
        return nullptr;
    }
    MonoClass* klass = mono_object_get_class(instance);
    // A name that is not found gives a null method, which CallMethodWithArgument reports.
    // Parameters play no part in the lookup, so with overloads the first one listed is used.
    return CallMethodWithArgument(klass, instance, FindMethodByName(klass, methodName, false), argument, context);
}

// The logging form of CallStaticMethodWithArgs. The exception is logged with context 0, as a
// static call has no engine object behind it.
MonoObject* CallStaticMethod(MonoMethod* method, void** arguments)
{
    MonoObject* exception = nullptr;
    MonoObject* result = CallStaticMethodWithArgs(method, arguments, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, nullptr);
    return result;
}

// The exception slot is written unconditionally and must not be null. A thrown exception is handed
// to the caller unlogged, while a null method is logged here and leaves the slot null.
MonoObject* CallStaticMethodWithArgs(MonoMethod* method, void** arguments, MonoObject** exception)
{
    *exception = nullptr;
    if (method == nullptr)
    {
        ErrorString("Failed to call function because it was null");
        return nullptr;
    }
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, exception);
    return *exception != nullptr ? nullptr : result;
}

MonoObject* CallStaticMethodByName(MonoClass* klass, const char* methodName, void** arguments)
{
    // The -1 accepts any number of parameters, and nothing compares the arguments with the
    // signature: the caller has to pass an array that fits the method.
    MonoMethod* method = klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    if (method == nullptr)
    {
        ErrorString(Format("Couldn't call method %s in class %s because it wasn't found.", methodName,
                           GetClassName(klass).c_str()));
        return nullptr;
    }
    return CallStaticMethod(method, arguments);
}

MonoObject* CallStaticMethodByClassName(const char* className, const char* methodName, void** arguments)
{
    MonoMethod* method = FindMethodInEngineNamespaces(className, methodName);
    if (method == nullptr)
    {
        ErrorString(Format("Couldn't call method %s because the method %s couldn't be found.", methodName, methodName));
        return nullptr;
    }
    return CallStaticMethod(method, arguments);
}

// The static flag must match as well as the name, so a static method never hides an instance
// method that is being looked for.
MonoMethod* FindMethodByName(MonoClass* klass, const char* name, bool isStatic)
{
    return FindMethodInHierarchy(
        klass, [&](MonoMethod* method)
        { return IsStaticMethod(method) == isStatic && std::strcmp(mono_method_get_name(method), name) == 0; });
}

// Explicit interface implementations carry the interface in their name: the suffix "MoveNext"
// finds both "MoveNext" and "System.Collections.IEnumerator.MoveNext". It equally accepts any
// other instance method whose name ends that way.
MonoMethod* FindMethodBySuffix(MonoClass* klass, const char* suffix)
{
    const size_t suffixLength = std::strlen(suffix);
    return FindMethodInHierarchy(klass,
                                 [&](MonoMethod* method)
                                 {
                                     if (IsStaticMethod(method))
                                         return false;
                                     const char* name = mono_method_get_name(method);
                                     const size_t length = std::strlen(name);
                                     // The length test comes first because a suffix longer than
                                     // the name would put the compared address before the name's
                                     // start.
                                     return length >= suffixLength &&
                                            std::strcmp(name + length - suffixLength, suffix) == 0;
                                 });
}

// Overloads with parameters are passed over, so a class with both Start(int) and Start() yields
// the second, whatever their order.
MonoMethod* FindParameterlessInstanceMethod(MonoClass* klass, const char* name)
{
    return FindMethodInHierarchy(klass,
                                 [&](MonoMethod* method)
                                 {
                                     return !IsStaticMethod(method) && ParameterCount(method) == 0 &&
                                            std::strcmp(mono_method_get_name(method), name) == 0;
                                 });
}

// Null is a normal answer while direct calls are switched off, and callers need another way to
// invoke the method then. The domain plays no part.
void* GetMethodCompiledEntry(MonoDomain* /*domain*/, MonoMethod* method)
{
    return GetScriptingDirectCallsEnabled() ? MakeMethodCompiledEntry(method) : nullptr;
}

namespace
{
// The method whose direct-call entry this thread is making, while the runtime
// compiles the entry.
thread_local MonoMethod* tEntryCallee = nullptr;

// The images whose methods are scripts'. The runtime asks on whichever thread
// compiles (the main, loading, mixer or finalizer thread) while the main
// thread may be loading assemblies, hence the lock; only the compiler asks,
// never a call. Never destroyed: a runtime thread may still compile while
// the process exits.
struct ScriptImages
{
    std::mutex lock;
    // Empty until SetScriptImages is called; until then the filter keeps no method out of line
    // except one whose entry is being made.
    std::vector<MonoImage*> images;
};

ScriptImages& GetScriptImages()
{
    // The initialisation of a local static is thread-safe, so whichever thread compiles first may
    // create the object.
    static ScriptImages* const scriptImages = new ScriptImages();
    return *scriptImages;
}

bool IsScriptImage(MonoImage* image)
{
    ScriptImages& scriptImages = GetScriptImages();
    std::lock_guard<std::mutex> lock(scriptImages.lock);
    return std::find(scriptImages.images.begin(), scriptImages.images.end(), image) != scriptImages.images.end();
}

// The runtime inlines a short method into its caller (a longer one too when
// it asks for aggressive inlining), and an inlined method has no frame of its
// own: what it throws is logged at its caller's line, or without a file and
// line under a direct-call entry, and its frame is missing from the trace.
// The runtime inlines no method that a profiler's filter instruments, and the
// instrumentation asked here, at an exception leaving the method, costs
// nothing: no code is added to the method, and the event goes to no
// listener. So script methods that can throw keep their frames wherever they
// are called from, and so does the method whose entry is being made, whatever
// its assembly. A method that cannot throw (MethodCannotThrow) is never on the
// stack when an exception is raised, so it is left to the runtime to inline:
// a one-line Update costs no call. Methods of the engine and the class
// library are still inlined, also into scripts.
MonoProfilerCallInstrumentationFlags KeepScriptMethodsOutOfLine(MonoProfiler*, MonoMethod* method)
{
    if (method == nullptr)
        return MONO_PROFILER_CALL_INSTRUMENTATION_NONE;
    // The callee is compared first, which spares the lock when this thread is compiling an entry
    // for that very method.
    const bool script = method == tEntryCallee || IsScriptImage(mono_class_get_image(mono_method_get_class(method)));
    const bool keep = script && !MethodCannotThrow(method);
    return keep ? MONO_PROFILER_CALL_INSTRUMENTATION_EXCEPTION_LEAVE : MONO_PROFILER_CALL_INSTRUMENTATION_NONE;
}
} // namespace

// StartScriptingRuntime calls this before it creates the root domain, so the filter is already
// there when the first managed method is compiled.
void InstallScriptInliningFilter()
{
    // A start that failed to make the root domain may be tried again; the flag keeps that from
    // registering a second profiler.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    MonoProfilerHandle handle = mono_profiler_create(nullptr);
    mono_profiler_set_call_instrumentation_filter_callback(handle, &KeepScriptMethodsOutOfLine);
}

// Replaces the whole list. The filter is consulted during compilation, so a change does not affect
// code that is already compiled.
void SetScriptImages(const std::vector<MonoImage*>& images)
{
    ScriptImages& scriptImages = GetScriptImages();
    std::lock_guard<std::mutex> lock(scriptImages.lock);
    scriptImages.images = images;
}

// The entry is a native function pointer to the method that takes one extra last parameter,
// through which a thrown exception is returned.
void* MakeMethodCompiledEntry(MonoMethod* method)
{
    if (method == nullptr)
        return nullptr;
    // Making the entry initialises the class, whose static constructor may
    // make entries of its own.
    MonoMethod* const outer = tEntryCallee;
    tEntryCallee = method;
    void* entry = mono_method_get_unmanaged_thunk(method);
    // The previous callee is put back rather than null. If making A's entry runs a static
    // constructor that makes B's, A has to be recognised again for the rest of its own
    // compilation.
    tEntryCallee = outer;
    return entry;
}

// Searches the object's own class alone, since a constructor calls its base constructor itself. A
// null object or a class without a parameterless constructor is left as it is, with no exception
// set.
void RunDefaultConstructor(MonoObject* object, MonoObject** exception)
{
    *exception = nullptr;
    if (object == nullptr)
        return;
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(mono_object_get_class(object), &iterator))
    {
        // A static constructor is named ".cctor" and has no parameters either; the exact name
        // keeps it from being run here.
        if (ParameterCount(method) == 0 && std::strcmp(mono_method_get_name(method), ".ctor") == 0)
        {
            mono_runtime_invoke(method, object, nullptr, exception);
            return;
        }
    }
}

void RunDefaultConstructorLogged(MonoObject* object)
{
    MonoObject* exception = nullptr;
    RunDefaultConstructor(object, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, ContextInstanceID(nullptr, object), nullptr);
}

// Counts UTF-16 units, not characters: one outside the basic plane, such as most emoji, counts as
// two.
int GetScriptingStringLength(MonoString* string)
{
    return string != nullptr ? int(mono_string_length(string)) : 0;
}

// Points into the managed string itself, without a copy. The caller has to keep the string
// referenced while it reads, and takes the length from GetScriptingStringLength.
const UInt16* GetScriptingStringChars(MonoString* string)
{
    static_assert(sizeof(mono_unichar2) == sizeof(UInt16), "managed characters are UTF-16 code units");
    return string != nullptr ? reinterpret_cast<const UInt16*>(mono_string_chars(string)) : nullptr;
}

std::string MonoStringToUTF8(MonoString* string)
{
    if (string == nullptr)
        return std::string();
    const int length = mono_string_length(string);
    const mono_unichar2* units = mono_string_chars(string);
    if (length <= kShortStringLength)
    {
        char narrowed[kShortStringLength];
        int index = 0;
        // Stops at the first unit that is not ASCII. The part narrowed so far is then dropped and
        // the runtime converts the whole string.
        for (; index < length && units[index] < 128; ++index)
            narrowed[index] = char(units[index]);
        // An empty string also ends here, with both values 0.
        if (index == length)
            return std::string(narrowed, size_t(length));
    }
    MonoError error;
    char* converted = TakeRuntimeResult(mono_string_to_utf8_checked(string, &error));
    if (!mono_error_ok(&error))
    {
        // The error may own memory, which this releases. A failed conversion gives an empty
        // string, just as a null string does.
        mono_error_cleanup(&error);
        return std::string();
    }
    std::string result = converted != nullptr ? converted : "";
    // The runtime allocated the block, so the runtime's own free has to release it, after the copy
    // above.
    mono_free(converted);
    return result;
}

// Never passes on a null from a failed conversion: null text or a null result is replaced by an
// empty managed string.
MonoString* CreateScriptingString(const char* text)
{
    MonoString* string = text != nullptr ? mono_string_new(mono_domain_get(), text) : nullptr;
    return string != nullptr ? string : mono_string_new(mono_domain_get(), "");
}

MonoString* CreateScriptingStringOrEmpty(const char* text)
{
    return CreateScriptingString(text);
}

MonoString* CreateScriptingStringFromStdString(const std::string& text)
{
    // The length is passed explicitly, so a zero byte inside the text does not end the string.
    MonoString* string = mono_string_new_len(mono_domain_get(), text.data(), unsigned(text.size()));
    return string != nullptr ? string : mono_string_new(mono_domain_get(), "");
}

std::string GetClassName(MonoClass* klass)
{
    return klass != nullptr ? mono_class_get_name(klass) : "";
}

// A class in the global namespace also gives an empty string, so the result does not tell it from
// a null class.
std::string GetClassNamespace(MonoClass* klass)
{
    return klass != nullptr ? mono_class_get_namespace(klass) : "";
}

MonoClass* FindCoreLibraryClass(const char* nameSpace, const char* name)
{
    return mono_class_from_name(mono_get_corlib(), nameSpace, name);
}

namespace
{
// The core library's List<T> for an instance type of it; null otherwise.
MonoClass* CoreLibraryListClass(int typeCode, MonoType* type)
{
    if (typeCode != MONO_TYPE_GENERICINST || type == nullptr)
        return nullptr;
    MonoClass* klass = mono_class_from_mono_type(type);
    // The image test comes with the name tests because another assembly may declare a List`1 in
    // the same namespace with different fields. The `1 is the metadata suffix for one type
    // parameter.
    if (klass == nullptr || mono_class_get_image(klass) != mono_get_corlib() ||
        std::strcmp(mono_class_get_name(klass), "List`1") != 0 ||
        std::strcmp(mono_class_get_namespace(klass), "System.Collections.Generic") != 0)
        return nullptr;
    return klass;
}
} // namespace

// The field holding the number of elements in use. It is taken from the constructed class, such as
// List<int>, not from the open generic definition.
MonoClassField* GetListSizeField(int typeCode, MonoType* type)
{
    MonoClass* klass = CoreLibraryListClass(typeCode, type);
    return klass != nullptr ? mono_class_get_field_from_name(klass, "_size") : nullptr;
}

// The backing array is usually longer than the list: after three additions to a new empty list,
// _size is 3 and _items has 4 slots. Readers have to stop at _size.
MonoClassField* GetListItemsField(int typeCode, MonoType* type)
{
    MonoClass* klass = CoreLibraryListClass(typeCode, type);
    return klass != nullptr ? mono_class_get_field_from_name(klass, "_items") : nullptr;
}

namespace
{
// Whether the attributes (freed here; null for none) include the class.
bool AttributesInclude(MonoCustomAttrInfo* attributes, MonoClass* attributeClass)
{
    // A method, class or field without attributes comes as null, so there is nothing to free.
    if (attributes == nullptr)
        return false;
    const bool has = mono_custom_attrs_has_attr(attributes, attributeClass) != 0;
    mono_custom_attrs_free(attributes);
    return has;
}
} // namespace

bool MethodHasAttribute(MonoMethod* method, MonoClass* attributeClass)
{
    // An attribute class that could not be found may be passed as null and counts as not present.
    if (method == nullptr || attributeClass == nullptr)
        return false;
    return AttributesInclude(TakeRuntimeResult(mono_custom_attrs_from_method(method)), attributeClass);
}

bool ClassHasAttribute(MonoClass* klass, MonoClass* attributeClass)
{
    if (klass == nullptr || attributeClass == nullptr)
        return false;
    return AttributesInclude(TakeRuntimeResult(mono_custom_attrs_from_class(klass)), attributeClass);
}

bool FieldHasAttribute(MonoClass* klass, MonoClassField* field, MonoClass* attributeClass)
{
    if (klass == nullptr || field == nullptr || attributeClass == nullptr)
        return false;
    return AttributesInclude(TakeRuntimeResult(mono_custom_attrs_from_field(klass, field)), attributeClass);
}

// Only a boxed System.Boolean can give true; a boxed int 1 gives false. The value is read as a
// byte, since a C++ bool holding anything but 0 or 1 would be undefined.
bool UnboxBoolean(MonoObject* object)
{
    return object != nullptr && mono_object_get_class(object) == mono_get_boolean_class() &&
           *static_cast<const UInt8*>(mono_object_unbox(object)) != 0;
}

MonoClass* GetParentClass(MonoClass* klass)
{
    return klass != nullptr ? mono_class_get_parent(klass) : nullptr;
}

MonoClass* GetMethodReturnClass(MonoMethod* method)
{
    if (method == nullptr)
        return nullptr;
    MonoType* returnType = mono_signature_get_return_type(mono_method_signature(method));
    // Void is reported as null, so a caller needs one test to learn that there is no value to
    // expect.
    if (returnType == nullptr || mono_type_get_type(returnType) == MONO_TYPE_VOID)
        return nullptr;
    return mono_class_from_mono_type(returnType);
}

// Counts the elements of all dimensions together: a 2 by 3 array gives 6.
int GetScriptingArrayLength(MonoArray* array)
{
    return array != nullptr ? int(mono_array_length(array)) : 0;
}

// The offset counts from the object's start, header included. On a 64-bit platform the header
// takes 16 bytes, so the first instance field lies at 16 or later. A missing field gives -1.
int FindFieldOffset(MonoClass* klass, const char* fieldName)
{
    if (klass == nullptr)
        return -1;
    MonoClassField* field = mono_class_get_field_from_name(klass, fieldName);
    return field != nullptr ? int(mono_field_get_offset(field)) : -1;
}

int FindValueFieldOffset(MonoClass* klass, const char* fieldName)
{
    // Gives the offset within the unboxed value: a field at 16 behind a 16-byte header becomes 0.
    // The not-found result is tested before the subtraction, which would turn -1 into -17.
    const int offset = FindFieldOffset(klass, fieldName);
    // Field offsets of a value type count from its boxed object's start.
    return offset < 0 ? -1 : offset - int(sizeof(MonoObject));
}

// Includes the object header, also for a value type, so it is larger than the data of an unboxed
// value.
int GetScriptingClassInstanceSize(MonoClass* klass)
{
    return klass != nullptr ? int(mono_class_instance_size(klass)) : 0;
}
