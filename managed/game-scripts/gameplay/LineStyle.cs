using System;
using OrvexEngine;

// The aim line's colours for one body type. Scenes hold one per body type
// (the line-style selector picks the one of the selected body); the aim line
// keeps the style it was given last.
[Serializable]
public class LineStyle
{
    // The body prefab the style belongs to.
    public OrvexEngine.Object bodyType;
    // Colour at the launcher; the aim line replaces its alpha by the opacity.
    public Color startColor;
    // Colour at the end of the predicted path; alpha replaced alike.
    public Color endColor;
}
