#include "Runtime/Animation/AnimationRegistration.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace
{
// A curve field of a script: every kind makes a missing managed curve first.
// Without an owner (the type tree of an array's element class) the curve is
// described from its type alone; a managed curve without an engine curve
// (its constructor failed) transfers as the empty curve, so that reading and
// writing stay in step.
template <class TransferFunction>
void TransferScriptCurve(MonoObject* owner, MonoClassField* field, const char* name, TransferFunction& transfer)
{
    AnimationCurve* curve = GetOrCreateScriptAnimationCurve(field, owner);
    AnimationCurve empty;
    transfer.Transfer(curve != nullptr ? *curve : empty, name, kScriptFieldMetaFlags);
}
} // namespace

void RegisterAnimationClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDAnimationClip, &AnimationClip::RegisterClass,
                                     &AnimationClip::InitializeClass, &AnimationBinder::CleanupClass);
    Object::RegisterClassIDCallbacks(kClassIDAnimation, &Animation::RegisterClass, &Animation::InitializeClass,
                                     nullptr);
    Object::RegisterClassIDCallbacks(kClassIDAnimationManager, &AnimationManager::RegisterClass,
                                     &AnimationManager::InitializeClass, &AnimationManager::CleanupClass);
    ScriptAnimationCurveSeams& seams = GetScriptAnimationCurveSeams();
    seams.write = &TransferScriptCurve<BinaryWriteTransfer>;
    seams.read = &TransferScriptCurve<BinaryReadTransfer>;
    seams.remap = &TransferScriptCurve<PPtrRemapTransfer>;
    seams.typeTree = &TransferScriptCurve<TypeTreeTransfer>;
}
