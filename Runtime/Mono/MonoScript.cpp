/*
 * Turns the names stored in a script asset into a managed class and works out in advance which of
 * its methods the engine may call. Both load paths end in Rebuild, which classifies the class,
 * collects its instance methods by name, and then lets BuildMethodCache check signatures and fill
 * one slot per engine event and per message. The cache, the compiled entries and their made marks
 * have the same size and share one index. Compiled entries come later, at the first request on the
 * main thread. A class that cannot be bound leaves all of these empty, so lookups give null.
 */
#include "Runtime/Mono/MonoScript.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>

namespace
{
// The type attribute of an abstract class (interfaces carry it too).
constexpr unsigned kTypeAttributeAbstract = 0x80;

// Indexed by ScriptMethodIndex, so the order must follow that enum. Start and Main stand here
// twice, at 4 and 5 and again at 10 and 11: both slots look up the same method, and the return
// type decides which of them keep it.
const char* const kScriptMethodNames[kScriptMethodCount] = {
    "Update",
    "LateUpdate",
    "FixedUpdate",
    "Awake",
    "Start",
    "Main",
    "OnRenderObject",
    "OnEnable",
    "OnDisable",
    "OnDisableINTERNAL",
    "Start",
    "Main",
    "OnRenderImage",
    "OnDrawGizmos",
    "OnGUI",
    "OnValidate",
    "OnSerializeNetworkView",
    "OnNetworkInstantiate",
    "OnDestroy",
    "OnAudioFilterRead",
};

RegisterRPCFunction gRegisterRPC = nullptr;

bool IsStatic(MonoMethod* method)
{
    uint32_t implementationFlags = 0;
    return (mono_method_get_flags(method, &implementationFlags) & kMethodAttributeStatic) != 0;
}

// The declared class of every parameter, in order.
std::vector<MonoClass*> ParameterClasses(MonoMethod* method)
{
    std::vector<MonoClass*> classes;
    // Mono needs the iterator to start as null, moves it on at each call and returns null after
    // the last parameter, so a method without parameters gives an empty vector.
    void* iterator = nullptr;
    while (MonoType* type = mono_signature_get_params(mono_method_signature(method), &iterator))
        classes.push_back(mono_class_from_mono_type(type));
    return classes;
}

// Gives 0 while no manager exists, so a script error can still be logged then.
int MonoManagerInstanceID()
{
    MonoManager* manager = GetMonoManagerIfExists();
    return manager != nullptr ? manager->GetInstanceID() : 0;
}

// A null on either side gives false, so a class that is absent from the common classes table
// matches nothing and never reaches Mono.
bool IsSubclassOrSameClass(MonoClass* klass, MonoClass* base, bool interfaces)
{
    return klass != nullptr && base != nullptr &&
           (klass == base || mono_class_is_subclass_of(klass, base, interfaces ? 1 : 0));
}
} // namespace

MonoScript::MonoScript(MemLabel label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_ExecutionOrder(0), m_PropertiesHash(0), m_Class(nullptr),
      m_ScriptType(kScriptTypeNotInitialized), m_IsEditorScript(false)
{
}

MonoScript::~MonoScript()
{
    m_MethodMap.clear();
    std::vector<Object*> behaviours;
    Object::FindAllDerivedObjectPointers(kClassIDMonoBehaviour, &behaviours, false);
    for (Object* object : behaviours)
    {
        MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(object);
        // Either match is enough: the behaviour may name this script by instance ID or be using
        // this very object. Its managed instance has to go before the script it reaches its
        // methods through.
        if (behaviour.GetScriptInstanceID() == GetInstanceID() || behaviour.UsesScript(this))
            behaviour.CancelCallsAndReleaseInstance();
    }
}

void MonoScript::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // With the loading-thread bit set, AfterLoadThreaded has already bound the script; a second
    // rebuild here would throw that cache away and report its RPC methods again.
    if ((mode & kAfterLoadThreadedFlag) == 0)
        RebuildFromStoredNames();
}

