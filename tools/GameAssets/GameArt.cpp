/*
 * Builds the JSON description of the game's generated art: textures, the materials over them, and
 * inactive GameObjects that hold the bitmap font and the shape sets. Description first composes
 * one atlas from the font and the looks, then describes the objects, then the holders. Each set
 * function pairs geometry with a texture rectangle, and ShapeSetHolder turns the result into
 * script fields wrapped by BehaviourHolder. The parts refer to one another by local IDs, so shape
 * entries, materials and textures must agree on them. DescriptionText prints the same description
 * as text.
 */
#include "tools/GameAssets/GameArt.h"

#include "tools/GameAssets/ArtLooks.h"
#include "tools/GameAssets/PixelFont.h"
#include "tools/GameAssets/RgbaImage.h"
#include "tools/GameAssets/ShapeGeometry.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

namespace
{
// The script table of the game's data ("scripts.assets") and the game's
// assembly.
const char kScriptsFile[] = "scripts.assets";
// Local IDs within the script table, written into m_Script references; they have to match the
// numbering of that file.
const int kBitmapFontScript = 115;
const int kShapeSetScript = 224;
const char kGameAssembly[] = "GameScripts.dll";
// The built-in "Particles/Alpha Blended" shader: texture × vertex colour.
const char kBuiltinResourcesFile[] = "library/orvex default resources";
const int kAlphaBlendedShader = 203;

// The slots start at column 128 and reach the right edge at 256, so the font's block has to stay
// within the left 128 columns.
const int kAtlasWidth = 256;
const int kAtlasHeight = 128;
const int kSlot = 32;
// Segments of a full circle and of a rounded corner.
const int kCircleSegments = 32;
const int kCornerSegments = 6;

// The atlas: the font's block at the top left, 32 × 32 slots of looks at its
// right.
struct AtlasSlot
{
    // Texels from the atlas's top left corner, with rows counted downwards as in RgbaImage;
    // Stretched turns them over for texture coordinates.
    int left;
    int top;
};
const AtlasSlot kWhiteSlot = {128, 0};
const AtlasSlot kSoftDotSlot = {160, 0};
const AtlasSlot kPanelSlot = {192, 0};
const AtlasSlot kLightPanelSlot = {224, 0};
const AtlasSlot kButtonSlot = {128, 32};
const AtlasSlot kPressedButtonSlot = {160, 32};
const AtlasSlot kRoundButtonSlot = {192, 32};
const AtlasSlot kPressedRoundButtonSlot = {224, 32};
const AtlasSlot kBarSlot = {128, 64};

// The slot's texture rectangle (texture rows count from the bottom).
ShapeTexturing Stretched(AtlasSlot slot)
{
    ShapeTexturing texturing;
    texturing.stretched = true;
    // For kButtonSlot at (128, 32) this gives u from 0.5 to 0.625 and v from 64/128 = 0.5 to
    // 96/128 = 0.75.
    texturing.u0 = double(slot.left) / kAtlasWidth;
    texturing.u1 = double(slot.left + kSlot) / kAtlasWidth;
    texturing.v0 = double(kAtlasHeight - slot.top - kSlot) / kAtlasHeight;
    texturing.v1 = double(kAtlasHeight - slot.top) / kAtlasHeight;
    return texturing;
}

// Every vertex at the middle of the white slot: the sprite is its tint.
ShapeTexturing Flat()
{
    ShapeTexturing texturing = Stretched(kWhiteSlot);
    texturing.stretched = false;
    return texturing;
}

// The form for an object in another file. Objects within this description are named by their bare
// local ID instead, as the materials and textures below are.
nlohmann::json Reference(const char* file, int localID)
{
    return {{"file", file}, {"id", localID}};
}

nlohmann::json ScriptClass(const char* className)
{
    return {{"assembly", kGameAssembly}, {"class", className}};
}

// An inactive hierarchy of one GameObject holding one game behaviour: the
// GameObject at objectID, its Transform and the behaviour after it.
nlohmann::json BehaviourHolder(int objectID, const std::string& name, const char* className, int scriptID,
                               nlohmann::json fields)
{
    // The holder takes three IDs in a row, objectID to objectID + 2, so neighbouring holders must
    // be at least three apart. The script reference is added to the caller's fields before they
    // are moved into the component.
    fields["m_Script"] = Reference(kScriptsFile, scriptID);
    return {
        {"id", objectID},
        {"transformID", objectID + 1},
        {"name", name},
        {"active", false},
        {"components", nlohmann::json::array({{{"id", objectID + 2},
                                               {"class", "MonoBehaviour"},
                                               {"script", ScriptClass(className)},
                                               {"fields", std::move(fields)}}})},
    };
}

// One sprite of a set. Names differ within a set but recur between sets: "released" and "pressed"
// are in Circles, Rounded Squares and Panels, so a name identifies a sprite only together with its
// set.
struct NamedEntry
{
    std::string name;
    ShapeGeometry geometry;
    ShapeTexturing texturing;
};

// The set functions fill in only the name and the entries, which leaves the material at the atlas
// sprite's; Sheets and Surfaces replace it because they draw from textures of their own.
struct ShapeSetDescription
{
    std::string name;
    std::vector<NamedEntry> entries;
    // The material every entry draws with.
    int material = GameArt::kSpriteMaterial;
};

// The whole texture stretched over the entry's box.
ShapeTexturing WholeTexture()
{
    // Only the upper limits are set: the rectangle covers the whole texture as long as
    // ShapeTexturing starts u0 and v0 at 0.
    ShapeTexturing texturing;
    texturing.stretched = true;
    texturing.u1 = 1.0;
    texturing.v1 = 1.0;
    return texturing;
}

// The fan's hub is the origin, so the loop has to be centred there, as the circles, the star and
// the rounded rectangles passed in are. The star rows call AddFan themselves because each of their
// stars has its own centre.
ShapeGeometry Fan(const ShapeLoop& loop)
{
    ShapeGeometry geometry;
    geometry.AddFan({0.0, 0.0}, loop);
    return geometry;
}

// The band lies between the loop and its copy moved inwards by width, so an outline never grows
// beyond the filled shape. The last argument is true for these closed loops; RestartArrow passes
// false for its open arc.
ShapeGeometry Band(const ShapeLoop& loop, double width)
{
    ShapeGeometry geometry;
    geometry.AddBand(loop, ShapeGeometry::Inset(loop, width), true);
    return geometry;
}

ShapeGeometry UnitQuad()
{
    ShapeGeometry geometry;
    geometry.AddQuad(-0.5, -0.5, 0.5, 0.5);
    return geometry;
}

ShapeGeometry WithBox(ShapeGeometry geometry)
{
    geometry.SetBoxCollision();
    return geometry;
}

// The flag must describe the outline: the circle passes true, the star false, since its edge turns
// inwards between the points.
ShapeGeometry WithMesh(ShapeGeometry geometry, const ShapeLoop& outline, bool convex)
{
    geometry.SetMeshCollision(outline, convex);
    return geometry;
}

// A shape that is not convex as a whole, such as an arrow, is given as several convex pieces that
// touch or stand apart.
ShapeGeometry Convexes(const std::vector<ShapeLoop>& pieces)
{
    ShapeGeometry geometry;
    for (const ShapeLoop& piece : pieces)
        geometry.AddConvex(piece);
    return geometry;
}

// Centred on the origin, and square only when width equals height; the digit backings use wider
// ones.
ShapeLoop RoundedSquare(double width, double height, double radius)
{
    return ShapeGeometry::RoundedRectangle({0.0, 0.0}, width, height, radius, kCornerSegments);
}

ShapeSetDescription Circles()
{
    // Radius 0.5 makes the circle fill a 1 × 1 box. The round button slots are stretched over that
    // box, so the inscribed circle drawn in them meets this outline.
    const ShapeLoop circle = ShapeGeometry::Circle({0.0, 0.0}, 0.5, kCircleSegments);
    return {"Circles",
            {
                {"circle", Fan(circle), Flat()},
                {"ring", Band(circle, 0.1), Flat()},
                {"dot", UnitQuad(), Stretched(kSoftDotSlot)},
                {"circle solid", WithMesh(Fan(circle), circle, true), Flat()},
                {"released", Fan(circle), Stretched(kRoundButtonSlot)},
                {"pressed", Fan(circle), Stretched(kPressedRoundButtonSlot)},
            }};
}

ShapeSetDescription Stars()
{
    const double outer = 0.5, inner = 0.2, outlineWidth = 0.06, spacing = 1.1;
    const ShapeLoop star = ShapeGeometry::Star({0.0, 0.0}, outer, inner);
    ShapeSetDescription set = {"Stars",
                               {
                                   {"star", Fan(star), Flat()},
                                   {"star outline", Band(star, outlineWidth), Flat()},
                               }};
    // A row of three: the first `filled` whole, the rest outlines.
    for (int filled = 0; filled <= 3; ++filled)
    {
        // With filled at 2, the stars at -1.1 and 0 are fans, the one at 1.1 is a band, and the
        // entry is named "stars2". The loop includes 0 and 3, so there are four rows, from all
        // outlines to all whole.
        ShapeGeometry row;
        for (int place = 0; place < 3; ++place)
        {
            // Stars reach at most 0.5 from their centres, so a spacing of 1.1 leaves a gap of at
            // least 0.1 between neighbours.
            const ShapePoint centre = {spacing * (place - 1), 0.0};
            const ShapeLoop placed = ShapeGeometry::Star(centre, outer, inner);
            if (place < filled)
                row.AddFan(centre, placed);
            else
                row.AddBand(placed, ShapeGeometry::Inset(placed, outlineWidth), true);
        }
        set.entries.push_back({"stars" + std::to_string(filled), row, Flat()});
    }
    set.entries.push_back({"star solid", WithMesh(Fan(star), star, false), Flat()});
    return set;
}

ShapeSetDescription RoundedSquares()
{
    // A radius of 0.2 on a side of 1 is close to the button face's 6 texels of 32, so the outline
    // follows the drawn corner. "released" and "pressed" share outline and box, so swapping one
    // for the other changes only the look.
    const ShapeLoop rounded = RoundedSquare(1.0, 1.0, 0.2);
    return {"Rounded Squares",
            {
                {"rounded square", Fan(rounded), Flat()},
                {"rounded square outline", Band(rounded, 0.1), Flat()},
                {"square", UnitQuad(), Flat()},
                {"rounded block", WithBox(Fan(rounded)), Flat()},
                {"block", WithBox(UnitQuad()), Flat()},
                {"released", WithBox(Fan(rounded)), Stretched(kButtonSlot)},
                {"pressed", WithBox(Fan(rounded)), Stretched(kPressedButtonSlot)},
            }};
}

// The pieces of a shape pointing right, turned a number of quarter turns
// anticlockwise.
std::vector<ShapeLoop> TurnedPieces(const std::vector<ShapeLoop>& pieces, int quarterTurns)
{
    std::vector<ShapeLoop> turned;
    for (const ShapeLoop& piece : pieces)
        turned.push_back(ShapeGeometry::Turned(piece, quarterTurns));
    return turned;
}

// A circling arrow: an arc band clockwise from the upper right round to the
// upper left, its head pointing on round the circle.
ShapeGeometry RestartArrow()
{
    // The arc starts at 60 degrees and sweeps 280 degrees clockwise in 28 steps of 10, ending at
    // -220, which is 140 degrees, the upper left.
    const double outer = 0.42, inner = 0.26, start = std::numbers::pi / 3.0, sweep = 14.0 * std::numbers::pi / 9.0;
    const int steps = 28;
    ShapeLoop outerArc, innerArc;
    // Both ends are included, which gives 29 pairs of points. The two arcs must gain a point
    // together, since the band joins them pair by pair.
    for (int step = 0; step <= steps; ++step)
    {
        const double angle = start - sweep * step / steps;
        outerArc.push_back({outer * std::cos(angle), outer * std::sin(angle)});
        innerArc.push_back({inner * std::cos(angle), inner * std::sin(angle)});
    }
    ShapeGeometry geometry;
    geometry.AddBand(outerArc, innerArc, false);
    const double end = start - sweep, middle = (outer + inner) / 2.0, reach = 0.2;
    // The direction of travel at the arc's end: the derivative of (cos, sin) negated, because the
    // angle decreases. At 140 degrees it is about (0.64, 0.77), up and to the right.
    const ShapePoint tangent = {std::sin(end), -std::cos(end)};
    const ShapePoint radial = {std::cos(end), std::sin(end)};
    // The head's base runs along the radius from 0.16 to 0.52, overhanging the band by 0.1 on each
    // side, and its tip lies 0.2 ahead of the band's middle radius of 0.34.
    geometry.AddConvex({{radial.x * (inner - 0.1), radial.y * (inner - 0.1)},
                        {radial.x * (outer + 0.1), radial.y * (outer + 0.1)},
                        {radial.x * middle + tangent.x * reach, radial.y * middle + tangent.y * reach}});
    return geometry;
}

ShapeSetDescription Arrows()
{
    // Shaft and head meet at x = 0.05. The pieces in this function, like the restart arrow's head,
    // list their corners clockwise with y up; a new piece should keep that order.
    const std::vector<ShapeLoop> arrow = {
        {{-0.5, -0.15}, {-0.5, 0.15}, {0.05, 0.15}, {0.05, -0.15}},
        {{0.05, 0.4}, {0.5, 0.0}, {0.05, -0.4}},
    };
    // Two slanted bars, mirrored about y = 0, that share the edge from (0.1, 0) to (0.35, 0).
    const std::vector<ShapeLoop> chevron = {
        {{-0.4, 0.5}, {-0.15, 0.5}, {0.35, 0.0}, {0.1, 0.0}},
        {{0.1, 0.0}, {0.35, 0.0}, {-0.15, -0.5}, {-0.4, -0.5}},
    };
    // The base shapes point right, so one quarter turn anticlockwise points up, two left and three
    // down.
    return {"Arrows",
            {
                {"arrow left", Convexes(TurnedPieces(arrow, 2)), Flat()},
                {"arrow right", Convexes(arrow), Flat()},
                {"arrow up", Convexes(TurnedPieces(arrow, 1)), Flat()},
                {"arrow down", Convexes(TurnedPieces(arrow, 3)), Flat()},
                {"chevron left", Convexes(TurnedPieces(chevron, 2)), Flat()},
                {"chevron right", Convexes(chevron), Flat()},
                {"play", Convexes({{{-0.4, 0.45}, {0.4, 0.0}, {-0.4, -0.45}}}), Flat()},
                {"fast", Convexes({{{-0.5, 0.4}, {0.0, 0.0}, {-0.5, -0.4}}, {{0.0, 0.4}, {0.5, 0.0}, {0.0, -0.4}}}),
                 Flat()},
                {"pause",
                 Convexes({{{-0.35, -0.4}, {-0.35, 0.4}, {-0.1, 0.4}, {-0.1, -0.4}},
                           {{0.1, -0.4}, {0.1, 0.4}, {0.35, 0.4}, {0.35, -0.4}}}),
                 Flat()},
                {"restart", RestartArrow(), Flat()},
            }};
}

ShapeSetDescription DigitBackings()
{
    // Each further digit adds 0.6 to the width: 1.0, 1.6, 2.2. The level slots are the unit
    // rounded square scaled by 1.6, radius included (0.2 × 1.6 = 0.32), so the button face fits
    // them in the same proportion.
    return {"Digit Backings",
            {
                {"digit", Fan(RoundedSquare(1.0, 1.0, 0.2)), Flat()},
                {"digits 2", Fan(RoundedSquare(1.6, 1.0, 0.2)), Flat()},
                {"digits 3", Fan(RoundedSquare(2.2, 1.0, 0.2)), Flat()},
                {"digit circle", Fan(ShapeGeometry::Circle({0.0, 0.0}, 0.6, kCircleSegments)), Flat()},
                {"level slot", WithBox(Fan(RoundedSquare(1.6, 1.6, 0.32))), Stretched(kButtonSlot)},
                {"level slot pressed", WithBox(Fan(RoundedSquare(1.6, 1.6, 0.32))), Stretched(kPressedButtonSlot)},
            }};
}

ShapeSetDescription Panels()
{
    // Plain quads are enough here: the rounded corners come from the clear texels of the slots.
    // Only the two button states carry a collision box.
    return {"Panels",
            {
                {"panel", UnitQuad(), Stretched(kPanelSlot)},
                {"panel light", UnitQuad(), Stretched(kLightPanelSlot)},
                {"released", WithBox(UnitQuad()), Stretched(kButtonSlot)},
                {"pressed", WithBox(UnitQuad()), Stretched(kPressedButtonSlot)},
                {"bar", UnitQuad(), Stretched(kBarSlot)},
            }};
}

// The twinkle flip-book over the whole of its sheet (a sheet animator steps
// the material's texture scale and offset through the cells).
ShapeSetDescription Sheets()
{
    ShapeSetDescription set = {"Sheets", {{"twinkle", UnitQuad(), WholeTexture()}}};
    // The entry's coordinates span a full texture, so the set must draw with the sheet's own
    // material; with the atlas material it would show the whole atlas.
    set.material = GameArt::kTwinkleSheetMaterial;
    return set;
}

// The ripples over the whole of their texture, to scroll.
ShapeSetDescription Surfaces()
{
    ShapeSetDescription set = {"Surfaces", {{"ripples", UnitQuad(), WholeTexture()}}};
    set.material = GameArt::kRipplesMaterial;
    return set;
}

nlohmann::json ShapeSetHolder(int objectID, const ShapeSetDescription& set)
{
    // The material ID goes into each entry and into the "materials" list below, both from
    // set.material, so the two cannot disagree.
    nlohmann::json entries = nlohmann::json::array();
    for (const NamedEntry& entry : set.entries)
        entries.push_back(entry.geometry.EntryFields(entry.name, entry.texturing, set.material));
    nlohmann::json fields = {
        {"entries", std::move(entries)},
        {"materials", nlohmann::json::array({set.material})},
        {"name", set.name},
        {"premultiplyTint", false},
        {"pixelScale", 1.0},
    };
    return BehaviourHolder(objectID, set.name, "ShapeSet", kShapeSetScript, std::move(fields));
}

// The built-in alpha-blended sprite material over one texture.
nlohmann::json SpriteMaterial(int localID, const char* name, int textureID)
{
    // The texture is a local ID of this description. Scale and offset are arrays, which a record
    // takes field by field in order.
    nlohmann::json texture = {{"m_Texture", textureID}, {"m_Scale", {1, 1}}, {"m_Offset", {0, 0}}};
    // m_TexEnvs is a map, written as an array of [key, value] pairs; the single pair here binds
    // the texture to the shader's _MainTex.
    return {
        {"id", localID},
        {"class", "Material"},
        {"fields",
         {{"m_Name", name},
          {"m_Shader", Reference(kBuiltinResourcesFile, kAlphaBlendedShader)},
          {"m_SavedProperties",
           {{"m_TexEnvs", nlohmann::json::array({nlohmann::json::array({{{"name", "_MainTex"}}, texture})})}}}}},
    };
}
} // namespace

