namespace OrvexEngine
{
// The engine's AnimationClip; its members come with the bindings of its own area.
public sealed class AnimationClip : Object {}
}
