// The tokens JsonCodec's reader tells apart by the first character of what
// comes next (after whitespace).
enum JsonToken
{
    None = 0,
    CurlyOpen = 1,
    CurlyClose = 2,
    SquaredOpen = 3,
    SquaredClose = 4,
    Colon = 5,
    Comma = 6,
    String = 7,
    Number = 8,
    True = 9,
    False = 10,
    Null = 11,
}
