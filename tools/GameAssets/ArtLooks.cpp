/*
 * Draws the game's sprites and widget faces as small images by evaluating formulas at points. The
 * face functions and the dash hand PaintFace a function telling which part a point shows;
 * PaintFace samples it, shades the fill and averages the samples into texels. The rounded and
 * round faces find that part from a signed distance through PartOfDistance. The soft dot and the
 * ripples bypass this path and compute one alpha at each texel's centre. Coordinates are texels
 * with y down, and no state passes between calls.
 */
#include "tools/GameAssets/ArtLooks.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
// Sixteen samples a texel, at 0.125, 0.375, 0.625 and 0.875 along each axis, so coverage changes
// in steps of 1/16.
const int kSamplesPerAxis = 4;

// What a point of a face shows: outside (clear), rim or fill.
enum class FacePart
{
    kOutside,
    kRim,
    kFill,
};

// The amount must stay within 0 to 1, or a channel could leave 0 to 255 and wrap when narrowed to
// a byte. Halfway from 44 to 24 gives 34.
Rgba Mix(Rgba from, Rgba to, double amount)
{
    auto channel = [amount](std::uint8_t a, std::uint8_t b)
    { return std::uint8_t(std::lround(double(a) + (double(b) - double(a)) * amount)); };
    return Rgba{channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b), channel(from.a, to.a)};
}

// Paints size × size texels from the part at each sample point (texel units,
// y down): a texel's colour is the alpha-weighted mean of its samples' colours
// and its alpha their mean alpha.
RgbaImage PaintFace(int size, const ArtLooks::Face& face, const std::function<FacePart(double, double)>& partAt)
{
    RgbaImage image(size, size, Rgba{255, 255, 255, 0});
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            double red = 0.0, green = 0.0, blue = 0.0, alpha = 0.0;
            for (int sampleY = 0; sampleY < kSamplesPerAxis; ++sampleY)
            {
                for (int sampleX = 0; sampleX < kSamplesPerAxis; ++sampleX)
                {
                    const double pointX = x + (sampleX + 0.5) / kSamplesPerAxis;
                    const double pointY = y + (sampleY + 0.5) / kSamplesPerAxis;
                    const FacePart part = partAt(pointX, pointY);
                    if (part == FacePart::kOutside)
                        continue;
                    // The rim is one flat colour; the fill's shade follows the sample's height in
                    // the whole image, not its distance from the rim.
                    const Rgba colour =
                        part == FacePart::kRim ? face.rim : Mix(face.fillTop, face.fillBottom, pointY / size);
                    const double weight = colour.a / 255.0;
                    red += colour.r * weight;
                    green += colour.g * weight;
                    blue += colour.b * weight;
                    alpha += weight;
                }
            }
            // A texel without coverage keeps the clear white it started with, which also keeps the
            // divisions by alpha below away from zero.
            if (alpha <= 0.0)
                continue;
            const double samples = kSamplesPerAxis * kSamplesPerAxis;
            // Colour is divided by the summed weight but alpha by all 16 samples, so clear samples
            // thin an edge without darkening it: 8 opaque samples keep their full colour and give
            // alpha 127.5, rounded to 128.
            image.Set(x, y,
                      Rgba{std::uint8_t(std::lround(red / alpha)), std::uint8_t(std::lround(green / alpha)),
                           std::uint8_t(std::lround(blue / alpha)),
                           std::uint8_t(std::lround(alpha / samples * 255.0))});
        }
    }
    return image;
}

// The signed distance from the point to the edge of a box of half size half
// centred on centre with corners rounded by radius: negative inside.
double RoundedBoxDistance(double x, double y, double centre, double half, double radius)
{
    // Both are measured from an inner box whose corners are the centres of the rounding. With
    // centre 16, half 16 and radius 6, the point (1, 1) has 5 and 5, so 7.07 - 6 = 1.07 is
    // outside; (16, 1) has -10 and 5, so the result is -1, inside.
    const double qx = std::fabs(x - centre) - (half - radius);
    const double qy = std::fabs(y - centre) - (half - radius);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

FacePart PartOfDistance(double distance, double rimWidth)
{
    // The edge itself counts as outside. A rimWidth of 0 leaves no rim, since a negative distance
    // is never above 0.
    if (distance >= 0.0)
        return FacePart::kOutside;
    return distance > -rimWidth ? FacePart::kRim : FacePart::kFill;
}
} // namespace

const ArtLooks::Face ArtLooks::kPanel = {6.0, 2.0, {214, 222, 240, 255}, {44, 52, 76, 232}, {24, 28, 44, 232}};
const ArtLooks::Face ArtLooks::kLightPanel = {
    6.0, 2.0, {120, 132, 160, 255}, {248, 250, 255, 245}, {220, 226, 238, 245}};
