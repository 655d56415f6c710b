#pragma once

#include "tools/GameAssets/RgbaImage.h"

// The looks of the game's art, drawn in code: flat and soft sprites, the
// aim line's dash, and the faces of panels and buttons. Edges are smoothed by
// 4 × 4 samples a texel, so the same call always gives the same texels.
class ArtLooks
{
public:
    // Opaque white.
    static RgbaImage White(int size);
    // White whose alpha falls smoothly from 1 at the centre to 0 at the rim
    // of the inscribed circle.
    static RgbaImage SoftDot(int size);
    // One dash along x: white with rounded ends over the first half of the
    // width, clear over the second.
    static RgbaImage AimDash(int width, int height);
    // A flip-book of 2 × 2 cells of cell × cell texels: a soft dot that swells
    // and shrinks (full, three quarters, half, three quarters across), in
    // the order a sheet animator shows them (left to right, bottom row first).
    static RgbaImage TwinkleSheet(int cell);
    // size × size texels of white diagonal wave bands on a faint ground that
    // tile seamlessly both ways: a surface to scroll.
    static RgbaImage Ripples(int size);

    // Faces of size × size texels with corners rounded by radius texels and
    // a rim rimWidth texels wide; the fill shades from top to bottom.
    struct Face
    {
        double radius;
        double rimWidth;
        Rgba rim;
        Rgba fillTop;
        Rgba fillBottom;
    };
    static RgbaImage RoundedFace(int size, const Face& face);
    // The same face inside the inscribed circle (radius unused).
    static RgbaImage RoundFace(int size, const Face& face);
    // A strip: the rim along the top and bottom edges only, square ends.
    static RgbaImage StripFace(int size, const Face& face);

    // The faces of the game: a dark panel, a light panel, a button, the
    // button pushed in, the in-level bar.
    static const Face kPanel;
    static const Face kLightPanel;
    static const Face kButton;
    static const Face kPressedButton;
    static const Face kBar;
};
