#pragma once

class AnimationClip;
namespace Orvex
{
class GameObject;
}

// Poses gameObject's hierarchy from clip at time wrapped into the clip's
// range by wrapMode, without an Animation component: every curve with two or
// more keys is bound on its own and its value written at once. Transforms
// and components whose fields were written get AfterLoad (0); material
// properties go to the renderer's own material copy. Curves that do not
// bind are skipped silently. Main thread.
void SampleAnimationOnGameObject(Orvex::GameObject& gameObject, AnimationClip& clip, float time, int wrapMode);
