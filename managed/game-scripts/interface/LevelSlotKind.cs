// The kinds of slot of the level select. Declared with the slots; nothing
// reads the values.
public enum LevelSlotKind
{
    Level,
    Locked,
    Empty
}
