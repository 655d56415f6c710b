/*
 * Holds the font's pictures as text art and turns them into atlas texels and a glyph table. The
 * constructor checks the designs, pads them to 9 rows and notes which picture each code uses;
 * lookups by code go through that index, with picture 0, the box, as the fallback. DrawInto copies
 * the pictures into a grid of cells and remembers their corners. GlyphTableFields turns those
 * corners into texture coordinates, so it has to run after DrawInto and with an atlas of the same
 * size.
 */
#include "tools/GameAssets/PixelFont.h"

#include <stdexcept>

namespace
{
// The picture of codes that have none of their own.
const int kBoxCode = -1;

// One picture as typed in, before the constructor has checked and padded it.
struct GlyphDesign
{
    // An ASCII code from 32 to 126, or kBoxCode.
    int code;
    std::vector<std::string> rows;
};

// Drawn for this font: '#' set, '.' clear; 7 rows end on the baseline, 9
// rows add the descender.
const std::vector<GlyphDesign>& GlyphDesigns()
{
    // The box has to stay first, because index 0 is what codes without a picture resolve to. The
    // order of the others is free, though it decides which atlas cell each one gets.
    static const std::vector<GlyphDesign> designs = {
        {kBoxCode, {"#####", "#...#", "#...#", "#...#", "#...#", "#...#", "#####"}},
        {' ', {"..", "..", "..", "..", "..", "..", ".."}},
        {'!', {"#", "#", "#", "#", "#", ".", "#"}},
        {'"', {"#.#", "#.#", "...", "...", "...", "...", "..."}},
        {'#', {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."}},
        {'$', {"..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."}},
        {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}},
        {'&', {".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"}},
        {'\'', {"#", "#", ".", ".", ".", ".", "."}},
        {'(', {"..#", ".#.", "#..", "#..", "#..", ".#.", "..#"}},
        {')', {"#..", ".#.", "..#", "..#", "..#", ".#.", "#.."}},
        {'*', {".....", "..#..", "#.#.#", ".###.", "#.#.#", "..#..", "....."}},
        {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
        {',', {"..", "..", "..", "..", "..", ".#", ".#", "#.", ".."}},
        {'-', {"....", "....", "....", "####", "....", "....", "...."}},
        {'.', {".", ".", ".", ".", ".", ".", "#"}},
        {'/', {"....#", "...#.", "...#.", "..#..", ".#...", ".#...", "#...."}},
        {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
        {'1', {".#.", "##.", ".#.", ".#.", ".#.", ".#.", "###"}},
        {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
        {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
        {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
        {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
        {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
        {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
        {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
        {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
        {':', {".", ".", ".", "#", ".", ".", "#"}},
        {';', {"..", "..", "..", ".#", "..", "..", ".#", "#.", ".."}},
        {'<', {"...#", "..#.", ".#..", "#...", ".#..", "..#.", "...#"}},
        {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
        {'>', {"#...", ".#..", "..#.", "...#", "..#.", ".#..", "#..."}},
        {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
        {'@', {".###.", "#...#", "#.###", "#.#.#", "#.###", "#....", ".###."}},
        {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
        {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
        {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
        {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
        {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
        {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'I', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
        {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
        {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
        {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
        {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
        {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
        {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
        {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
        {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
        {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
        {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
        {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
        {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
        {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
        {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
        {'[', {"###", "#..", "#..", "#..", "#..", "#..", "###"}},
        {'\\', {"#....", ".#...", ".#...", "..#..", "...#.", "...#.", "....#"}},
        {']', {"###", "..#", "..#", "..#", "..#", "..#", "###"}},
        {'^', {"..#..", ".#.#.", "#...#", ".....", ".....", ".....", "....."}},
        {'_', {".....", ".....", ".....", ".....", ".....", ".....", ".....", "#####", "....."}},
        {'`', {"#.", ".#", "..", "..", "..", "..", ".."}},
        {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
        {'b', {"#....", "#....", "####.", "#...#", "#...#", "#...#", "####."}},
        {'c', {"....", "....", ".###", "#...", "#...", "#...", ".###"}},
        {'d', {"....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"}},
        {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
        {'f', {"..##", ".#..", "###.", ".#..", ".#..", ".#..", ".#.."}},
        {'g', {".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#", ".###."}},
        {'h', {"#....", "#....", "####.", "#...#", "#...#", "#...#", "#...#"}},
        {'i', {"#", ".", "#", "#", "#", "#", "#"}},
        {'j', {"..#", "...", "..#", "..#", "..#", "..#", "..#", "#.#", ".#."}},
        {'k', {"#...", "#...", "#..#", "#.#.", "##..", "#.#.", "#..#"}},
        {'l', {"#.", "#.", "#.", "#.", "#.", "#.", ".#"}},
        {'m', {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"}},
        {'n', {".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#"}},
        {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
        {'p', {".....", ".....", "####.", "#...#", "#...#", "#...#", "####.", "#....", "#...."}},
        {'q', {".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#", "....#"}},
        {'r', {"....", "....", "#.##", "##..", "#...", "#...", "#..."}},
        {'s', {"....", "....", ".###", "#...", ".##.", "...#", "###."}},
        {'t', {".#..", ".#..", "###.", ".#..", ".#..", ".#..", "..##"}},
        {'u', {".....", ".....", "#...#", "#...#", "#...#", "#...#", ".####"}},
        {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
        {'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."}},
        {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
        {'y', {".....", ".....", "#...#", "#...#", "#...#", "#...#", ".####", "....#", ".###."}},
        {'z', {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"}},
        {'{', {"..##", ".#..", ".#..", "#...", ".#..", ".#..", "..##"}},
        {'|', {"#", "#", "#", "#", "#", "#", "#", "#", "."}},
        {'}', {"##..", "..#.", "..#.", "...#", "..#.", "..#.", "##.."}},
        {'~', {".....", ".....", ".#...", "#.#.#", "...#.", ".....", "....."}},
    };
    return designs;
}

// Names a design for the exception messages, by number because a space or a quote would be hard to
// read there: 'A' gives "character 65".
std::string NameOf(int code)
{
    return code == kBoxCode ? std::string("the box") : "character " + std::to_string(code);
}
} // namespace

// Nine rows of 0.1 make a quad 0.9 high, a little less than the line height of 1.
const double PixelFont::kPixel = 0.1;
const double PixelFont::kBaseline = 0.15;

// Every code starts out mapped to picture 0, so the control codes 0 to 31, which no design may
// claim, show the box without further work.
PixelFont::PixelFont() : m_PictureOfCode(kCodeCount, 0)
{
    std::vector<bool> designed(kCodeCount, false);
    for (const GlyphDesign& design : GlyphDesigns())
    {
        const std::string name = NameOf(design.code);
        // This range check must come before the code is used as an index into designed and
        // m_PictureOfCode.
        if (design.code != kBoxCode && (design.code < 32 || design.code >= kCodeCount))
            throw std::logic_error(name + " is not a printable ASCII character.");
        if (design.code != kBoxCode && designed[std::size_t(design.code)])
            throw std::logic_error(name + " has two pictures.");
        // Once this has passed there is at least one row, so reading rows[0] below is valid.
        if (design.rows.size() != 7 && design.rows.size() != std::size_t(kRows))
            throw std::logic_error(name + " has " + std::to_string(design.rows.size()) + " rows, not 7 or 9.");
        const std::size_t width = design.rows[0].size();
        // The width may be 1 to 7 texels. A width of 8 would fill the cell and leave no clear
        // column before the next picture.
        if (width == 0 || width >= std::size_t(kCellWidth))
            throw std::logic_error(name + " is " + std::to_string(width) + " texels wide.");
        Picture picture{design.code, design.rows};
        // A 7-row picture ends on the baseline, so the two rows added at the end are an empty
        // descender. From here on every picture has kRows rows, which DrawInto and IsSet rely on
        // when they index them.
        picture.rows.resize(std::size_t(kRows), std::string(width, '.'));
        for (const std::string& row : picture.rows)
        {
            // The first row set the width, so a mistyped row that is too short or too long is
            // caught here, as is a stray character.
            if (row.size() != width || row.find_first_not_of("#.") != std::string::npos)
                throw std::logic_error(name + " has a row \"" + row + "\" unlike its first.");
        }
        if (design.code != kBoxCode)
        {
            designed[std::size_t(design.code)] = true;
            // The picture is pushed just below, so the present size is the index it will get.
            m_PictureOfCode[std::size_t(design.code)] = int(m_Pictures.size());
        }
        m_Pictures.push_back(std::move(picture));
    }
    if (m_Pictures.empty() || m_Pictures[0].code != kBoxCode)
        throw std::logic_error("the box must be the first picture.");
    // With every code from 32 to 126 proved to have a design, the box can only stand for codes
    // outside that range.
    for (int code = 32; code < kCodeCount; ++code)
    {
        if (!designed[std::size_t(code)])
            throw std::logic_error(NameOf(code) + " has no picture.");
    }
}

int PixelFont::BlockWidth() const
{
    return kCellsPerRow * kCellWidth;
}

int PixelFont::BlockHeight() const
{
    // Rounds up so that a partly filled last row still counts: 96 pictures give (96 + 15) / 16 = 6
    // rows, a block 60 texels high and 128 wide.
    const int rows = (int(m_Pictures.size()) + kCellsPerRow - 1) / kCellsPerRow;
    return rows * kCellHeight;
}

// The atlas needs BlockWidth by BlockHeight texels free from (left, top). Set drops what falls
// outside without an error, yet the corners are recorded all the same.
void PixelFont::DrawInto(RgbaImage& atlas, int left, int top)
{
    // Only the latest drawing counts: a second call replaces the corners of the first.
    m_CellLeft.clear();
    m_CellTop.clear();
    for (std::size_t index = 0; index < m_Pictures.size(); ++index)
    {
        // One clear texel before the picture on each axis.
        const int cellLeft = left + int(index % kCellsPerRow) * kCellWidth + 1;
        // Picture 34 with the block at (0, 0) goes to column 2 of row 2, so its corner is 2 * 8 +
        // 1 = 17 across and 2 * 10 + 1 = 21 down.
        const int cellTop = top + int(index / kCellsPerRow) * kCellHeight + 1;
        m_CellLeft.push_back(cellLeft);
        m_CellTop.push_back(cellTop);
        const Picture& picture = m_Pictures[index];
        for (int row = 0; row < kRows; ++row)
        {
            const std::string& texels = picture.rows[std::size_t(row)];
            for (std::size_t column = 0; column < texels.size(); ++column)
            {
                const bool set = texels[column] == '#';
                // Clear texels are white too, with alpha 0, so that filtering between a set and a
                // clear texel fades the alpha without darkening the colour. The gaps between
                // pictures are not written and keep what the atlas held.
                atlas.Set(cellLeft + int(column), cellTop + row, Rgba{255, 255, 255, std::uint8_t(set ? 255 : 0)});
            }
        }
    }
}

const PixelFont::Picture& PixelFont::PictureOf(int code) const
{
    // Negative codes are caught here as well, before the cast to an unsigned index could turn them
    // into huge ones.
    if (code < 0 || code >= kCodeCount)
        return m_Pictures[0];
    return m_Pictures[std::size_t(m_PictureOfCode[std::size_t(code)])];
}

int PixelFont::Width(int code) const
{
    return int(PictureOf(code).rows[0].size());
}

bool PixelFont::IsSet(int code, int column, int row) const
{
    const Picture& picture = PictureOf(code);
    // Anything outside the picture reads as clear, so a caller may probe neighbouring texels
    // without checking the width first.
    if (row < 0 || row >= kRows || column < 0 || column >= int(picture.rows[0].size()))
        return false;
    return picture.rows[std::size_t(row)][std::size_t(column)] == '#';
}

nlohmann::json PixelFont::GlyphTableFields(const RgbaImage& atlas) const
{
    // Before DrawInto the corner lists are empty while there are pictures, so a call in the wrong
    // order ends here.
    if (m_CellLeft.size() != m_Pictures.size())
        throw std::logic_error("the font's glyph table needs the pictures drawn into an atlas first.");
    const double width = atlas.Width();
    const double height = atlas.Height();
    nlohmann::json glyphs = nlohmann::json::array();
    // An entry's place in the array is its character code, so codes without a picture need an
    // entry too and none may be skipped.
    for (int code = 0; code < kCodeCount; ++code)
    {
        // Has to pick the same picture as Width(code), or the quad's size and its texture
        // rectangle would belong to different glyphs.
        const std::size_t picture = code < 32 ? 0 : std::size_t(m_PictureOfCode[std::size_t(code)]);
        const int texels = Width(code);
        const double left = m_CellLeft[picture];
        // Texture rows count from the bottom of the atlas.
        const double bottom = height - (m_CellTop[picture] + kRows);
        // The quad starts two descender rows under the baseline: 0.15 - 0.2 = -0.05.
        const double below = kBaseline - 2 * kPixel;
        // 'A' is picture 34 and 5 texels wide. In a 128 by 128 atlas with the block at (0, 0),
        // bottom is 128 - (21 + 9) = 98, so u runs from 17/128 to 22/128 and v from 98/128 to
        // 107/128. The quad is 0.5 wide and the advance 0.6.
        glyphs.push_back({
            {"positionMin", {0.0, below, 0.0}},
            {"positionMax", {texels * kPixel, below + kRows * kPixel, 0.0}},
            {"uvMin", {left / width, bottom / height, 0.0}},
            {"uvMax", {(left + texels) / width, (bottom + kRows) / height, 0.0}},
            {"advance", (texels + 1) * kPixel},
            // The quad's corners in the text's vertex order; read only by a
            // font with styles.
            {"styleCorners", {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}}},
        });
    }
    return {
        {"glyphs", std::move(glyphs)},
        {"kerningPairs", nlohmann::json::array()},
        {"lineHeight", 1.0},
        {"hasStyles", false},
        {"styleCount", 1},
    };
}
