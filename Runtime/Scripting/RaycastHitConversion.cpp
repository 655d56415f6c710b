/*
 * Builds the managed array in two passes over the same indices: the first copies plain bytes, the
 * second makes each wrapper and stores it before making the next. A finished wrapper is thus held
 * by the array and needs no list of its own. The hook is one process-wide pointer, called between
 * making and storing.
 */
#include "Runtime/Scripting/RaycastHitConversion.h"

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <cstring>

namespace
{
void (*g_WrapperHook)() = nullptr;
} // namespace

void SetRaycastHitConversionWrapperHook(void (*hook)())
{
    g_WrapperHook = hook;
}

MonoArray* ConvertRaycastHitsToScriptArray(const std::vector<RaycastHit>& hits)
{
    MonoClass* hitClass = GetScriptingClassTable().GetClass(kScriptingRaycastHit);
    // Without the managed class there is no element layout, so the result is null, not an empty
    // array.
    if (hitClass == nullptr)
        return nullptr;
    // The array is held by this frame's stack, which the collector scans
    // conservatively: it neither dies nor moves while the wrappers are made.
    MonoArray* array = mono_array_new(mono_domain_get(), hitClass, hits.size());
    const int elementSize = mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
    for (std::size_t index = 0; index < hits.size(); ++index)
    {
        char* element = mono_array_addr_with_size(array, elementSize, index);
        std::memcpy(element, &hits[index], offsetof(RaycastHit, collider));
    }
    for (std::size_t index = 0; index < hits.size(); ++index)
    {
        MonoObject* wrapper = ScriptingObjectOf(hits[index].collider);
        if (g_WrapperHook != nullptr)
            g_WrapperHook();
        // A new array starts zeroed and the first pass skipped this field, so it is already null.
        if (wrapper == nullptr)
            continue;
        char* element = mono_array_addr_with_size(array, elementSize, index);
        mono_gc_wbarrier_set_arrayref(array, element + offsetof(RaycastHit, collider), wrapper);
    }
    return array;
}
