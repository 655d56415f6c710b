/*
 * Keeps two pinned managed float arrays and changes their visible length by writing the length
 * word in place. The constructor makes both or keeps neither, the getters go through Resize, and
 * Release puts the allocated length back before letting an array go.
 */
#include "Runtime/Audio/ScriptAudioBuffers.h"

#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstring>

namespace
{
// Below this many floats an array would live in the nursery.
const int kMinimumArrayElements = 2048;

// The length word of an array: the pointer-sized word before its elements.
uintptr_t* ArrayLengthWord(MonoArray* array)
{
    char* elements = mono_array_addr_with_size(array, sizeof(float), 0);
    return reinterpret_cast<uintptr_t*>(elements - sizeof(uintptr_t));
}
} // namespace

ScriptAudioBuffers::ScriptAudioBuffers(int readerSize, int filterSize)
{
    // Mono's current domain belongs to the calling thread, so a thread without one makes no arrays
    // and both buffers stay empty.
    if (!IsScriptingRuntimeStarted() || mono_domain_get() == nullptr)
        return;
    MonoClass* single = GetScriptingClassTable().GetClass(kScriptingSingle);
    if (single == nullptr)
        single = mono_get_single_class();
    Make(m_Reader, readerSize, single);
    Make(m_Filter, filterSize, single);
    if (!IsValid())
    {
        Release(m_Reader);
        Release(m_Filter);
    }
}

ScriptAudioBuffers::~ScriptAudioBuffers()
{
    Release(m_Reader);
    Release(m_Filter);
}

void ScriptAudioBuffers::Make(Buffer& buffer, int size, void* elementClass)
{
    buffer.size = std::max(size, 0);
    // A size of 500 still allocates 2048 floats, but Resize goes on refusing more than 500.
    buffer.allocated = std::max(buffer.size, kMinimumArrayElements);
    MonoArray* array = mono_array_new(mono_domain_get(), static_cast<MonoClass*>(elementClass),
                                      static_cast<uintptr_t>(buffer.allocated));
    if (array == nullptr)
        return;
    // The raw word and the runtime's own answer must both match, or later writes could land on
    // something other than the length.
    if (*ArrayLengthWord(array) != static_cast<uintptr_t>(buffer.allocated) ||
        mono_array_length(array) != static_cast<uintptr_t>(buffer.allocated))
    {
        ErrorString("The script audio buffers were not made: the managed array's length could not be found.");
        return;
    }
    // The last argument pins the array: it is neither moved nor collected, which keeps the raw
    // pointer in buffer.array valid.
    buffer.handle = mono_gchandle_new(reinterpret_cast<MonoObject*>(array), 1);
    buffer.array = array;
}

void ScriptAudioBuffers::Release(Buffer& buffer)
{
    // Must come before the handle is freed, because the collector may then look at the array and
    // has to find its real length.
    if (buffer.array != nullptr)
        *ArrayLengthWord(buffer.array) = static_cast<uintptr_t>(buffer.allocated);
    if (buffer.handle != 0)
        mono_gchandle_free(buffer.handle);
    // Clearing the buffer makes a second Release harmless, as when the destructor follows a
    // constructor that gave up.
    buffer = Buffer();
}

MonoArray* ScriptAudioBuffers::Resize(Buffer& buffer, int count, const char* which)
{
    if (buffer.array == nullptr)
        return nullptr;
    if (count < 0 || count > buffer.size)
    {
        ErrorString(
            Format("The script audio %s buffer holds %d floats; a block asked for %d.", which, buffer.size, count));
        return nullptr;
    }
    uintptr_t* length = ArrayLengthWord(buffer.array);
    if (*length != static_cast<uintptr_t>(count))
        *length = static_cast<uintptr_t>(count);
    // The same object each time: an array handed out earlier changes its length too, and its old
    // samples are not cleared.
    return buffer.array;
}

MonoArray* ScriptAudioBuffers::GetReaderBuffer(int count)
{
    return Resize(m_Reader, count, "reader");
}

MonoArray* ScriptAudioBuffers::GetFilterBuffer(int count)
{
    return Resize(m_Filter, count, "filter");
}
