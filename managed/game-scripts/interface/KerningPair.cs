using System;

// An extra advance, in font units, after the character first when second
// follows it (character codes).
[Serializable]
public class KerningPair
{
    public int first;
    public int second;
    public float amount;
}
