/*
 * Writes a clip's curves straight into the fields of a hierarchy for one moment in time. The time
 * is wrapped once and shared by the loops, which handle rotations, positions, scales and then
 * float curves. A curve is bound by path and attribute below the root transform, sampled and
 * stored through the bound pointer, and the object written is then notified; material values go
 * through SetBoundMaterialValue instead.
 */
#include "Runtime/Animation/SampleAnimation.h"

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationWrapTime.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// A key for one-shot binding: equality is never asked, so no hash.
CurveBindingKey MakeOneShotKey(const std::string& path, int classID, const char* attribute, MonoScript* script)
{
    // The key borrows the characters of path and attribute, so both strings must outlive the
    // BindCurve call.
    CurveBindingKey key;
    key.path = path.c_str();
    key.classID = classID;
    key.attribute = attribute;
    key.script = script;
    return key;
}

template <class Curves>
void SampleVector3Curves(AnimationBinder& binder, Transform& root, Curves& curves, const char* attribute, float time)
{
    for (Vector3Curve& curve : curves)
    {
        if (curve.curve.GetKeyCount() < 2)
            continue;
        BoundCurve bound;
        if (!binder.BindCurve(MakeOneShotKey(curve.path, kClassIDTransform, attribute, nullptr), root, bound))
            continue;
        *static_cast<Vector3f*>(bound.targetPointer) = curve.curve.SampleClamped(time);
        // The value was stored through a raw pointer, so this call is what tells the object about
        // the change.
        bound.targetObject->AfterLoad(kAfterLoadDefault);
    }
}
} // namespace

void SampleAnimationOnGameObject(Orvex::GameObject& gameObject, AnimationClip& clip, float time, int wrapMode)
{
    const std::pair<float, float> range = clip.GetRange();
    const float wrapped = WrapTime(time, range.first, range.second, wrapMode);
    Transform* root = gameObject.QueryTransform();
    if (root == nullptr)
        return;
    AnimationBinder& binder = GetAnimationBinder();

    // Rotations have their own loop because the sampled value is normalized before it is stored; a
    // blend of two unit quaternions is generally not of unit length.
    for (QuaternionCurve& curve : clip.GetRotationCurves())
    {
        if (curve.curve.GetKeyCount() < 2)
            continue;
        BoundCurve bound;
        if (!binder.BindCurve(MakeOneShotKey(curve.path, kClassIDTransform, "m_LocalRotation", nullptr), *root, bound))
            continue;
        *static_cast<Quaternionf*>(bound.targetPointer) = NormalizeSafeQuaternion(curve.curve.SampleClamped(wrapped));
        bound.targetObject->AfterLoad(kAfterLoadDefault);
    }
    SampleVector3Curves(binder, *root, clip.GetPositionCurves(), "m_LocalPosition", wrapped);
    SampleVector3Curves(binder, *root, clip.GetScaleCurves(), "m_LocalScale", wrapped);

    for (FloatCurve& curve : clip.GetFloatCurves())
    {
        if (curve.curve.GetKeyCount() < 2)
            continue;
        BoundCurve bound;
        if (!binder.BindCurve(MakeOneShotKey(curve.path, curve.classID, curve.attribute.c_str(), curve.script), *root,
                              bound))
            continue;
        const float value = curve.curve.SampleClamped(wrapped);
        switch (bound.targetType)
        {
        case kBindFloat:
            *static_cast<float*>(bound.targetPointer) = value;
            bound.targetObject->AfterLoad(kAfterLoadDefault);
            break;
        // The field is one byte, set to 1 outside a narrow band around zero: 0.5 and -0.5 give 1,
        // 0.0005 gives 0.
        case kBindFloatToBool:
            *static_cast<UInt8*>(bound.targetPointer) = value > 0.001F || value < -0.001F ? 1 : 0;
            bound.targetObject->AfterLoad(kAfterLoadDefault);
            break;
        default:
            // Target types below kBindMaterialFloat that have no case above are left unwritten.
            if (GetBindingKind(bound.targetType) >= kBindMaterialFloat)
            {
                MaterialBinding binding;
                binding.materialIndex = bound.targetIndex;
                // The casts are unchecked: they rely on material kinds being bound to a Renderer.
                binding.renderer = static_cast<Renderer*>(static_cast<Orvex::Component*>(bound.targetObject));
                SetBoundMaterialValue(binding, bound, value);
            }
            break;
        }
    }
}
