// Bindings of OrvexEngine.AnimationCurve: a pointer wrapper owning a native
// float curve from Init until its finalizer's Cleanup.
#include "Runtime/Allocator/LeakCheck.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

namespace
{
// Raised by Init and lowered by Cleanup, which run on different threads, hence atomic. Relaxed
// order is enough because no other data is published through the count.
std::atomic<int> gLiveCurves{0};

// Between Init and Cleanup the address is never 0.
AnimationCurve& CurveOf(MonoObject* self)
{
    // Returns a reference without a null check, so it must not be called before Init has stored
    // the address or after Cleanup has freed the curve.
    return *static_cast<AnimationCurve*>(GetPointerWrapperAddress(self));
}

// Raises IndexOutOfRangeException (empty message) for an index outside the
// keys, before the curve is touched.
bool CheckKeyIndex(const AnimationCurve& curve, int index)
{
    // Both ends are tested, as script indices are signed: with 3 keys, 0 to 2 pass, while -1 and 3
    // raise. On an empty curve each index raises.
    if (index >= 0 && index < curve.GetKeyCount())
        return true;
    RaiseIndexOutOfRangeException("");
    return false;
}

// A copy of the array (none for null), sorted by time. The order of equal
// times is not kept; NaN times go last, so that the sort has an order to
// follow whatever the script passes.
void SetKeys(MonoObject* self, MonoArray* keys)
{
    // Sorting works on this native copy, so the script's own array keeps its order.
    std::vector<Keyframe> sorted;
    if (keys != nullptr)
    {
        const std::size_t count = mono_array_length(keys);
        sorted.resize(count);
        // The elements are copied as raw bytes, which requires the script's Keyframe to have the
        // same size and field layout as the native one. The count test avoids asking for the
        // address of element 0 in an empty array.
        if (count != 0)
            memcpy(static_cast<void*>(sorted.data()), mono_array_addr_with_size(keys, sizeof(Keyframe), 0),
                   count * sizeof(Keyframe));
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const Keyframe& a, const Keyframe& b)
              {
                  // A plain a.time < b.time would break the strict ordering that std::sort needs,
                  // since NaN compares false with everything. Here times 2, NaN, 1 become 1, 2,
                  // NaN, and two NaN times count as equal.
                  if (std::isnan(a.time))
                      return false;
                  return std::isnan(b.time) || a.time < b.time;
              });
    // Replaces the whole set of keys; an empty vector gives an empty range, so a null array clears
    // the curve.
    CurveOf(self).Assign(sorted.data(), sorted.data() + sorted.size());
}

void Init(MonoObject* self, MonoArray* keys)
{
    AnimationCurve* curve = new AnimationCurve();
    MarkOwnedByManagedObject(curve);
    gLiveCurves.fetch_add(1, std::memory_order_relaxed);
    // The address has to be stored before SetKeys, which finds the curve through the wrapper.
    SetPointerWrapperAddress(self, curve);
    // With null keys the curve stays as its constructor left it.
    if (keys != nullptr)
        SetKeys(self, keys);
}

// Runs on the runtime's finalizer thread; the memory manager takes frees from
// any thread. The wrapper's field keeps the old address.
void Cleanup(MonoObject* self)
{
    AnimationCurve* curve = static_cast<AnimationCurve*>(GetPointerWrapperAddress(self));
    // A wrapper whose Init never ran still has 0 in its field, since the runtime clears new
    // objects. Returning early also keeps the live count balanced.
    if (curve == nullptr)
        return;
    delete curve;
    gLiveCurves.fetch_sub(1, std::memory_order_relaxed);
}

float Evaluate(MonoObject* self, float time)
{
    return CurveOf(self).Evaluate(time);
}

// Gives the script a new array on each call. Edits to it do not reach the curve until the script
// passes it back to SetKeys.
MonoArray* GetKeys(MonoObject* self)
{
    const AnimationCurve& curve = CurveOf(self);
    const int count = curve.GetKeyCount();
    MonoArray* keys =
        mono_array_new(mono_domain_get(), GetScriptingClassTable().GetClass(kScriptingKeyframe), uintptr_t(count));
    // An empty curve yields an array of length 0, not null; only the copy is skipped.
    if (keys != nullptr && count != 0)
        memcpy(mono_array_addr_with_size(keys, sizeof(Keyframe), 0), curve.GetKeys().data(),
               std::size_t(count) * sizeof(Keyframe));
    return keys;
}

