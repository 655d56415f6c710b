// Where a text block sits relative to its object's origin. The value is
// 3 × row + column: rows top 0, middle 1, bottom 2; columns left 0, centre 1,
// right 2.
public enum TextAnchorPoint
{
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
}
