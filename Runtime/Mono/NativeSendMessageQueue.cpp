/*
 * Carries messages from native threads to script methods. Add stores a copy of each request under
 * the mutex; Process later walks the list in order, finds the target object, converts the argument
 * to a managed value and sends it. ConvertSendMessageArgument and ConvertAtDepth call each other
 * to handle nested lists and share one depth counter that no lock guards, so conversions must not
 * run on two threads at once.
 */
#include "Runtime/Mono/NativeSendMessageQueue.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingObjectUtility.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

namespace
{
// Lists below this many levels convert to null.
constexpr int kMaxArgumentDepth = 10;
// Counts the conversions now in progress, one inside another; it is back at zero when the
// outermost one returns.
int gArgumentDepth = 0;

// Boxing copies the value into a managed object, so callers may pass the address of a local. A
// class missing from the table gives null.
MonoObject* BoxValue(ScriptingClassIndex classIndex, void* value)
{
    MonoClass* klass = GetScriptingClassTable().GetClass(classIndex);
    return klass != nullptr ? mono_value_box(mono_domain_get(), klass, value) : nullptr;
}

MonoObject* ConvertAtDepth(const NativeSendMessageArgument& argument)
{
    switch (argument.kind)
    {
    case NativeSendMessageArgument::kInteger:
    {
        int value = argument.integer;
        return BoxValue(kScriptingInt32, &value);
    }
    case NativeSendMessageArgument::kFloat:
    {
        float value = argument.floating;
        return BoxValue(kScriptingSingle, &value);
    }
    case NativeSendMessageArgument::kText:
        return reinterpret_cast<MonoObject*>(CreateScriptingStringOrEmpty(argument.text.c_str()));
    case NativeSendMessageArgument::kList:
    {
        MonoClass* objectClass = FindCoreLibraryClass("System", "Object");
        if (objectClass == nullptr)
            return nullptr;
        MonoArray* array = mono_array_new(mono_domain_get(), objectClass, argument.elements.size());
        // Goes back through the public function, not ConvertAtDepth, so that each level is
        // counted. The setref macro stores the reference in the way the collector requires.
        for (size_t index = 0; index < argument.elements.size(); ++index)
            mono_array_setref(array, index, ConvertSendMessageArgument(argument.elements[index]));
        return reinterpret_cast<MonoObject*>(array);
    }
    default:
        return nullptr;
    }
}
} // namespace

MonoObject* ConvertSendMessageArgument(const NativeSendMessageArgument& argument)
{
    ++gArgumentDepth;
    // The outermost value has depth 1. With lists nested inside one another, the tenth still
    // becomes an array, but what it holds would be at depth 11 and turns into null elements.
    MonoObject* result = gArgumentDepth > kMaxArgumentDepth ? nullptr : ConvertAtDepth(argument);
    --gArgumentDepth;
    return result;
}

void NativeSendMessageQueue::Add(const char* objectName, const char* methodName,
                                 const NativeSendMessageArgument& argument)
{
    // The request is built before the lock is taken, so copying the texts and the argument does
    // not hold up other threads.
    NativeSendMessageRequest request;
    request.objectName = objectName != nullptr ? objectName : "";
    request.methodName = methodName != nullptr ? methodName : "";
    request.argument = argument;
    MutexAutoLock lock(m_Mutex);
    m_Requests.push_back(std::move(request));
}

void NativeSendMessageQueue::Process()
{
    MutexAutoLock lock(m_Mutex);
    // The length is read again before each request, and no reference to an
    // element is kept across a script call: a script may append (the lock is
    // recursive), which can move the elements.
    for (size_t index = 0; index < m_Requests.size(); ++index)
    {
        // Both names are moved into locals, which stay valid if the vector grows during the script
        // call. The emptied element stays in place until the final clear.
        const std::string objectName = std::move(m_Requests[index].objectName);
        const std::string methodName = std::move(m_Requests[index].methodName);
        Transform* transform = FindActiveTransformWithPath(objectName.c_str());
        if (transform == nullptr || transform->GetGameObjectPtr() == nullptr)
        {
            PrintConsole("SendMessage: object %s not found!\n", objectName.c_str());
            continue;
        }
        MonoObject* argument = ConvertSendMessageArgument(m_Requests[index].argument);
        if (!SendScriptMessage(transform->GetGameObject(), methodName.c_str(), argument))
            PrintConsole("SendMessage: object %s does not have receiver for function %s!\n", objectName.c_str(),
                         methodName.c_str());
    }
    // Runs only after requests added by scripts have had their turn: with two waiting and a third
    // added during the first, three are handled before the list is emptied.
    m_Requests.clear();
}

size_t NativeSendMessageQueue::GetRequestCount()
{
    MutexAutoLock lock(m_Mutex);
    return m_Requests.size();
}

NativeSendMessageQueue& GetNativeSendMessageQueue()
{
    // Allocated on the heap and never deleted, so no destructor runs at exit while another thread
    // may still be adding. The static's initialization is thread-safe.
    static NativeSendMessageQueue* queue = new NativeSendMessageQueue();
    return *queue;
}