void MonoScript::AfterLoadThreaded()
{
    Super::AfterLoadThreaded();
    RebuildFromStoredNames();
}

bool MonoScript::RebuildFromStoredNames()
{
    // Without a manager the class is null, and Rebuild still runs: it drops the old binding and
    // records that the class was not found.
    MonoManager* manager = GetMonoManagerIfExists();
    MonoClass* klass = manager != nullptr
                           ? manager->FindClassInAssembly(m_AssemblyName, m_Namespace.c_str(), m_ClassName.c_str())
                           : nullptr;
    return Rebuild(klass);
}

bool MonoScript::Rebuild(MonoClass* klass)
{
    // Behaviours started on the old cache may have left its entries with
    // their managers.
    InvalidateBehaviourDirectCalls();
    // Everything taken from the old class is cleared before the first early return. After a failed
    // rebuild the arrays have size 0, so each cache index fails its range check and gives null
    // instead of a method of the old class.
    m_MethodCache.clear();
    m_CompiledEntries.clear();
    m_EntryMade.clear();
    m_MethodMap.clear();
    m_Class = nullptr;

    if (klass == nullptr)
    {
        m_ScriptType = kScriptTypeClassNotFound;
        return false;
    }
    // The class stays known when it cannot be used, so that callers can say
    // why (an abstract class or an interface).
    m_Class = klass;
    // Tested before the base classes, so an abstract class derived from MonoBehaviour is reported
    // as abstract, not as usable. A static C# class carries the abstract attribute too and also
    // ends here.
    if ((mono_class_get_flags(klass) & kTypeAttributeAbstract) != 0)
    {
        m_ScriptType = kScriptTypeClassIsAbstract;
        return false;
    }
    const ScriptingClassTable& table = GetScriptingClassTable();
    if (IsSubclassOrSameClass(klass, table.GetClass(kScriptingMonoBehaviour), true))
        m_ScriptType = kScriptTypeMonoBehaviourDerived;
    else if (IsSubclassOrSameClass(klass, table.GetClass(kScriptingScriptableObject), true))
        m_ScriptType = kScriptTypeScriptableObjectDerived;
    else
    {
        m_ScriptType = kScriptTypeNotDerived;
        return false;
    }

    CollectMethods(klass);
    // The scan goes over the method map, which holds one method per name, so a name is reported at
    // most once per rebuild. It has to come after CollectMethods.
    if (gRegisterRPC != nullptr && table.GetClass(kScriptingRPC) != nullptr)
    {
        for (const MethodMap::value_type& entry : m_MethodMap)
        {
            if (MethodHasAttribute(entry.second, table.GetClass(kScriptingRPC)))
                gRegisterRPC(*this, entry.first.c_str());
        }
    }
    // The cache is filled through FindMethod, so m_Class and the method map must be complete by
    // now.
    BuildMethodCache();
    return true;
}

void MonoScript::CollectMethods(MonoClass* klass)
{
    MonoClass* engineBehaviour = GetScriptingClassTable().GetClass(kScriptingMonoBehaviour);
    // For a behaviour the walk stops short of MonoBehaviour, keeping the engine's own methods out
    // of the map. A ScriptableObject class never meets MonoBehaviour, so its walk goes on through
    // System.Object, whose parent is null.
    for (MonoClass* current = klass; current != nullptr && current != engineBehaviour;
         current = mono_class_get_parent(current))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(current, &iterator))
        {
            // emplace keeps the entry that is already there, and the walk starts at the most
            // derived class. If B derives from A and both declare Update, B's is stored first and
            // A's is ignored. Overloads within one class share a name as well, so the first one
            // Mono lists is kept. Static methods are left out because the engine calls these on an
            // instance.
            if (!IsStatic(method))
                m_MethodMap.emplace(mono_method_get_name(method), method);
        }
    }
}

MonoMethod* MonoScript::FindMethod(const char* name) const
{
    if (m_Class == nullptr || name == nullptr)
        return nullptr;
    MethodMap::const_iterator found = m_MethodMap.find(name);
    return found != m_MethodMap.end() ? found->second : nullptr;
}

