/*
 * Builds flat shapes from points and triangles and writes them, with an optional collision shape,
 * as the JSON fields of one entry. The Add methods append to shared point and triangle lists, and
 * AddTriangle gives the triangles one winding, so loops may run either way. The loop makers
 * (Circle, Star, RoundedRectangle, Inset, Turned) only return outlines to pass to those methods or
 * to SetMeshCollision. EntryFields comes last, since bounds, texture coordinates and the box
 * collision are worked out from all the points added so far.
 */
#include "tools/GameAssets/ShapeGeometry.h"

#include "tools/GameAssets/ArtNumbers.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace
{
// Collision shapes reach from z -0.5 to 0.5, although the drawn shape is flat at z 0.
const double kCollisionHalfDepth = 0.5;

// Twice the signed area of the triangle in the x-y plane: negative when it
// turns clockwise (y up), as a triangle facing the camera does.
double TurnOf(ShapePoint a, ShapePoint b, ShapePoint c)
{
    // (0, 0), (0, 1), (1, 0) turns clockwise and gives 0 * 0 - 1 * 1 = -1.
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Twice the loop's signed area: negative for a clockwise loop.
double LoopTurn(const ShapeLoop& loop)
{
    // The shoelace sum, with the modulo joining the last point to the first. The unit square taken
    // clockwise gives -2. An empty loop gives 0.
    double sum = 0.0;
    for (std::size_t index = 0; index < loop.size(); ++index)
    {
        const ShapePoint& from = loop[index];
        const ShapePoint& to = loop[(index + 1) % loop.size()];
        sum += from.x * to.y - to.x * from.y;
    }
    return sum;
}

nlohmann::json Vector3Of(double x, double y, double z)
{
    return {TidyNumber(x), TidyNumber(y), TidyNumber(z)};
}
} // namespace

// Returns the new point's index. Points are only ever appended here, so indices already handed out
// stay valid.
int ShapeGeometry::AddPoint(ShapePoint point)
{
    m_Points.push_back(point);
    return int(m_Points.size()) - 1;
}

// The three indices must belong to points already added, as their positions decide the winding. A
// triangle without area is kept in the order given.
void ShapeGeometry::AddTriangle(int first, int second, int third)
{
    // Wound to face the camera whichever way the caller listed it.
    if (TurnOf(m_Points[std::size_t(first)], m_Points[std::size_t(second)], m_Points[std::size_t(third)]) > 0.0)
        std::swap(second, third);
    m_Triangles.insert(m_Triangles.end(), {first, second, third});
}

// The four corners are new points, so neighbouring quads share no vertices. The two triangles meet
// along the diagonal from bottom right to top left.
void ShapeGeometry::AddQuad(double left, double bottom, double right, double top)
{
    const int origin = AddPoint({left, bottom});
    AddPoint({right, bottom});
    AddPoint({left, top});
    AddPoint({right, top});
    AddTriangle(origin, origin + 2, origin + 1);
    AddTriangle(origin + 2, origin + 3, origin + 1);
}

// Joins the centre to each edge of the loop, the closing one included: 12 loop points give 13
// points and 12 triangles. The whole outline must be visible from the centre, or triangles
// overlap; a star seen from its middle qualifies although it is not convex.
void ShapeGeometry::AddFan(ShapePoint centre, const ShapeLoop& loop)
{
    const int middle = AddPoint(centre);
    const int first = int(m_Points.size());
    for (const ShapePoint& point : loop)
        AddPoint(point);
    const int count = int(loop.size());
    for (int index = 0; index < count; ++index)
        AddTriangle(middle, first + index, first + (index + 1) % count);
}

// Fans out from the loop's first point without adding a centre, so n points give n - 2 triangles.
// This covers the outline exactly only when it is convex.
void ShapeGeometry::AddConvex(const ShapeLoop& loop)
{
    const int first = int(m_Points.size());
    for (const ShapePoint& point : loop)
        AddPoint(point);
    for (int index = 1; index + 1 < int(loop.size()); ++index)
        AddTriangle(first, first + index, first + index + 1);
}

void ShapeGeometry::AddBand(const ShapeLoop& outer, const ShapeLoop& inner, bool closed)
{
    // Checked before any point is added, so a throw leaves the geometry as it was.
    if (outer.size() != inner.size() || outer.size() < 2)
        throw std::logic_error("a band needs two loops of one point count.");
    const int count = int(outer.size());
    const int outerFirst = int(m_Points.size());
    for (const ShapePoint& point : outer)
        AddPoint(point);
    const int innerFirst = int(m_Points.size());
    for (const ShapePoint& point : inner)
        AddPoint(point);
    // A closed band also joins the last pair of points to the first. With 4 points a side that is
    // 4 steps and 8 triangles; an open band has 3 steps and 6 triangles.
    const int steps = closed ? count : count - 1;
    for (int index = 0; index < steps; ++index)
    {
        const int next = (index + 1) % count;
        AddTriangle(outerFirst + index, outerFirst + next, innerFirst + index);
        AddTriangle(outerFirst + next, innerFirst + next, innerFirst + index);
    }
}

// Only the kind is recorded. EntryFields takes the box from the final bounds, so points added
// after this call are covered too.
void ShapeGeometry::SetBoxCollision()
{
    m_Collision = kBoxCollision;
}

// Builds a wall along each edge of the outline, with no front or back face. The outline is
// separate from the drawn points and may be simpler than they are. A second call replaces the
// first one's mesh.
void ShapeGeometry::SetMeshCollision(const ShapeLoop& outline, bool convex)
{
    m_Collision = kMeshCollision;
    m_ConvexCollision = convex;
    m_CollisionVertices.clear();
    m_CollisionTriangles.clear();
    for (const ShapePoint& point : outline)
    {
        // Point i becomes vertex 2i on the near face and 2i + 1 on the far one; the corner indices
        // below depend on this order.
        m_CollisionVertices.insert(m_CollisionVertices.end(), {point.x, point.y, -kCollisionHalfDepth});
        m_CollisionVertices.insert(m_CollisionVertices.end(), {point.x, point.y, kCollisionHalfDepth});
    }
    // The outward side of an edge lies to its left along a clockwise loop
    // and to its right along an anticlockwise one.
    const double orientation = LoopTurn(outline) < 0.0 ? 1.0 : -1.0;
    const int count = int(outline.size());
    for (int index = 0; index < count; ++index)
    {
        const int next = (index + 1) % count;
        const ShapePoint& from = outline[std::size_t(index)];
        const ShapePoint& to = outline[std::size_t(next)];
        const double outwardX = -(to.y - from.y) * orientation;
        const double outwardY = (to.x - from.x) * orientation;
        // Corners: a and b on the near face (z −0.5), c and d on the far one.
        const int a = 2 * index, b = 2 * next, c = 2 * index + 1, d = 2 * next + 1;
        // The face normal (b − a) × (c − a) of (a, b, c): its x-y part is
        // (dy · depth, −dx · depth) for the edge (dx, dy) and depth +1.
        const double normalX = (to.y - from.y);
        const double normalY = -(to.x - from.x);
        // For the edge (0, 0) to (0, 1) of a clockwise loop, outward is (-1, 0) and the normal (1,
        // 0). The product is -1, so the wall's triangles are listed the other way round.
        const bool outward = normalX * outwardX + normalY * outwardY > 0.0;
        if (outward)
            m_CollisionTriangles.insert(m_CollisionTriangles.end(), {a, b, c, b, d, c});
        else
            m_CollisionTriangles.insert(m_CollisionTriangles.end(), {a, c, b, b, c, d});
    }
}

nlohmann::json ShapeGeometry::EntryFields(const std::string& name, const ShapeTexturing& texturing,
                                          int materialID) const
{
    if (m_Points.empty())
        throw std::logic_error("the entry \"" + name + "\" has no vertices.");
    // Starts from a real point rather than from zero, so that a shape lying away from the origin
    // does not get bounds stretched to include it.
    double left = m_Points[0].x, right = left, bottom = m_Points[0].y, top = bottom;
    for (const ShapePoint& point : m_Points)
    {
        left = std::min(left, point.x);
        right = std::max(right, point.x);
        bottom = std::min(bottom, point.y);
        top = std::max(top, point.y);
    }
    const double centreX = (left + right) / 2.0, centreY = (bottom + top) / 2.0;
    const nlohmann::json box = {Vector3Of(centreX, centreY, 0.0), Vector3Of(right - left, top - bottom, 0.0)};

    nlohmann::json vertices = nlohmann::json::array();
    nlohmann::json uvs = nlohmann::json::array();
    for (const ShapePoint& point : m_Points)
    {
        vertices.push_back(Vector3Of(point.x, point.y, 0.0));
        // Unless stretched, every vertex gets the middle of the texture rectangle, so the shape
        // shows the one colour found there.
        double u = (texturing.u0 + texturing.u1) / 2.0, v = (texturing.v0 + texturing.v1) / 2.0;
        if (texturing.stretched)
        {
            // Maps the bounds onto the texture rectangle: a point a quarter of the way across gets
            // u0 plus a quarter of u1 - u0. The shape needs some width and some height, as both
            // are divisors.
            u = texturing.u0 + (point.x - left) / (right - left) * (texturing.u1 - texturing.u0);
            v = texturing.v0 + (point.y - bottom) / (top - bottom) * (texturing.v1 - texturing.v0);
        }
        uvs.push_back({TidyNumber(u), TidyNumber(v)});
    }

    nlohmann::json collisionVertices = nlohmann::json::array();
    nlohmann::json collisionTriangles = nlohmann::json::array();
    nlohmann::json mirroredTriangles = nlohmann::json::array();
    if (m_Collision == kBoxCollision)
    {
        collisionVertices.push_back(Vector3Of(centreX, centreY, 0.0));
        // Unlike the bounds, which hold a full size, this holds half extents: a shape 4 by 2 gives
        // (2, 1, 0.5).
        collisionVertices.push_back(Vector3Of((right - left) / 2.0, (top - bottom) / 2.0, kCollisionHalfDepth));
    }
    else if (m_Collision == kMeshCollision)
    {
        for (std::size_t index = 0; index + 2 < m_CollisionVertices.size(); index += 3)
            collisionVertices.push_back(
                Vector3Of(m_CollisionVertices[index], m_CollisionVertices[index + 1], m_CollisionVertices[index + 2]));
        for (std::size_t index = 0; index + 2 < m_CollisionTriangles.size(); index += 3)
        {
            collisionTriangles.insert(
                collisionTriangles.end(),
                {m_CollisionTriangles[index], m_CollisionTriangles[index + 1], m_CollisionTriangles[index + 2]});
            // The same triangles with the last two corners swapped, which reverses their winding.
            // Mirroring a mesh turns its faces inside out, and this order undoes that.
            mirroredTriangles.insert(
                mirroredTriangles.end(),
                {m_CollisionTriangles[index], m_CollisionTriangles[index + 2], m_CollisionTriangles[index + 1]});
        }
    }

    return {
        {"name", name},
        {"bounds", box},
        {"secondBounds", box},
        {"vertices", std::move(vertices)},
        {"uvs", std::move(uvs)},
        {"triangles", m_Triangles},
        {"material", materialID},
        {"collisionVertices", std::move(collisionVertices)},
        {"collisionTriangles", std::move(collisionTriangles)},
        {"mirroredCollisionTriangles", std::move(mirroredTriangles)},
        {"collisionKind", int(m_Collision)},
        {"convexCollision", m_ConvexCollision},
    };
}

ShapeLoop ShapeGeometry::Circle(ShapePoint centre, double radius, int segments)
{
    ShapeLoop loop;
    for (int index = 0; index < segments; ++index)
    {
        // Clockwise from the top.
        const double angle = std::numbers::pi / 2.0 - 2.0 * std::numbers::pi * index / segments;
        // Four segments and radius 1 give (0, 1), (1, 0), (0, -1) and (-1, 0) around the centre.
        // The first point is not repeated at the end, as users of a loop close it themselves.
        loop.push_back({centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
    }
    return loop;
}

ShapeLoop ShapeGeometry::Star(ShapePoint centre, double outerRadius, double innerRadius)
{
    ShapeLoop loop;
    for (int index = 0; index < 10; ++index)
    {
        // Ten points 36 degrees apart, clockwise from the top. Even ones are tips and odd ones
        // notches, so the first notch lies at 54 degrees and the second tip at 18.
        const double angle = std::numbers::pi / 2.0 - std::numbers::pi * index / 5.0;
        const double radius = index % 2 == 0 ? outerRadius : innerRadius;
        loop.push_back({centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
    }
    return loop;
}

// Gives 4 * (segments + 1) points, as each arc includes both its ends; the straight sides are the
// gaps between arcs. Segments must be at least 1, being a divisor, and the radius at most half the
// shorter side, or the corner centres change places.
ShapeLoop ShapeGeometry::RoundedRectangle(ShapePoint centre, double width, double height, double radius, int segments)
{
    // Corner centres clockwise from the top right, each arc turning a
    // quarter clockwise.
    const double insetX = width / 2.0 - radius, insetY = height / 2.0 - radius;
    const ShapePoint corners[4] = {{insetX, insetY}, {insetX, -insetY}, {-insetX, -insetY}, {-insetX, insetY}};
    ShapeLoop loop;
    for (int corner = 0; corner < 4; ++corner)
    {
        const double start = std::numbers::pi / 2.0 - std::numbers::pi / 2.0 * corner;
        for (int step = 0; step <= segments; ++step)
        {
            const double angle = start - std::numbers::pi / 2.0 * step / segments;
            loop.push_back({centre.x + corners[corner].x + radius * std::cos(angle),
                            centre.y + corners[corner].y + radius * std::sin(angle)});
        }
    }
    return loop;
}

// Returns as many points as it was given, in the same order, so a loop and its inset can go
// straight to AddBand. Neighbouring points must differ, because the length of each edge is a
// divisor.
ShapeLoop ShapeGeometry::Inset(const ShapeLoop& loop, double distance)
{
    // Inward lies to the right along a clockwise loop (y up).
    const double side = LoopTurn(loop) < 0.0 ? 1.0 : -1.0;
    const std::size_t count = loop.size();
    ShapeLoop inset;
    for (std::size_t index = 0; index < count; ++index)
    {
        const ShapePoint& before = loop[(index + count - 1) % count];
        const ShapePoint& here = loop[index];
        const ShapePoint& after = loop[(index + 1) % count];
        auto inwardOf = [side](ShapePoint from, ShapePoint to)
        {
            const double dx = to.x - from.x, dy = to.y - from.y;
            const double length = std::hypot(dx, dy);
            return ShapePoint{dy / length * side, -dx / length * side};
        };
        const ShapePoint first = inwardOf(before, here);
        const ShapePoint second = inwardOf(here, after);
        // The mitre: the point distance away from both sides.
        const double scale = distance / (1.0 + first.x * second.x + first.y * second.y);
        inset.push_back({here.x + (first.x + second.x) * scale, here.y + (first.y + second.y) * scale});
    }
    return inset;
}

// Turns anticlockwise about the origin, not about the loop's own centre. Swapping coordinates
// keeps the result exact, with no rounding from sines.
ShapeLoop ShapeGeometry::Turned(const ShapeLoop& loop, int quarterTurns)
{
    ShapeLoop turned = loop;
    // Brings any count into 0 to 3, negative ones included: -1 becomes 3.
    for (int turn = 0; turn < ((quarterTurns % 4) + 4) % 4; ++turn)
    {
        // Both new coordinates are computed before the point is assigned, so the old x is still
        // there for y: (1, 0) becomes (0, 1).
        for (ShapePoint& point : turned)
            point = {-point.y, point.x};
    }
    return turned;
}
