using System;

// A record that scenes carry without content: six reserved slots of the
// stored layout, zero unless the data sets them. Its constructor sets nothing.
[Serializable]
public class EmptyRecord
{
    public int reserved0;
    public int reserved1;
    public int reserved2;
    public int reserved3;
    public int reserved4;
    public int reserved5;

    public EmptyRecord() {}
}
