/*
 * Turns characters drawn as rows of '.' and '#' into plain fields of a font and of the texture it
 * names. ExpandFontGlyphs finds the texture, has TakeGlyph check each character, places the glyphs
 * in rows, then paints the pixels and makes one record per character. Both objects get their
 * fields only after the last check, so a DataError leaves their fields as they were. The caller's
 * claimedTextures set carries state between calls: fonts sharing a texture are caught only if they
 * are given the same set.
 */
#include "tools/DataBuilder/FontGlyphs.h"

#include "tools/DataBuilder/DataError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
using nlohmann::json;

const int kMaximumHeight = 64;
// Must not exceed kTextureWidth: a glyph moved to a new row is placed there without a second width
// test.
const int kMaximumWidth = 64;
const std::size_t kMaximumCharacters = 4096;
const double kMaximumAdvance = 1024.0;
// The texture is this wide; its height is the next power of two that holds
// every row of glyphs, at most kMaximumTextureHeight.
const int kTextureWidth = 128;
// Itself a power of two, so glyph rows may use the full 1024 before the rounded height goes over
// it.
const int kMaximumTextureHeight = 1024;
// Alpha only.
const int kAlpha8Format = 1;

// A description that gives one of these fields itself is refused, so its value is never silently
// overwritten.
const char* const kFontFieldsFilled[] = {"m_CharacterRects", "m_Texture", "m_GridFont"};
const char* const kTextureFieldsFilled[] = {"m_Width",         "m_Height",     "m_CompleteImageSize", "m_MipMap",
                                            "m_TextureFormat", "m_ImageCount", "m_TextureDimension",  "image data"};

// One checked character. TakeGlyph fills all but x and y, which the placing loop in
// ExpandFontGlyphs sets.
struct Glyph
{
    int code = 0;
    // How far the pen moves on, in pixels; independent of the picture's width.
    double advance = 0.0;
    int width = 0;
    // Row 0 is the picture's top row.
    std::vector<std::string> rows;
    // Its place in the texture.
    int x = 0;
    // Counted in texture rows, so it is the glyph's lowest row, not its top one.
    int y = 0;
};

// Reads a whole number within both bounds, which must fit an int for the final cast to keep the
// value. A number written as 3.0 is a float to the JSON library and is refused.
int TakeWhole(const json& value, long long lowest, long long highest, const std::string& where, const char* what)
{
    // The kind is tested first: get on a string would throw the JSON library's own error instead
    // of a DataError that names the place.
    if (!value.is_number_integer() || value.get<long long>() < lowest || value.get<long long>() > highest)
        throw DataError(where, std::string("expected ") + what + ", a whole number from " + std::to_string(lowest) +
                                   " to " + std::to_string(highest) + ".");
    return int(value.get<long long>());
}

// Accepts "A" or 65 for the same character. Characters beyond ASCII take several bytes in a JSON
// string and so must be given by number.
int TakeCode(const json& value, const std::string& where)
{
    if (value.is_string())
    {
        const std::string text = value.get<std::string>();
        if (text.size() != 1 || text[0] < 32 || text[0] > 126)
            throw DataError(where, "expected one printable ASCII character (or a code from 0 to 65535).");
        return text[0];
    }
    return TakeWhole(value, 0, 65535, where, "a character code");
}

