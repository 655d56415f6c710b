/*
 * Builds small triangle meshes for a box, a sphere and a capsule, and hands such a mesh to the
 * physics kit. The Make functions scale the sizes by s, list the points, then list triangles as
 * index triples into them, so reordering the points means rewriting the indices. CreateSkeleton
 * accepts the result of any of them.
 */
#include "Runtime/Dynamics/PrimitiveSkeletons.h"

#include "Runtime/Dynamics/PhysicsSDK.h"

PrimitiveSkeleton MakeBoxSkeleton(const Vector3f& size, const Vector3f& center, float s)
{
    const float x = s * size.x * 0.5F;
    const float y = s * size.y * 0.5F;
    const float z = s * size.z * 0.5F;
    PrimitiveSkeleton skeleton;
    // A corner's index is 4 for -x, plus 2 for +y, plus 1 for +z: vertex 6 is (-x, y, -z).
    skeleton.vertices = {Vector3f(x, -y, -z),  Vector3f(x, -y, z),  Vector3f(x, y, -z),  Vector3f(x, y, z),
                         Vector3f(-x, -y, -z), Vector3f(-x, -y, z), Vector3f(-x, y, -z), Vector3f(-x, y, z)};
    for (Vector3f& vertex : skeleton.vertices)
        vertex += center;
    skeleton.indices = {0, 1, 3, 0, 3, 2, 3, 7, 6, 3, 6, 2, 1, 5, 7, 1, 7, 3,
                        4, 6, 7, 4, 7, 5, 1, 0, 4, 5, 1, 4, 4, 0, 2, 4, 2, 6};
    return skeleton;
}

PrimitiveSkeleton MakeSphereSkeleton(float radius, const Vector3f& center, float s)
{
    const float r = s * radius;
    PrimitiveSkeleton skeleton;
    skeleton.vertices = {Vector3f(0, -r, 0), Vector3f(-r, 0, 0), Vector3f(0, 0, -r),
                         Vector3f(r, 0, 0),  Vector3f(0, 0, r),  Vector3f(0, r, 0)};
    for (Vector3f& vertex : skeleton.vertices)
        vertex += center;
    skeleton.indices = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4};
    return skeleton;
}

PrimitiveSkeleton MakeCapsuleSkeleton(float radius, float height, float s)
{
    const float r = s * radius;
    const float d = s * height * 0.5F;
    PrimitiveSkeleton skeleton;
    // Bottom tip 0, lower ring 1 to 4, upper ring 5 to 8, top tip 9. Radius 0.5, height 2 and s
    // 0.5 put the rings at y = -0.5 and 0.5 and the tips at -0.75 and 0.75.
    skeleton.vertices = {Vector3f(0, -(r + d), 0), Vector3f(-r, -d, 0),  Vector3f(0, -d, -r), Vector3f(r, -d, 0),
                         Vector3f(0, -d, r),       Vector3f(-r, d, 0),   Vector3f(0, d, -r),  Vector3f(r, d, 0),
                         Vector3f(0, d, r),        Vector3f(0, r + d, 0)};
    skeleton.indices = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3,
                        3, 7, 8, 3, 8, 4, 4, 8, 5, 4, 5, 1, 9, 6, 5, 9, 7, 6, 9, 8, 7, 9, 5, 8};
    return skeleton;
}

NxCCDSkeleton* CreateSkeleton(PhysicsSDK& kit, const PrimitiveSkeleton& skeleton)
{
    NxSimpleTriangleMesh mesh;
    mesh.numVertices = UInt32(skeleton.vertices.size());
    mesh.numTriangles = UInt32(skeleton.indices.size() / 3);
    mesh.pointStrideBytes = 12;
    mesh.triangleStrideBytes = 12;
    // Only pointers are set here, so the skeleton's vectors must stay unchanged until the kit call
    // returns.
    mesh.points = skeleton.vertices.data();
    mesh.triangles = skeleton.indices.data();
    mesh.flags = 0;
    return kit.createCCDSkeleton(mesh);
}