void MonoScript::LogScriptError(const std::string& message) const
{
    LogMessageString(message, 0, __FILE__, __LINE__, kLogScriptSignatureError, GetInstanceID(),
                     MonoManagerInstanceID());
}

void MonoScript::BuildMethodCache()
{
    const ScriptingClassTable& table = GetScriptingClassTable();
    const int messageCount = GetMessageHandler().GetMessageCount();
    // Message slots follow the 20 event slots, so message ID 3 has slot 23. All slots start as
    // null, and every rejection below simply skips the assignment.
    m_MethodCache.assign(size_t(kScriptMethodCount + messageCount), nullptr);
    // A null entry whose made mark is 1 means there is nothing to make. Setting the marks to 1
    // from the start therefore keeps GetCompiledEntry from trying at all for this cache.
    m_CompiledEntries.assign(m_MethodCache.size(), nullptr);
    // Without the direct-call flag as the cache is built, no entries.
    m_EntryMade.assign(m_MethodCache.size(), GetScriptingDirectCallsEnabled() ? 0 : 1);
    MonoClass* enumerator = table.GetClass(kScriptingIEnumerator);

    for (int index = 0; index < kScriptMethodCount; ++index)
    {
        const char* name = kScriptMethodNames[index];
        MonoMethod* method = FindMethod(name);
        if (method == nullptr)
            continue;
        bool accepted = true;
        switch (index)
        {
        case kScriptMethodSerializeNetView:
        {
            const MonoClass* expected[] = {table.GetClass(kScriptingBitStream),
                                           table.GetClass(kScriptingNetworkMessageInfo)};
            // One or two parameters are allowed. Any count other than 1 is checked against two, so
            // a method with none or three is rejected with an error that asks for exactly 2.
            accepted = CheckMethodSignature(method, expected, ParameterCount(method) == 1 ? 1 : 2);
            break;
        }
        case kScriptMethodNetworkInstantiate:
        {
            const MonoClass* expected[] = {table.GetClass(kScriptingNetworkMessageInfo)};
            accepted = CheckMethodSignature(method, expected, 1);
            break;
        }
        case kScriptMethodRenderImage:
        {
            const MonoClass* expected[] = {table.GetClass(kScriptingRenderTexture),
                                           table.GetClass(kScriptingRenderTexture)};
            accepted = CheckMethodSignature(method, expected, 2);
            break;
        }
        case kScriptMethodAudioFilterRead:
        {
            const MonoClass* expected[] = {table.GetClass(kScriptingFloatArray), table.GetClass(kScriptingInt32)};
            accepted = CheckMethodSignature(method, expected, 2);
            break;
        }
        default:
            // The remaining events take no arguments. Start and Main are checked once for each of
            // their two slots, so a Start with a parameter logs this error twice.
            if (ParameterCount(method) != 0)
            {
                LogScriptError(std::string("Script error: ") + name + "() can not take parameters.");
                accepted = false;
            }
            else if (enumerator != nullptr && GetMethodReturnClass(method) == enumerator)
            {
                // A Start that returns IEnumerator is dropped from slot 4 without an error,
                // because slot 10 keeps it. A Start that returns void fills both slots, so a
                // filled slot 4 tells a caller that the method is not a coroutine.
                if (index == kScriptMethodStart || index == kScriptMethodMain)
                    accepted = false;
                else if (index != kScriptMethodCoroutineStart && index != kScriptMethodCoroutineMain)
                {
                    // Other events cannot run as coroutines: an Update that returns IEnumerator is
                    // logged and its slot stays null.
                    LogScriptError(std::string("Script error: ") + name + "() can not be a coroutine.");
                    accepted = false;
                }
            }
            break;
        }
        if (!accepted)
            continue;
        m_MethodCache[size_t(index)] = method;
    }

    const MessageHandler& messages = GetMessageHandler();
    for (int messageID = 0; messageID < messageCount; ++messageID)
    {
        const MessageIdentifier message = messages.MessageIDToMessageIdentifier(messageID);
        // A message not meant for scripts keeps a null slot, even if the class has a method of
        // that name.
        if ((message.options & kSendToScripts) == 0)
            continue;
        MonoMethod* method = FindMethod(message.name);
        if (method == nullptr || !CheckMessageMethod(method, messageID))
            continue;
        const size_t index = size_t(kScriptMethodCount + messageID);
        m_MethodCache[index] = method;
    }
}