Glyph TakeGlyph(const json& value, int height, const std::string& where)
{
    if (!value.is_object())
        throw DataError(where, "expected an object.");
    CheckDescriptionKeys(value, {"code", "advance", "rows"}, where);
    if (!value.contains("code") || !value.contains("rows"))
        throw DataError(where, "a character needs its \"code\" and its \"rows\".");
    Glyph glyph;
    glyph.code = TakeCode(value.at("code"), where + ".code");
    const json& rows = value.at("rows");
    if (!rows.is_array())
        throw DataError(where + ".rows", "expected an array of strings.");
    // An empty array is allowed: a character without a picture, such as a space, which only moves
    // the pen.
    if (!rows.empty() && rows.size() != std::size_t(height))
        throw DataError(where + ".rows", "expected " + std::to_string(height) + " rows (the font's height) or none; " +
                                             std::to_string(rows.size()) + " are given.");
    for (std::size_t index = 0; index < rows.size(); ++index)
    {
        const std::string rowWhere = where + ".rows[" + std::to_string(index) + "]";
        if (!rows[index].is_string())
            throw DataError(rowWhere, "expected a string of '.' and '#'.");
        const std::string row = rows[index].get<std::string>();
        if (row.empty() || row.size() > std::size_t(kMaximumWidth))
            throw DataError(rowWhere, "a row holds 1 to " + std::to_string(kMaximumWidth) + " pixels; " +
                                          std::to_string(row.size()) + " are given.");
        if (row.find_first_not_of(".#") != std::string::npos)
            throw DataError(rowWhere, "expected only '.' (clear) and '#' (set).");
        // The first row sets the width; the painting loop later reads that many columns from every
        // row.
        if (index > 0 && row.size() != glyph.rows.front().size())
            throw DataError(rowWhere, "every row of a character is as wide as its first (" +
                                          std::to_string(glyph.rows.front().size()) + " pixels), not " +
                                          std::to_string(row.size()) + ".");
        glyph.rows.push_back(row);
    }
    glyph.width = glyph.rows.empty() ? 0 : int(glyph.rows.front().size());
    // By default one clear pixel follows the picture: 5 columns advance 6. A character without
    // rows would advance only 1, so a space usually wants its own advance.
    glyph.advance = glyph.width + 1;
    if (value.contains("advance"))
    {
        const json& advance = value.at("advance");
        if (!advance.is_number() || !std::isfinite(advance.get<double>()) || advance.get<double>() < 0.0 ||
            advance.get<double>() > kMaximumAdvance)
            throw DataError(where + ".advance", "expected an advance from 0 to 1024.");
        glyph.advance = advance.get<double>();
    }
    return glyph;
}

void RefuseFilledFields(const json& fields, const char* const* names, std::size_t count, const std::string& where)
{
    for (std::size_t index = 0; index < count; ++index)
    {
        if (fields.contains(names[index]))
            throw DataError(where + "." + names[index], "the glyph form fills this field; leave it out.");
    }
}

