#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Mono/ScriptingTypes.h"

#include <string>
#include <vector>

class Object;

// The namespace of the engine assembly's classes.
inline constexpr char kEngineNamespace[] = "OrvexEngine";

// Number of parameters in method's signature.
int ParameterCount(MonoMethod* method);

// Calls into managed code and the conversions around them. Every call
// operation catches a managed exception, logs it (LogScriptingException with
// the instance's or context object's instance ID) and then returns null.
// All of it runs on a thread attached to the runtime.

// Calls method on instance (or statically, with klass) with no argument or
// one. A single argument must match the parameter without conversion; when
// it does not, the engine's SetupCoroutine.InvokeMember / InvokeStatic
// receives the call instead.
MonoObject* CallMethodWithArgument(MonoClass* klass, MonoObject* instance, MonoMethod* method, MonoObject* argument,
                                   Object* context);
// The instance method of that exact name on the instance's class or a base.
MonoObject* CallMethodByName(MonoObject* instance, const char* methodName, MonoObject* argument, Object* context);
MonoObject* CallStaticMethod(MonoMethod* method, void** arguments);
// Static invocation whose exception is handed back (null when none) instead of
// logged.
MonoObject* CallStaticMethodWithArgs(MonoMethod* method, void** arguments, MonoObject** exception);
// Whether the argument passes for a parameter of that type, and the value the
// runtime receives for it: the same primitive or value type (unboxed), a
// class the argument derives from (interfaces not counted), a string for a
// string, anything for System.Object. With convertNumbers an int parameter
// also takes a float or double (truncated toward zero, NaN giving 0, beyond
// the int32 range saturated), a float an int or a double and a double an int
// or a float, each passed from a new boxed object.
bool MatchScriptingArgument(MonoType* parameterType, MonoObject* argument, void** value, bool convertNumbers);
// The error of a call whose argument count does not fit: "Failed to call
// function ..." and the line for one argument or none.
void LogParameterCountMismatch(const char* methodName, const std::string& className, bool argumentGiven,
                               int parameterCount, int instanceID);
// The engine class ID behind a managed class: the first class, from the
// class up through its bases, of namespace "OrvexEngine" whose name is a
// registered engine class ("ScriptableObject" counts as "MonoBehaviour");
// -1 when none.
ClassID ClassIDOfScriptClass(MonoClass* klass);
// Saturating conversion to int32: truncated toward zero, NaN gives 0.
int ScriptingDoubleToInt32(double value);

// The method of that name (any parameter count) declared by the class.
MonoObject* CallStaticMethodByName(MonoClass* klass, const char* methodName, void** arguments);
// The class is found in the engine namespaces of the loaded assemblies.
MonoObject* CallStaticMethodByClassName(const char* className, const char* methodName, void** arguments);

// Method lookups from the class up through its bases; null when none.
MonoMethod* FindMethodByName(MonoClass* klass, const char* name, bool isStatic);
// An instance method whose name ends with suffix: also finds explicit
// interface implementations ("System.Collections.IEnumerator.get_Current").
MonoMethod* FindMethodBySuffix(MonoClass* klass, const char* suffix);
MonoMethod* FindParameterlessInstanceMethod(MonoClass* klass, const char* name);

// The runtime's unmanaged entry of the method, called as
// result (*)(MonoObject* instance, MonoException** exception); null unless the
// direct-call flag is set.
void* GetMethodCompiledEntry(MonoDomain* domain, MonoMethod* method);
// The runtime's direct-call entry of the method whatever the flag (null
// without a method); making one initialises the method's class. A method that
// can throw keeps its own frame under the entry (it is not inlined into it),
// so that what it throws is logged with its file and line.
void* MakeMethodCompiledEntry(MonoMethod* method);
// Tells the runtime to inline no method of a script image (SetScriptImages)
// that can throw (see MethodCannotThrow) into any caller, and no such method
// into the direct-call entry made for it, so that every script frame stays in
// a trace and what a script method throws is logged at its own file and line.
// Run once by StartScriptingRuntime before the runtime starts.
void InstallScriptInliningFilter();
// The images of the script assemblies, replacing those set before; set as
// they load, before any of their code is compiled. Any thread may compile
// meanwhile.
void SetScriptImages(const std::vector<MonoImage*>& images);
// Runs the parameterless ".ctor" of the object's own class (bases are not
// searched); without one nothing runs. *exception is null or the thrown one.
void RunDefaultConstructor(MonoObject* object, MonoObject** exception);
void RunDefaultConstructorLogged(MonoObject* object);

// Strings. Null gives ""; a string the runtime cannot convert (an unpaired
// surrogate) gives "" as well.
std::string MonoStringToUTF8(MonoString* string);
// A managed string read in place: its length in UTF-16 code units and its
// own characters, valid while the string lives where it is (a string that a
// script call passes stays put for the call: the caller's stack reference
// pins it). Null gives 0 and null.
int GetScriptingStringLength(MonoString* string);
const UInt16* GetScriptingStringChars(MonoString* string);
// A new managed string; text the runtime refuses (invalid UTF-8) or null gives
// the empty string, never null.
MonoString* CreateScriptingString(const char* text);
MonoString* CreateScriptingStringOrEmpty(const char* text);
MonoString* CreateScriptingStringFromStdString(const std::string& text);

std::string GetClassName(MonoClass* klass);
std::string GetClassNamespace(MonoClass* klass);
// A class of the core library; null when absent.
MonoClass* FindCoreLibraryClass(const char* nameSpace, const char* name);
// For an instance of the core library's generic List`1: its element-count
// field (found by name); otherwise null.
MonoClassField* GetListSizeField(int typeCode, MonoType* type);
// The list's backing-array field, found like GetListSizeField.
MonoClassField* GetListItemsField(int typeCode, MonoType* type);
bool MethodHasAttribute(MonoMethod* method, MonoClass* attributeClass);
// The class's own custom attributes (not its bases') include attributeClass.
bool ClassHasAttribute(MonoClass* klass, MonoClass* attributeClass);
// The field (declared by klass) carries attributeClass.
bool FieldHasAttribute(MonoClass* klass, MonoClassField* field, MonoClass* attributeClass);
// True only for a boxed Boolean true.
bool UnboxBoolean(MonoObject* object);
MonoClass* GetParentClass(MonoClass* klass);
MonoClass* GetMethodReturnClass(MonoMethod* method);
int GetScriptingArrayLength(MonoArray* array);
// The field's offset inside an object (header included); -1 when the class
// or a base has no field of that name.
int FindFieldOffset(MonoClass* klass, const char* fieldName);
// The field's offset inside a value of the value type klass (counted from the
// value, not its boxed object); -1 when there is no field of that name.
int FindValueFieldOffset(MonoClass* klass, const char* fieldName);
// Bytes of an instance of klass, object header included (field offsets count
// from the same start); 0 for null.
int GetScriptingClassInstanceSize(MonoClass* klass);
