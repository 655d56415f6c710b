#pragma once

class Object;
namespace Orvex
{
class GameObject;
}

// How GameObject.SampleAnimation reaches the animation system: samples the
// clip (class 74) on the game object at the time, in the clip's own wrap
// mode. Empty until the animation area installs it; the binding then does
// nothing after its checks.
typedef void (*SampleAnimationFunction)(Orvex::GameObject& gameObject, Object& clip, float time);
void SetSampleAnimationFunction(SampleAnimationFunction function);
SampleAnimationFunction GetSampleAnimationFunction();
