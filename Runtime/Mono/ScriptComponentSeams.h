#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

class MonoBehaviour;
class BinaryWriteTransfer;
class BinaryReadTransfer;
class PPtrRemapTransfer;
class TypeTreeTransfer;
class Object;
class AudioKitDSP;

// What the script component needs of subsystems that come later: each member
// is filled by the subsystem that does the work and is null until then; a
// null member means the work is not done (nothing is pretended).
struct ScriptComponentSeams
{
    // The camera's image filters: adds a filter made of the behaviour to the
    // camera of its game object (nothing without a camera); removes it again.
    // The two flags are the method's tone-mapping and opaque attributes.
    void (*addImageFilter)(MonoBehaviour& behaviour, bool transformsToLDR, bool opaque) = nullptr;
    void (*removeImageFilter)(MonoBehaviour& behaviour) = nullptr;
    // The render manager's render-object list and the GUI manager's list take
    // the behaviour's own list node (unlinking it leaves the list).
    void (*addToRenderObjectList)(MonoBehaviour& behaviour) = nullptr;
    void (*addToGUIList)(MonoBehaviour& behaviour) = nullptr;
    // The audio custom filter: made on demand for OnAudioFilterRead; its
    // bypass switch; deleted with the behaviour.
    void* (*createAudioCustomFilter)(MonoBehaviour& behaviour) = nullptr;
    void (*setAudioFilterBypass)(void* filter, bool bypass) = nullptr;
    void (*deleteAudioCustomFilter)(void* filter) = nullptr;
    // The filter's kit DSP, made first with create; null when there is none.
    AudioKitDSP* (*getAudioFilterDSP)(void* filter, bool create) = nullptr;
    // Before the behaviour's managed instance goes: the filter is bypassed
    // and a block of the mixer that still runs its script is waited for.
    void (*audioFilterInstanceWillRelease)(void* filter) = nullptr;
    // After the instance was made anew (a script change): the filter takes
    // the new instance and its bypass follows enabled and active again.
    void (*audioFilterInstanceChanged)(void* filter) = nullptr;
    // A collision record as its managed Collision object.
    MonoObject* (*convertCollision)(void* record) = nullptr;
    // Coroutines: an enumerator the script method returned becomes a running
    // coroutine of the behaviour; every coroutine of the behaviour stops.
    void (*startCoroutineFromReturnValue)(MonoBehaviour& behaviour, MonoMethod* method, MonoObject* enumerator) = nullptr;
    void (*stopAllCoroutines)(MonoBehaviour& behaviour) = nullptr;
    // The walk over the script's own fields, one per transfer kind, run after
    // the behaviour's fields while it has a managed instance.
    void (*transferScriptFieldsWrite)(MonoBehaviour& behaviour, BinaryWriteTransfer& transfer) = nullptr;
    void (*transferScriptFieldsRead)(MonoBehaviour& behaviour, BinaryReadTransfer& transfer) = nullptr;
    void (*transferScriptFieldsRemap)(MonoBehaviour& behaviour, PPtrRemapTransfer& transfer) = nullptr;
    void (*transferScriptFieldsTypeTree)(MonoBehaviour& behaviour, TypeTreeTransfer& transfer) = nullptr;
};

ScriptComponentSeams& GetScriptComponentSeams();

// The script-field walk of a transfer kind.
inline auto ScriptFieldWalk(const ScriptComponentSeams& seams, BinaryWriteTransfer&)
{
    return seams.transferScriptFieldsWrite;
}
inline auto ScriptFieldWalk(const ScriptComponentSeams& seams, BinaryReadTransfer&)
{
    return seams.transferScriptFieldsRead;
}
inline auto ScriptFieldWalk(const ScriptComponentSeams& seams, PPtrRemapTransfer&)
{
    return seams.transferScriptFieldsRemap;
}
inline auto ScriptFieldWalk(const ScriptComponentSeams& seams, TypeTreeTransfer&)
{
    return seams.transferScriptFieldsTypeTree;
}