json Rect(double x, double y, double width, double height)
{
    return json{{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}
} // namespace

// Changes font and the named texture in place; the texture must already be in objects. Throws
// DataError on any fault of the glyph form.
void ExpandFontGlyphs(const json& glyphs, ObjectDescription& font, std::vector<ObjectDescription>& objects,
                      std::set<SInt32>& claimedTextures, const std::string& where)
{
    if (font.className != "Font")
        throw DataError(where, "only a \"Font\" describes glyphs.");
    if (!glyphs.is_object())
        throw DataError(where, "expected an object.");
    CheckDescriptionKeys(glyphs, {"texture", "height", "characters"}, where);
    if (!glyphs.contains("texture") || !glyphs.contains("height") || !glyphs.contains("characters"))
        throw DataError(where, "the glyph form needs its \"texture\", its \"height\" and its \"characters\".");
    const int textureID = TakeWhole(glyphs.at("texture"), 1, 0x7fffffff, where + ".texture", "a local ID");
    const int height = TakeWhole(glyphs.at("height"), 1, kMaximumHeight, where + ".height", "a height in pixels");

    // Points into objects, so nothing may be added to that vector while it is in use.
    ObjectDescription* texture = nullptr;
    for (ObjectDescription& object : objects)
    {
        if (object.localID == textureID)
            texture = &object;
    }
    if (texture == nullptr)
        throw DataError(where + ".texture",
                        "the file has no object with the local ID " + std::to_string(textureID) + ".");
    if (texture->className != "Texture2D")
        throw DataError(where + ".texture", "the object " + std::to_string(textureID) + " is a \"" +
                                                texture->className + "\", not a \"Texture2D\".");
    // The claim is made before the characters are checked and stays in the set if a later check
    // throws.
    if (!claimedTextures.insert(textureID).second)
        throw DataError(where + ".texture",
                        "the texture " + std::to_string(textureID) + " holds the glyphs of another font already.");
    RefuseFilledFields(font.fields, kFontFieldsFilled, std::size(kFontFieldsFilled), font.where + ".fields");
    RefuseFilledFields(texture->fields, kTextureFieldsFilled, std::size(kTextureFieldsFilled),
                       texture->where + ".fields");

    const json& list = glyphs.at("characters");
    if (!list.is_array() || list.empty())
        throw DataError(where + ".characters", "expected a non-empty array of characters.");
    if (list.size() > kMaximumCharacters)
        throw DataError(where + ".characters", "a font holds at most " + std::to_string(kMaximumCharacters) +
                                                   " characters; " + std::to_string(list.size()) + " are given.");
    // Glyph indices count from the font's start offset.
    long long startOffset = 0;
    // A missing or non-integer offset counts as 0 here.
    if (font.fields.contains("m_AsciiStartOffset") && font.fields.at("m_AsciiStartOffset").is_number_integer())
        startOffset = font.fields.at("m_AsciiStartOffset").get<long long>();
    std::vector<Glyph> characters;
    std::set<int> codes;
    for (std::size_t index = 0; index < list.size(); ++index)
    {
        const std::string characterWhere = where + ".characters[" + std::to_string(index) + "]";
        Glyph glyph = TakeGlyph(list[index], height, characterWhere);
        // Compares codes after conversion, so "A" and 65 collide.
        if (!codes.insert(glyph.code).second)
            throw DataError(characterWhere + ".code", "the code " + std::to_string(glyph.code) + " is given twice.");
        // A lower code would give a negative index in its record.
        if (glyph.code < startOffset)
            throw DataError(characterWhere + ".code", "the code " + std::to_string(glyph.code) +
                                                          " lies below the font's m_AsciiStartOffset (" +
                                                          std::to_string(startOffset) + ").");
        characters.push_back(std::move(glyph));
    }

    // Rows of glyphs, left to right, one pixel apart.
    int x = 0;
    // x and y are the corner where the next glyph goes; y grows by the height plus one clear row.
    int y = 0;
    for (Glyph& glyph : characters)
    {
        // The gap after a glyph is not counted, so a glyph may end exactly at the right edge.
        // Glyphs 7 wide step by 8: the sixteenth starts at 120 and fits, the seventeenth would
        // need 128 + 7 and starts a new row.
        if (x + glyph.width > kTextureWidth)
        {
            x = 0;
            y += height + 1;
        }
        glyph.x = x;
        glyph.y = y;
        x += glyph.width + 1;
    }
    // Leaves out the gap below the last row: three rows of height 8 start at 0, 9 and 18 and use
    // 26, which rounds up to 32.
    const int used = y + height;
    int textureHeight = 1;
    while (textureHeight < used)
        textureHeight *= 2;
    if (textureHeight > kMaximumTextureHeight)
        throw DataError(where + ".characters", "the glyphs need " + std::to_string(used) + " rows of a " +
                                                   std::to_string(kTextureWidth) + "-pixel texture; at most " +
                                                   std::to_string(kMaximumTextureHeight) + " are possible.");

    // The picture's top row is the texture's higher row: texture rows count
    // up from v = 0.
    std::vector<int> pixels(std::size_t(kTextureWidth) * std::size_t(textureHeight), 0);
    json records = json::array();
    for (const Glyph& glyph : characters)
    {
        for (std::size_t row = 0; row < glyph.rows.size(); ++row)
        {
            // Flips the picture: with y 9 and height 8, row 0 lands in texture row 16 and row 7 in
            // row 9.
            const std::size_t textureRow = std::size_t(glyph.y + height - 1) - row;
            for (int column = 0; column < glyph.width; ++column)
                pixels[textureRow * kTextureWidth + std::size_t(glyph.x + column)] =
                    glyph.rows[row][std::size_t(column)] == '#' ? 255 : 0;
        }
        json record;
        // With a start offset of 32, code 65 gets index 33.
        record["index"] = glyph.code - startOffset;
        // In fractions of the texture: x 8 and width 7 give 0.0625 and 0.0546875. The height is
        // the font's even for a character without rows.
        record["uv"] = Rect(double(glyph.x) / kTextureWidth, double(glyph.y) / textureHeight,
                            double(glyph.width) / kTextureWidth, double(height) / textureHeight);
        // In pixels, with a negative height: the rectangle runs down from 0, while the uv
        // rectangle runs up.
        record["vert"] = Rect(0.0, 0.0, glyph.width, -height);
        // Holds the advance; the picture's width is in the two rectangles.
        record["width"] = glyph.advance;
        records.push_back(std::move(record));
    }

    font.fields["m_CharacterRects"] = std::move(records);
    font.fields["m_Texture"] = textureID;
    font.fields["m_GridFont"] = false;
    texture->fields["m_Width"] = kTextureWidth;
    texture->fields["m_Height"] = textureHeight;
    // One byte per pixel and no smaller mip levels, so the size is the pixel count: 128 by 32
    // gives 4096.
    texture->fields["m_CompleteImageSize"] = kTextureWidth * textureHeight;
    texture->fields["m_MipMap"] = false;
    texture->fields["m_TextureFormat"] = kAlpha8Format;
    texture->fields["m_ImageCount"] = 1;
    texture->fields["m_TextureDimension"] = 2;
    texture->fields["image data"] = std::move(pixels);
}