void* MonoScript::GetCompiledEntry(int index) const
{
    // The cast turns a negative index into a very large one, so one comparison covers both ends of
    // the range as well as the empty cache.
    if (unsigned(index) >= m_CompiledEntries.size())
        return nullptr;
    const size_t at = size_t(index);
    if (m_EntryMade[at] == 0)
    {
        // Making an entry compiles the runtime's call into the class, which
        // initialises the class: its static constructor runs. That is the
        // first call's to do, on the main thread, as a call through the
        // runtime would; a cache built on the loading thread makes none.
        if (!Thread::CurrentThreadIsMainThread())
            return nullptr;
        m_CompiledEntries[at] = MakeMethodCompiledEntry(m_MethodCache[at]);
        // Marked even when no entry came back, so the attempt is made once per cache. The early
        // return for other threads leaves the mark at 0, and the main thread can still make the
        // entry later.
        m_EntryMade[at] = 1;
    }
    return m_CompiledEntries[at];
}

bool MonoScript::CheckMessageMethod(MonoMethod* method, int messageID) const
{
    const MessageIdentifier message = GetMessageHandler().MessageIDToMessageIdentifier(messageID);
    const std::string name = message.name;
    const int count = ParameterCount(method);
    // A method without parameters fits every message, including one that carries a value.
    if (count == 0)
        return true;
    if (count >= 2)
    {
        LogScriptError("Script error: " + name + "\n" + "The message must have 0 or 1 parameters.\n" +
                       "The message will be ignored.");
        return false;
    }
    const int type = message.parameterType;
    if (type == kNoParameter)
    {
        LogScriptError("Script error: " + name + "\n" + "The message may not have any parameters.\n" +
                       "The message will be ignored.");
        return false;
    }

    const ScriptingClassTable& table = GetScriptingClassTable();
    MonoClass* parameter = ParameterClasses(method).front();
    MonoManager* manager = GetMonoManagerIfExists();
    // The script class named by the message is tried before its native type. An OnPlayerConnected
    // that takes a NetworkPlayer is accepted here, while the checks below know only collisions,
    // engine classes and the bool, int and float types.
    if (message.scriptParameterClass != nullptr && manager != nullptr &&
        manager->GetMessageParameterClass(messageID) == parameter)
        return true;
    if (parameter == mono_get_object_class())
        return true;
    // A type of -1 skips the native checks, which leaves the message's script class and
    // System.Object as the only accepted parameters.
    if (type != -1)
    {
        if (type == kCollisionParameter && parameter == table.GetClass(kScriptingCollision))
            return true;
        // Only values above 0 and below kIntParameter are compared as class IDs here, and the
        // declared class must itself map to an engine class.
        const ClassID parameterClassID = ClassIDOfScriptClass(parameter);
        if (parameterClassID != kClassIDNone && type > 0 && type < kIntParameter &&
            IsDerivedFromClassID(parameterClassID, ClassID(type)))
            return true;
        if (type == kControllerColliderHitParameter)
            return true;
        // These need the exact type, since no conversion is made: an int message does not fit a
        // method that takes a long or a float.
        if ((parameter == mono_get_boolean_class() && type == kBoolParameter) ||
            (parameter == mono_get_int32_class() && type == kIntParameter) ||
            (parameter == mono_get_single_class() && type == kFloatParameter))
            return true;
    }

    std::string expected;
    if (message.scriptParameterClass != nullptr)
        expected = message.scriptParameterClass;
    else if (type == kCollisionParameter)
        expected = "Collision";
    else
        expected = Object::ClassIDToString(ClassID(type));
    LogScriptError("Script error: " + name + "\n" + "This message parameter has to be of type: " + expected + "\n" +
                   "The message will be ignored.");
    return false;
}

