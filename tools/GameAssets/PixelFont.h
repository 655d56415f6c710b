#pragma once

#include "tools/GameAssets/RgbaImage.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// The game's pixel font: a picture of every printable ASCII character
// (32 to 126) and a hollow box for every other code, drawn into an atlas and
// described as the glyph table of the game's BitmapFont.
//
// Pictures are 9 rows high: 7 rows from the capital height down to the
// baseline, then 2 rows of descender; widths vary by character. In font units
// a line is 1 high and a picture row 0.1: the baseline sits 0.15 above the
// line's bottom, so a glyph's quad runs from −0.05 to 0.85 above the pen's
// line and capitals are centred 0.5 above it. The pen moves on by the width
// plus one clear column (0.1).
class PixelFont
{
public:
    static const int kRows = 9;
    // Texels a cell of the atlas block takes: the widest picture and one
    // clear column and row between cells, so no glyph samples another.
    static const int kCellWidth = 8;
    static const int kCellHeight = kRows + 1;
    static const int kCellsPerRow = 16;
    static const double kPixel;
    static const double kBaseline;

    // Checks the pictures: one for each printable character, every row of a
    // picture of one width of '#' and '.', 7 or 9 rows. Throws
    // std::logic_error naming the character otherwise.
    PixelFont();

    // The size of the atlas block that DrawInto fills.
    int BlockWidth() const;
    int BlockHeight() const;
    // Draws every picture (white, alpha 1 where set, 0 elsewhere) into the
    // atlas with the block's top-left texel at (left, top), and keeps where
    // each went for GlyphTableFields.
    void DrawInto(RgbaImage& atlas, int left, int top);
    // The fields of the BitmapFont (glyphs by character code, from 0 to 126;
    // codes beyond draw glyph 0, the box), for the atlas it was drawn into.
    nlohmann::json GlyphTableFields(const RgbaImage& atlas) const;

    // The picture's width in texels of a character code (the box's for codes
    // without a picture of their own).
    int Width(int code) const;
    // Whether texel (column, row) of the code's picture is set; row 0 is the
    // top (the capital height).
    bool IsSet(int code, int column, int row) const;

    // Character codes the table holds (0 to kCodeCount − 1).
    static const int kCodeCount = 127;

private:
    struct Picture
    {
        int code;
        std::vector<std::string> rows;
    };
    // The picture of the code: its own, else the box.
    const Picture& PictureOf(int code) const;

    std::vector<Picture> m_Pictures;
    // Index into m_Pictures by code.
    std::vector<int> m_PictureOfCode;
    // The top-left texel of each picture in the atlas, by picture index.
    std::vector<int> m_CellLeft;
    std::vector<int> m_CellTop;
};
