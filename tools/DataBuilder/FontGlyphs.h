#pragma once

// The readable glyph form of a bitmap font. A font (class "Font", in
// "objects") may give its glyphs as pictures beside its "fields":
//
//   "glyphs": {
//     "texture": 10103,              the local ID of a "Texture2D" of this file
//     "height": 11,                  rows of every glyph picture (1 to 64)
//     "characters": [
//       { "code": "A", "advance": 6, "rows": [".##..", "#..#.", ...] },
//       { "code": 32, "advance": 4, "rows": [] },
//       ...
//     ]
//   }
//
// "code" is a character of one byte (32 to 126) or a code from 0 to 65535;
// every code once. "rows" is empty (a glyph without picture) or "height"
// strings of '.' (clear) and '#' (set), all of one length from 1 to 64: the
// glyph's width. "advance" (0 to 1024, default width + 1) is how far the pen
// moves. The builder packs the pictures into the texture (alpha only, rows of
// glyphs one pixel apart) and gives the font one record per character: the
// quad from the pen's line down by "height" (a negative height), the
// picture's place in the texture, the advance. The font becomes a table font
// (not a grid font); the fields it fills ("m_CharacterRects", "m_Texture",
// "m_GridFont" of the font; the size, format and pixels of the texture) are
// refused in "fields".

#include "tools/DataBuilder/DataDescription.h"

#include <nlohmann/json_fwd.hpp>

#include <set>
#include <string>
#include <vector>

// Checks the glyph form of font (described at where) and fills the fields of
// the font and of its texture, which objects must hold and which no other
// glyph form of the file took (claimedTextures, the local IDs taken so far;
// the texture is added). Throws DataError naming the place and the check that
// failed.
void ExpandFontGlyphs(const nlohmann::json& glyphs, ObjectDescription& font, std::vector<ObjectDescription>& objects,
                      std::set<SInt32>& claimedTextures, const std::string& where);