bool MonoScript::CheckMethodSignature(MonoMethod* method, const MonoClass* const* expected, int count) const
{
    const char* name = mono_method_get_name(method);
    const std::vector<MonoClass*> parameters = ParameterClasses(method);
    if (int(parameters.size()) != count)
    {
        LogScriptError(
            Format("Script error: %s.\n", name) +
            Format("%sThe function must have exactly %i parameters.\n%s", "", count, "The function will be ignored."));
        return false;
    }
    for (int index = 0; index < count; ++index)
    {
        MonoClass* declared = parameters[size_t(index)];
        MonoClass* wanted = const_cast<MonoClass*>(expected[index]);
        // The test runs from the class the engine passes to the declared one, so a parameter may
        // be declared as a base class or an interface of what arrives, but not as a more derived
        // class.
        if (declared == mono_get_object_class() || IsSubclassOrSameClass(wanted, declared, true))
            continue;
        std::string names;
        // The error lists all expected types, whichever parameter failed, and the return after it
        // keeps this to one error per check.
        for (int other = 0; other < count; ++other)
        {
            if (other != 0)
                names += " and ";
            names += ::GetClassName(const_cast<MonoClass*>(expected[other]));
        }
        LogScriptError(Format("Script error: %s.\n", name) + "The function parameters have to be of type: " + names +
                       "." + "\n" + "The function will be ignored.");
        return false;
    }
    return true;
}

std::string MonoScript::GetScriptFullClassName() const
{
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

// Stores the names only. The script stays bound to its present class until the next
// RebuildFromStoredNames.
void MonoScript::SetClassNames(const std::string& className, const std::string& nameSpace,
                               const std::string& assemblyName)
{
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
}

void MonoScript::RegisterClass()
{
    RegisterDerivedClass<MonoScript>([](MemLabel label, ObjectCreationMode mode) -> Object*
                                     { return ConstructObjectWithLabel<MonoScript>(label, mode, __FILE__, __LINE__); });
}

IMPLEMENT_OBJECT_SERIALIZE(MonoScript)

MonoScript* CreateMonoScriptForClass(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    Object* produced = Object::Produce(kClassIDMonoScript, 0, kMemBaseObject, kCreateObjectDefault);
    if (produced == nullptr)
        return nullptr;
    MonoScript* script = static_cast<MonoScript*>(produced);
    script->Reset();
    // The name of the assembly list when the image is one of the manager's,
    // else the image's own name as a file name.
    MonoImage* image = mono_class_get_image(klass);
    // An image named "Game" gives "Game.dll", which stands unless the manager's list has its own
    // name for the image.
    std::string assemblyName = std::string(mono_image_get_name(image)) + ".dll";
    if (MonoManager* manager = GetMonoManagerIfExists())
    {
        const int index = manager->GetImageIndex(image);
        // Images and names are separate vectors, so the index is checked against the size of the
        // name list before it is used there.
        if (index >= 0 && index < int(manager->GetAssemblyNames().size()))
            assemblyName = manager->GetAssemblyNames()[size_t(index)];
    }
    script->SetClassNames(GetClassName(klass), GetClassNamespace(klass), assemblyName);
    script->SetName(GetClassName(klass).c_str());
    script->SetIsEditorScript(false);
    if (ScriptingManager* manager = GetScriptingManagerIfExists())
        manager->RegisterScript(script);
    // The class is looked up again from the names just stored and klass is not passed on, so
    // SetClassNames must come first. The script is returned even when it cannot be bound; its
    // script type then tells why.
    script->AfterLoad(kAfterLoadInstantiateOrCode);
    return script;
}

// Takes effect at the next Rebuild of each script: scripts that are already bound are not reported
// to the new function. Null turns the reports off.
void SetRegisterRPCFunction(RegisterRPCFunction function)
{
    gRegisterRPC = function;
}
