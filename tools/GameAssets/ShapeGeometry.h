#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// A point of a shape set's unit space (z is 0 for every drawn vertex).
struct ShapePoint
{
    double x = 0.0;
    double y = 0.0;
};

typedef std::vector<ShapePoint> ShapeLoop;

// Where an entry's vertices sample the atlas: one texel for every vertex (a
// flat sprite tinted by its vertex colour), or the entry's box stretched over
// a rectangle of texture coordinates.
struct ShapeTexturing
{
    bool stretched = false;
    double u0 = 0.0;
    double v0 = 0.0;
    double u1 = 0.0;
    double v1 = 0.0;
};

// One entry of a shape set under construction: triangles facing a camera
// that looks along +z (clockwise as it sees them), texture coordinates and
// the collision data, written as the serialized fields of a ShapeEntry.
class ShapeGeometry
{
public:
    // The values of ShapeEntry.collisionKind.
    enum CollisionKind
    {
        kParkedCollision = 1,
        kBoxCollision = 2,
        kMeshCollision = 3,
    };

    // A quad with its corners in the order a nine-slice panel reads them:
    // (left, bottom), (right, bottom), (left, top), (right, top).
    void AddQuad(double left, double bottom, double right, double top);
    // A fan from centre over the closed loop (a shape every ray from the
    // centre leaves once: a disc, a star).
    void AddFan(ShapePoint centre, const ShapeLoop& loop);
    // A convex loop as a fan from its first point.
    void AddConvex(const ShapeLoop& loop);
    // The band between two loops of one point count; closed joins the last
    // points to the first.
    void AddBand(const ShapeLoop& outer, const ShapeLoop& inner, bool closed);

    // Box collision over the entry's box (centre and half extent), reaching
    // 0.5 on each side of z 0 so that a box collider has depth.
    void SetBoxCollision();
    // Mesh collision: the closed outline extruded from z −0.5 to 0.5, its
    // side faces facing out; mirrored triangles wound the other way.
    void SetMeshCollision(const ShapeLoop& outline, bool convex);

    // The fields of the ShapeEntry: name, bounds and secondBounds (the
    // vertices' box), vertices, uvs, triangles, the material (local ID) and
    // the collision data.
    nlohmann::json EntryFields(const std::string& name, const ShapeTexturing& texturing, int materialID) const;

    // Loops, every one clockwise as the camera sees it (y up).
    // A circle of radius around centre, starting at the top.
    static ShapeLoop Circle(ShapePoint centre, double radius, int segments);
    // A five-pointed star around centre, one point straight up.
    static ShapeLoop Star(ShapePoint centre, double outerRadius, double innerRadius);
    // A width × height rectangle around centre with corners rounded by
    // radius, each corner of segments steps.
    static ShapeLoop RoundedRectangle(ShapePoint centre, double width, double height, double radius, int segments);
    // The loop moved inward by distance along each side's normal (mitred
    // corners): the inner edge of an outline band.
    static ShapeLoop Inset(const ShapeLoop& loop, double distance);
    // The loop turned by quarterTurns × 90° anticlockwise around the origin.
    static ShapeLoop Turned(const ShapeLoop& loop, int quarterTurns);

private:
    int AddPoint(ShapePoint point);
    void AddTriangle(int first, int second, int third);

    std::vector<ShapePoint> m_Points;
    std::vector<int> m_Triangles;
    CollisionKind m_Collision = kParkedCollision;
    // Mesh collision: the extruded vertices (x, y, z) and the side faces.
    std::vector<double> m_CollisionVertices;
    std::vector<int> m_CollisionTriangles;
    bool m_ConvexCollision = false;
};
