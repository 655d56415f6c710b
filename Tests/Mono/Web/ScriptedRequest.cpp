#include "Tests/Mono/Web/ScriptedRequest.h"

#include "Runtime/Allocator/LeakCheck.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

std::atomic<int> ScriptedRequest::s_Cancels{0};
std::atomic<bool> ScriptedRequest::s_Deleted{false};
std::thread::id ScriptedRequest::s_DeletingThread;
std::mutex ScriptedRequest::s_Mutex;

ScriptedRequest::ScriptedRequest(std::string headerBlock, std::string data, bool isDone)
    : WWW(false, 0), done(isDone), m_HeaderBlock(std::move(headerBlock)), m_Data(std::move(data))
{
}

int ScriptedRequest::Retain()
{
    std::lock_guard<std::mutex> lock(m_CountMutex);
    return ++m_Count;
}

int ScriptedRequest::Release()
{
    // The count is copied out and the lock dropped before the deletion, which destroys
    // m_CountMutex too.
    int count;
    {
        std::lock_guard<std::mutex> lock(m_CountMutex);
        count = --m_Count;
    }
    if (count == 0)
    {
        {
            std::lock_guard<std::mutex> lock(s_Mutex);
            s_DeletingThread = std::this_thread::get_id();
        }
        delete this;
        // Set last, so that whoever sees the flag finds the thread id already written.
        s_Deleted = true;
    }
    return count;
}

MonoObject* BindManagedWWW(WWW* request)
{
    MonoObject* wrapper = mono_object_new(
        mono_domain_get(), GetMonoManager().FindClassInAssembly("OrvexEngine.dll", "OrvexEngine", "WWW"));
    MarkOwnedByManagedObject(request);
    SetPointerWrapperAddress(wrapper, request);
    request->Retain();
    return wrapper;
}