const ArtLooks::Face ArtLooks::kButton = {6.0, 2.0, {236, 244, 255, 255}, {128, 184, 250, 255}, {52, 100, 196, 255}};
// The fill runs from dark to light, the reverse of kButton's.
const ArtLooks::Face ArtLooks::kPressedButton = {
    6.0, 2.0, {176, 198, 236, 255}, {40, 78, 160, 255}, {86, 132, 214, 255}};
const ArtLooks::Face ArtLooks::kBar = {0.0, 2.0, {150, 164, 196, 255}, {30, 36, 54, 210}, {18, 22, 34, 210}};

RgbaImage ArtLooks::White(int size)
{
    return RgbaImage(size, size, Rgba{255, 255, 255, 255});
}

RgbaImage ArtLooks::SoftDot(int size)
{
    RgbaImage image(size, size, Rgba{255, 255, 255, 0});
    const double centre = size / 2.0;
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const double distance = std::hypot(x + 0.5 - centre, y + 0.5 - centre) / centre;
            // The clamp matters because the value is squared next: in the corners, beyond the
            // circle, a negative fall would turn positive and light them up again.
            const double fall = std::max(0.0, 1.0 - distance * distance);
            image.Set(x, y, Rgba{255, 255, 255, std::uint8_t(std::lround(fall * fall * 255.0))});
        }
    }
    return image;
}

RgbaImage ArtLooks::TwinkleSheet(int cell)
{
    RgbaImage sheet(cell * 2, cell * 2, Rgba{255, 255, 255, 0});
    // Texture rows count from the bottom: frame 0 and 1 are the bottom row.
    const int sizes[4] = {cell, cell * 3 / 4, cell / 2, cell * 3 / 4};
    for (int frame = 0; frame < 4; ++frame)
    {
        const int size = sizes[frame];
        // The smaller dots are centred in their cells. With cell 16, frame 1 is 12 across and
        // lands at (18, 18), and frame 2 is 8 across and lands at (4, 4).
        const int left = (frame % 2) * cell + (cell - size) / 2;
        const int top = (1 - frame / 2) * cell + (cell - size) / 2;
        sheet.Paste(SoftDot(size), left, top);
    }
    return sheet;
}

RgbaImage ArtLooks::Ripples(int size)
{
    RgbaImage image(size, size, Rgba{255, 255, 255, 0});
    const double pi = 3.14159265358979323846;
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            // Whole periods along both axes, so the picture tiles.
            const double u = (x + 0.5) / size;
            const double v = (y + 0.5) / size;
            // A step of 1 in u or v adds two whole turns to the phase, and the inner sine that
            // bends the bands repeats as well, so opposite edges meet.
            const double wave = std::sin(2.0 * pi * (u + v) * 2.0 + std::sin(2.0 * pi * u) * 1.5);
            const double band = std::max(0.0, wave);
            // Troughs are cut to 0, so alpha runs from a ground of 40 up to 200 on the crests.
            image.Set(x, y, Rgba{255, 255, 255, std::uint8_t(std::lround(40.0 + band * band * 160.0))});
        }
    }
    return image;
}

RgbaImage ArtLooks::AimDash(int width, int height)
{
    const Face white = {0.0, 0.0, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
    // The half texel of margin leaves room for a smoothed edge. At 64 × 8 the radius is 3.5 and
    // the ends are centred at x 4 and 28, so the dash spans 0.5 to 31.5.
    const double radius = height / 2.0 - 0.5;
    const double left = 0.5 + radius;
    const double right = width / 2.0 - 0.5 - radius;
    const double middle = height / 2.0;
    RgbaImage strip =
        PaintFace(std::max(width, height), white,
                  [&](double x, double y)
                  {
                      // The nearest point on the dash's middle line. std::clamp needs left <=
                      // right, which holds when the width is at least twice the height.
                      const double along = std::clamp(x, left, right);
                      return std::hypot(x - along, y - middle) < radius ? FacePart::kFill : FacePart::kOutside;
                  });
    // PaintFace makes squares only, so the dash is painted in the top rows of a larger square and
    // cropped here.
    RgbaImage image(width, height, Rgba{255, 255, 255, 0});
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
            image.Set(x, y, strip.At(x, y));
    }
    return image;
}

RgbaImage ArtLooks::RoundedFace(int size, const Face& face)
{
    const double half = size / 2.0;
    return PaintFace(size, face,
                     [&](double x, double y)
                     { return PartOfDistance(RoundedBoxDistance(x, y, half, half, face.radius), face.rimWidth); });
}

RgbaImage ArtLooks::RoundFace(int size, const Face& face)
{
    const double half = size / 2.0;
    return PaintFace(size, face,
                     [&](double x, double y)
                     { return PartOfDistance(std::hypot(x - half, y - half) - half, face.rimWidth); });
}

RgbaImage ArtLooks::StripFace(int size, const Face& face)
{
    // No point is outside, so the strip covers the full square up to its ends.
    return PaintFace(size, face,
                     [&](double, double y)
                     { return y < face.rimWidth || y > size - face.rimWidth ? FacePart::kRim : FacePart::kFill; });
}
