namespace OrvexEngine
{
// A size constraint a caller attaches to a laid-out control or group. The
// value is a boxed float for the sizes (kinds 0 to 5) and a boxed int for the
// stretch counts and the spacing (kinds 6, 7 and 13); it is unboxed exactly,
// so a value of the other type raises InvalidCastException where it is read.
public sealed class GUILayoutConstraint
{
    public GUILayoutConstraintKind Kind;
    public object Value;

    public GUILayoutConstraint(GUILayoutConstraintKind kind, object value)
    {
        Kind = kind;
        Value = value;
    }
}
}
