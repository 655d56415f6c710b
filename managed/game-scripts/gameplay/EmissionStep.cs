using System;

// The particle emission (particles a second) for one count.
[Serializable]
public class EmissionStep
{
    public int key;
    public int emission;
}
