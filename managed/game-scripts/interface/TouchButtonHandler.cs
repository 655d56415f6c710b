// A handler of a touch button's events, called with the button.
public delegate void TouchButtonHandler(TouchButton button);
