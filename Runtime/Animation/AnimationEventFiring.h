#pragma once

class Animation;
class AnimationState;
struct AnimationEvent;

// Calls event's function on every script of animation's game object that has
// a method of that name, in component order, with the argument the method's
// one parameter asks for (none, float, int, string, enum, engine object or
// the event object itself). A wrong signature is logged per script; an
// exception is logged and the next script still receives the event; a
// returned enumerator starts a coroutine. Immediate destruction is refused
// during each call. False, calling nothing, when the game object is not
// active. Main thread.
bool FireAnimationEvent(AnimationEvent& event, AnimationState& state, Animation* animation);
