using System;
using OrvexEngine;

// One character of a bitmap font: where its quad sits relative to the pen
// and the baseline, which rectangle of the font texture it shows, its
// corners in the style texture space and how far it moves the pen. Distances
// are font units; the text's scale turns them into object units.
[Serializable]
public class BitmapGlyph
{
    // The second texture coordinates of the quad's four corners (in the
    // text's vertex order) within style variant 0; a variant adds its offset
    // on u.
    public Vector2[] styleCorners = new Vector2[4];
    // One corner of the quad relative to the pen and the baseline (z unused).
    public Vector3 positionMin;
    // The opposite corner (z unused).
    public Vector3 positionMax;
    // The texture corner drawn at positionMin (w unused).
    public Vector3 uvMin;
    // The texture corner drawn at positionMax (w unused).
    public Vector3 uvMax;
    // The pen's advance after the glyph.
    public float advance;
}