// Only time and value come from the script, whereas the overload below takes a complete Keyframe
// with its tangents.
int AddKey(MonoObject* self, float time, float value)
{
    return CurveOf(self).AddSmoothedKey(time, value);
}

int INTERNAL_CALL_AddKey_Internal(MonoObject* self, const Keyframe* key)
{
    return CurveOf(self).AddKey(*key);
}

// The index is checked before the key is used. The 0 after a failed check is only a filler beside
// the raised exception, not a key position.
int INTERNAL_CALL_MoveKey(MonoObject* self, int index, const Keyframe* key)
{
    AnimationCurve& curve = CurveOf(self);
    if (!CheckKeyIndex(curve, index))
        return 0;
    return curve.MoveKey(index, *key);
}

void RemoveKey(MonoObject* self, int index)
{
    AnimationCurve& curve = CurveOf(self);
    // EraseKeys takes a half-open range, so index 2 passes 2 and 3 and removes just that one key.
    if (CheckKeyIndex(curve, index))
        curve.EraseKeys(index, index + 1);
}

Keyframe GetKey_Internal(MonoObject* self, int index)
{
    const AnimationCurve& curve = CurveOf(self);
    // The default Keyframe only fills the return value when the index is refused.
    if (!CheckKeyIndex(curve, index))
        return Keyframe();
    return curve.GetKey(index);
}

// Gives the same count that CheckKeyIndex tests against, so 0 to length minus 1 are the valid
// indices until keys are added or removed.
int get_length(MonoObject* self)
{
    return CurveOf(self).GetKeyCount();
}

void SmoothTangents(MonoObject* self, int index, float weight)
{
    AnimationCurve& curve = CurveOf(self);
    if (CheckKeyIndex(curve, index))
        curve.SmoothTangents(index, weight);
}

int get_preWrapMode(MonoObject* self)
{
    return CurveOf(self).GetPreWrapMode();
}

// The wrap mode passes as a plain integer; checking or mapping it is left to the curve, as with
// the post-wrap setter.
void set_preWrapMode(MonoObject* self, int wrapMode)
{
    CurveOf(self).SetPreWrapMode(wrapMode);
}

int get_postWrapMode(MonoObject* self)
{
    return CurveOf(self).GetPostWrapMode();
}

void set_postWrapMode(MonoObject* self, int wrapMode)
{
    CurveOf(self).SetPostWrapMode(wrapMode);
}
} // namespace

int GetLiveScriptAnimationCurveCount()
{
    // A momentary value: finalizers may lower it at any time, so curves the script has dropped
    // still count until their Cleanup has run.
    return gLiveCurves.load(std::memory_order_relaxed);
}

// The method names are matched as text by the runtime. Init, SetKeys and Cleanup form the lifetime
// of a curve and must stay registered together, or wrappers would be left without a curve or never
// free it.
void RegisterAnimationCurveBindings()
{
    AddInternalCall("OrvexEngine.AnimationCurve::Init", &Init);
    AddInternalCall("OrvexEngine.AnimationCurve::Cleanup", &Cleanup);
    AddInternalCall("OrvexEngine.AnimationCurve::Evaluate", &Evaluate);
    AddInternalCall("OrvexEngine.AnimationCurve::SetKeys", &SetKeys);
    AddInternalCall("OrvexEngine.AnimationCurve::GetKeys", &GetKeys);
    AddInternalCall("OrvexEngine.AnimationCurve::AddKey", &AddKey);
    AddInternalCall("OrvexEngine.AnimationCurve::INTERNAL_CALL_AddKey_Internal", &INTERNAL_CALL_AddKey_Internal);
    AddInternalCall("OrvexEngine.AnimationCurve::INTERNAL_CALL_MoveKey", &INTERNAL_CALL_MoveKey);
    AddInternalCall("OrvexEngine.AnimationCurve::RemoveKey", &RemoveKey);
    AddInternalCall("OrvexEngine.AnimationCurve::GetKey_Internal", &GetKey_Internal);
    AddInternalCall("OrvexEngine.AnimationCurve::get_length", &get_length);
    AddInternalCall("OrvexEngine.AnimationCurve::SmoothTangents", &SmoothTangents);
    AddInternalCall("OrvexEngine.AnimationCurve::get_preWrapMode", &get_preWrapMode);
    AddInternalCall("OrvexEngine.AnimationCurve::set_preWrapMode", &set_preWrapMode);
    AddInternalCall("OrvexEngine.AnimationCurve::get_postWrapMode", &get_postWrapMode);
    AddInternalCall("OrvexEngine.AnimationCurve::set_postWrapMode", &set_postWrapMode);
}
