// What an EmitterToggle's pulse does to its particle emitter; other values
// do nothing.
public enum EmitterToggleMode
{
    None = 0,
    // On at the pulse, off at the revert.
    OnThenOff = 1,
    // Off at the pulse, on at the revert.
    OffThenOn = 2,
}
