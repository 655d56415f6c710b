namespace OrvexEngine
{
// What a layout constraint sets. Kinds 8 to 12 are accepted and change
// nothing.
public enum GUILayoutConstraintKind
{
    FixedWidth = 0,
    FixedHeight = 1,
    MinWidth = 2,
    MaxWidth = 3,
    MinHeight = 4,
    MaxHeight = 5,
    StretchWidth = 6,
    StretchHeight = 7,
    Ignored8 = 8,
    Ignored9 = 9,
    Ignored10 = 10,
    Ignored11 = 11,
    Ignored12 = 12,
    Spacing = 13,
}
}