nlohmann::json GameArt::Description()
{
    PixelFont font;
    RgbaImage atlas(kAtlasWidth, kAtlasHeight, Rgba{255, 255, 255, 0});
    // The font goes to the same atlas that GlyphTableFields receives further down, so the glyph
    // table and the drawn block belong together.
    font.DrawInto(atlas, 0, 0);
    const std::pair<AtlasSlot, RgbaImage> looks[] = {
        {kWhiteSlot, ArtLooks::White(kSlot)},
        {kSoftDotSlot, ArtLooks::SoftDot(kSlot)},
        {kPanelSlot, ArtLooks::RoundedFace(kSlot, ArtLooks::kPanel)},
        {kLightPanelSlot, ArtLooks::RoundedFace(kSlot, ArtLooks::kLightPanel)},
        {kButtonSlot, ArtLooks::RoundedFace(kSlot, ArtLooks::kButton)},
        {kPressedButtonSlot, ArtLooks::RoundedFace(kSlot, ArtLooks::kPressedButton)},
        {kRoundButtonSlot, ArtLooks::RoundFace(kSlot, ArtLooks::kButton)},
        {kPressedRoundButtonSlot, ArtLooks::RoundFace(kSlot, ArtLooks::kPressedButton)},
        {kBarSlot, ArtLooks::StripFace(kSlot, ArtLooks::kBar)},
    };
    // Each look is kSlot texels square and fills its slot exactly. All pasting has to come before
    // the atlas is turned into a texture object below, which describes the picture as it is at
    // that moment.
    for (const auto& [slot, look] : looks)
        atlas.Paste(look, slot.left, slot.top);

    // The dash and the ripples repeat because they are made to tile; the others clamp. The atlas
    // is point sampled, so texels of neighbouring slots do not blend into a sprite's edge.
    nlohmann::json objects = nlohmann::json::array({
        ArtLooks::White(8).TextureObject(kWhiteTexture, "White", RgbaImage::kPoint, RgbaImage::kClamp),
        ArtLooks::SoftDot(32).TextureObject(kSoftDotTexture, "Soft Dot", RgbaImage::kBilinear, RgbaImage::kClamp),
        ArtLooks::AimDash(64, 8).TextureObject(kAimDashTexture, "Aim Dash", RgbaImage::kBilinear, RgbaImage::kRepeat),
        ArtLooks::RoundedFace(kSlot, ArtLooks::kPanel)
            .TextureObject(kPanelTexture, "Panel", RgbaImage::kPoint, RgbaImage::kClamp),
        ArtLooks::RoundedFace(kSlot, ArtLooks::kButton)
            .TextureObject(kButtonTexture, "Button", RgbaImage::kPoint, RgbaImage::kClamp),
        ArtLooks::RoundedFace(kSlot, ArtLooks::kPressedButton)
            .TextureObject(kPressedButtonTexture, "Button Pressed", RgbaImage::kPoint, RgbaImage::kClamp),
        atlas.TextureObject(kAtlasTexture, "Game Art", RgbaImage::kPoint, RgbaImage::kClamp),
        ArtLooks::TwinkleSheet(16).TextureObject(kTwinkleSheetTexture, "Twinkle Sheet", RgbaImage::kBilinear,
                                                 RgbaImage::kClamp),
        ArtLooks::Ripples(32).TextureObject(kRipplesTexture, "Ripples", RgbaImage::kBilinear, RgbaImage::kRepeat),
        SpriteMaterial(kSpriteMaterial, "Game Art Sprite", kAtlasTexture),
        SpriteMaterial(kTwinkleSheetMaterial, "Twinkle Sheet Sprite", kTwinkleSheetTexture),
        SpriteMaterial(kRipplesMaterial, "Ripples Surface", kRipplesTexture),
    });

    nlohmann::json gameObjects = nlohmann::json::array(
        {BehaviourHolder(kFontObject, "Game Font", "BitmapFont", kBitmapFontScript, font.GlyphTableFields(atlas))});
    // The order here fixes the IDs: Circles gets kFirstShapeSetObject, and each later set
    // kShapeSetIDStep more. Inserting or moving a set renumbers those after it and breaks
    // references made to them by ID, so a new set belongs at the end. The step must be at least 3,
    // the number of IDs a holder takes.
    const std::function<ShapeSetDescription()> sets[] = {Circles, Stars, RoundedSquares, Arrows, DigitBackings, Panels, Sheets, Surfaces};
    int objectID = kFirstShapeSetObject;
    for (const auto& makeSet : sets)
    {
        gameObjects.push_back(ShapeSetHolder(objectID, makeSet()));
        objectID += kShapeSetIDStep;
    }
    return {{"objects", std::move(objects)}, {"gameObjects", std::move(gameObjects)}};
}

std::string GameArt::DescriptionText()
{
    const nlohmann::json description = Description();
    // The outer braces and sections are written by hand to keep "objects" first; dumping the whole
    // value would sort the keys and put "gameObjects" ahead.
    std::string text = "{\n";
    const char* const sections[] = {"objects", "gameObjects"};
    for (const char* section : sections)
    {
        text += std::string("  \"") + section + "\": [\n";
        const nlohmann::json& list = description.at(section);
        // dump() without an indent puts each object on one line, so a change to one object touches
        // one line of the text. The last element gets no comma, as JSON requires.
        for (std::size_t index = 0; index < list.size(); ++index)
            text += "    " + list[index].dump() + (index + 1 < list.size() ? ",\n" : "\n");
        // This compares pointers, not letters. It works because section is copied from the
        // sections array itself; the comma is left out after the last section only.
        text += std::string("  ]") + (section == sections[1] ? "\n" : ",\n");
    }
    text += "}\n";
    return text;
}
