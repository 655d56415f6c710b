using System;
using OrvexEngine;

// Turns a press and a release on its object's collider into the button
// messages broadcast to its object and children: the down message, the click
// message (after clicked is raised) and the cancel message (GameTexts).
//
// The touch router drives it: its press message enters the press entry, its
// end message the release entry and its exit message the cancel entry, so a
// tap clicks once and a finger that slides off cancels without a click. The
// router sends a touch's messages once per camera whose ray hits the object
// (it casts every camera's ray on one mask), so a button's collider must lie
// in one camera's ray only: the game's data keeps button colliders out of the
// other cameras' rays by placement, else a tap would click once per camera.
public class PressRelay : MonoBehaviour
{
    // BroadcastMessage option: no receiver required.
    const int DontRequireReceiver = 1;

    // Resets the input axes after a press and a click, so that no other
    // reader sees the same press.
    public bool consumeInput = true;
    // A press entered this relay and has not been released.
    public bool wasPressed;

    Action clickedHandlers;

    // Raised on a click, before the click message.
    public event Action clicked
    {
        add { clickedHandlers += value; }
        remove { clickedHandlers -= value; }
    }

    // The press entry: only for a press of mouse button 0 (held while a touch
    // is in progress) that began this frame.
    void OnFingerPress()
    {
        if (!Input.GetMouseButtonDown(0))
            return;
        wasPressed = true;
        Pressed();
    }

    // The release entry: clicks when mouse button 0 went up this frame or
    // after a press on this relay.
    void OnFingerEnd()
    {
        if (Input.GetMouseButtonUp(0) || wasPressed)
            Released();
        wasPressed = false;
    }

    // The cancel entry.
    void OnFingerExit() { Cancelled(); }

    public void Pressed()
    {
        BroadcastMessage(GameTexts.PressDownMessage, DontRequireReceiver);
        if (consumeInput)
            ButtonInput.ResetAxes();
    }

    public void Released()
    {
        if (clickedHandlers != null)
            clickedHandlers();
        BroadcastMessage(GameTexts.ClickMessage, DontRequireReceiver);
        if (consumeInput)
            ButtonInput.ResetAxes();
    }

    public void Cancelled() { BroadcastMessage(GameTexts.PressCancelMessage, DontRequireReceiver); }
}
