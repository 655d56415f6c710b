/*
 * Makes, checks, changes and destroys the shapes of the Bullet kit, and builds the skeletons used
 * for continuous collision. A desc has to pass CheckShapeDesc before MakeShape turns it into an
 * NxShape with a Bullet shape of its own, which DestroyBulletShape later takes back. Boxes,
 * spheres and capsules live in the scene's shape pool, while mesh and convex shapes are heap-made
 * wrappers around cooked geometry. The setters of poses, sizes and groups test their input before
 * touching anything, then pass the change on to the shape's actor. A size is not edited in place:
 * ResizeShape swaps in a new Bullet shape.
 */
#include "Runtime/Dynamics/BulletPhysicsSDK.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Dynamics/BulletPhysicsSDKObjects.h"
#include "Runtime/Dynamics/ErrorStream.h"
#include "Runtime/Dynamics/PhysicsMeshCooking.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConvexShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btUniformScalingShape.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

// The Bullet kit's shapes: each kit shape a Bullet shape of its own that
// carries its group (user index), and the skeletons of continuous
// collision.

using namespace BulletKit;

namespace
{
// Decides which allocator a Bullet shape belongs to, so it must agree with the cases in which
// MakeShape calls MakePrimitive.
bool IsPrimitive(NxShapeType type)
{
    return type == kNxShapeBox || type == kNxShapeSphere || type == kNxShapeCapsule;
}
} // namespace

namespace BulletKit
{
// The type must be the one the shape was made under, since it alone tells pool storage from heap
// storage. For a mesh or convex shape only the wrapper goes; Bullet's scaling wrappers do not own
// the shape they wrap, so the cooked geometry stays.
void DestroyBulletShape(NxScene& scene, NxShapeType type, btCollisionShape* shape)
{
    if (!IsPrimitive(type))
    {
        delete shape;
        return;
    }
    // Placement new built the shape in a pool slot, so the destructor is run by hand and the slot
    // goes back to the pool; delete would hand the slot to the wrong allocator.
    shape->~btCollisionShape();
    scene.shapePool.Free(shape);
}

// Returns nullptr for a usable desc, otherwise the message to report. MakeShape casts and
// dereferences without tests of its own, so it relies on these having passed.
const char* CheckShapeDesc(const NxShapeDesc& desc)
{
    if (!IsFinite(desc.localPosition) || !IsUsableRotation(desc.localRotation))
        return "The physics kit refused a shape whose local pose is not a finite number.";
    if (desc.group >= kNxShapeGroupCount)
        return "The physics kit refused a shape whose group is above 31.";
    switch (desc.type)
    {
    case kNxShapeBox:
    case kNxShapeSphere:
    case kNxShapeCapsule:
        if (!IsValidShapeDesc(desc))
            return "The physics kit refused a shape whose dimensions are not finite, or a box dimension below 0, or "
                   "a radius or height that is not positive.";
        return nullptr;
    case kNxShapeMesh:
    {
        btCollisionShape* mesh =
            PhysicsMeshCooking::GetShape(static_cast<const NxTriangleMeshShapeDesc&>(desc).meshData);
        // MakeShape casts this pointer to btBvhTriangleMeshShape, so a cooked convex hull has to
        // be turned away here and not just a null.
        if (mesh == nullptr || mesh->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE)
            return "The physics kit refused a mesh shape without a triangle mesh.";
        return nullptr;
    }
    case kNxShapeConvex:
    {
        btCollisionShape* hull = PhysicsMeshCooking::GetShape(static_cast<const NxConvexShapeDesc&>(desc).meshData);
        // The cast in MakeShape is to the base btConvexShape, so the test is for convexity in
        // general and not for one hull type.
        if (hull == nullptr || !hull->isConvex())
            return "The physics kit refused a convex shape without a convex mesh.";
        return nullptr;
    }
    }
    return "The physics kit refused a shape of a type it does not know.";
}
} // namespace BulletKit

namespace
{
// The Bullet shape of a primitive from its dimensions, in the scene's pool.
// A new Bullet box keeps a margin of at most a tenth of its smallest half
// extent (its constructor's safe margin), so that a flat box's margin does
// not stand out of it; resizing makes a new one for the same reason.
btCollisionShape* MakePrimitive(NxScene& scene, NxShapeType type, const Vector3f& dimensions)
{
    // One slot serves whichever primitive is asked for, so the pool's slots must be large enough
    // for the largest of the three Bullet classes.
    void* slot = scene.shapePool.Allocate();
    switch (type)
    {
    case kNxShapeSphere:
        return new (slot) btSphereShape(dimensions.x);
    case kNxShapeCapsule:
        // Bullet's capsule height is the distance between the centres of its two caps. Radius 0.5
        // and height 1 therefore give a capsule 2 tall, standing along Y.
        return new (slot) btCapsuleShape(dimensions.x, dimensions.y);
    default:
        return new (slot) btBoxShape(ToBullet(dimensions));
    }
}

// Needed for each newly made Bullet shape: the user pointer is the way back from Bullet's shape to
// the kit's, and the group is a second copy of NxShape::group that must stay equal to it.
void TagShape(NxShape& shape)
{
    shape.shape->setUserPointer(&shape);
    shape.shape->setUserIndex(shape.group);
    shape.shape->setUserIndex2(kKitObjectTag);
}
} // namespace

namespace BulletKit
{
// Expects a desc that CheckShapeDesc has accepted; an unknown type would leave no Bullet shape for
// TagShape to mark. The result points at its actor, but nothing here adds it to that actor or
// rebuilds the actor.
NxShape* MakeShape(NxActor& actor, const NxShapeDesc& desc)
{
    NxShape* shape = OrvexNew<NxShape>(kMemPhysics);
    shape->actor = &actor;
    shape->type = desc.type;
    shape->localPosition = ToBullet(desc.localPosition);
    // Stored at unit length, so getShapeLocalPose can return something other than what was given:
    // (0, 0, 0, 2) is kept as (0, 0, 0, 1).
    shape->localRotation = ToBullet(desc.localRotation).normalized();
    shape->group = desc.group;
    shape->materialIndex = desc.materialIndex;
    shape->flags = desc.flags;
    shape->userData = desc.userData;
    shape->ccdSkeleton = desc.ccdSkeleton;
    switch (desc.type)
    {
    case kNxShapeBox:
        shape->dimensions = static_cast<const NxBoxShapeDesc&>(desc).dimensions;
        shape->shape = MakePrimitive(*actor.scene, desc.type, shape->dimensions);
        break;
    case kNxShapeSphere:
        // The three numbers mean different things by type: half extents for a box, (radius, 0, 0)
        // for a sphere, (radius, height, 0) for a capsule. Unused ones must be 0, because
        // ResizeShape compares all three to find out whether anything changed.
        shape->dimensions = Vector3f(static_cast<const NxSphereShapeDesc&>(desc).radius, 0, 0);
        shape->shape = MakePrimitive(*actor.scene, desc.type, shape->dimensions);
        break;
    case kNxShapeCapsule:
        shape->dimensions = Vector3f(static_cast<const NxCapsuleShapeDesc&>(desc).radius,
                                     static_cast<const NxCapsuleShapeDesc&>(desc).height, 0);
        shape->shape = MakePrimitive(*actor.scene, desc.type, shape->dimensions);
        break;
    case kNxShapeMesh:
        shape->mesh = static_cast<const NxTriangleMeshShapeDesc&>(desc).meshData;
        shape->meshFlags = static_cast<const NxTriangleMeshShapeDesc&>(desc).meshFlags;
        // The cooked mesh can serve several shapes, but a Bullet shape has room for just one user
        // pointer and index. A wrapper for each kit shape gives these a place of their own, and
        // the scale of 1 leaves the geometry as it is.
        shape->shape =
            new btScaledBvhTriangleMeshShape(static_cast<btBvhTriangleMeshShape*>(PhysicsMeshCooking::GetShape(
                                                 static_cast<const NxTriangleMeshShapeDesc&>(desc).meshData)),
                                             btVector3(1, 1, 1));
        break;
    case kNxShapeConvex:
        shape->mesh = static_cast<const NxConvexShapeDesc&>(desc).meshData;
        shape->meshFlags = static_cast<const NxConvexShapeDesc&>(desc).meshFlags;
        // A wrapper for the same reason as the mesh's, with a uniform factor of 1.
        shape->shape = new btUniformScalingShape(static_cast<btConvexShape*>(PhysicsMeshCooking::GetShape(
                                                     static_cast<const NxConvexShapeDesc&>(desc).meshData)),
                                                 1);
        break;
    }
    TagShape(*shape);
    return shape;
}
} // namespace BulletKit

NxActor* BulletPhysicsSDK::getShapeActor(NxShape* shape) const
{
    return shape->actor;
}

void BulletPhysicsSDK::setShapeUserData(NxShape* shape, void* userData)
{
    shape->userData = userData;
}

void* BulletPhysicsSDK::getShapeUserData(NxShape* shape) const
{
    return shape->userData;
}

void BulletPhysicsSDK::setShapeGroup(NxShape* shape, UInt16 group)
{
    if (group >= kNxShapeGroupCount)
    {
        REFUSE(ErrorStream::kInvalidParameter, "The physics kit refused a shape group above 31.");
        return;
    }
    if (group == shape->group)
        return;
    NxActor& actor = *shape->actor;
    // The summary is updated last, when both the kit's group and Bullet's copy already hold the
    // new value.
    Reinsert(actor,
             [shape, group, &actor]
             {
                 shape->group = group;
                 shape->shape->setUserIndex(group);
                 UpdateShapeSummary(actor);
             });
}

UInt16 BulletPhysicsSDK::getShapeGroup(NxShape* shape) const
{
    return shape->group;
}

void BulletPhysicsSDK::setShapeFlag(NxShape* shape, UInt32 flag, bool value)
{
    // The flag may carry several bits. With flags 5, clearing 4 gives 1, and setting 2 gives 7.
    const UInt32 flags = value ? shape->flags | flag : shape->flags & ~flag;
    if (flags == shape->flags)
        return;
    NxActor& actor = *shape->actor;
    // The exclusive or leaves just the bits that differ, so going from 5 to 1 tests 4. Unless one
    // of them is a trigger bit, storing the flags is enough and the rebuild is spared.
    if (((flags ^ shape->flags) & kNxShapeTriggerFlags) == 0)
    {
        shape->flags = flags;
        return;
    }
    // A trigger joins or leaves the actor's own shape.
    shape->flags = flags;
    RebuildActor(actor);
}

bool BulletPhysicsSDK::getShapeFlag(NxShape* shape, UInt32 flag) const
{
    return (shape->flags & flag) != 0;
}

NxMaterialIndex BulletPhysicsSDK::getShapeMaterial(NxShape* shape) const
{
    return shape->materialIndex;
}

void BulletPhysicsSDK::setShapeMaterial(NxShape* shape, NxMaterialIndex index)
{
    shape->materialIndex = index;
    // Bullet keeps friction and restitution on the collision object and not on the shape, so a new
    // material has to be applied through the actor.
    ApplyMaterial(*shape->actor);
}

NxShapeType BulletPhysicsSDK::getShapeType(NxShape* shape) const
{
    return shape->type;
}

void BulletPhysicsSDK::setShapeLocalPose(NxShape* shape, const Vector3f& position, const Quaternionf& rotation)
{
    if (!IsFinite(position) || !IsUsableRotation(rotation))
    {
        REFUSE(ErrorStream::kInvalidParameter,
               "The physics kit refused a shape pose that is not a finite number; the shape keeps its pose.");
        return;
    }
    shape->localPosition = ToBullet(position);
    shape->localRotation = ToBullet(rotation).normalized();
    // The shape moves within its actor here, so the actor is rebuilt; setShapeGlobalPose instead
    // leaves the local pose alone and moves the actor.
    RebuildActor(*shape->actor);
}

void BulletPhysicsSDK::getShapeLocalPose(NxShape* shape, Vector3f& position, Quaternionf& rotation) const
{
    position = FromBullet(shape->localPosition);
    rotation = FromBullet(shape->localRotation);
}

void BulletPhysicsSDK::setShapeGlobalPose(NxShape* shape, const Vector3f& position, const Quaternionf& rotation)
{
    if (!IsFinite(position) || !IsUsableRotation(rotation))
    {
        REFUSE(ErrorStream::kInvalidParameter,
               "The physics kit refused a pose that is not a finite number; the actor keeps its pose.");
        return;
    }
    const btTransform global(ToBullet(rotation).normalized(), ToBullet(position));
    // Solves actor * local = global for the actor. Without rotation, a shape at local (2, 0, 0)
    // that is wanted at (10, 0, 0) puts the actor at (8, 0, 0). The actor's other shapes move
    // along with it.
    SetPose(*shape->actor, global * LocalPose(*shape).inverse(), true);
}

void BulletPhysicsSDK::getShapeGlobalPose(NxShape* shape, Vector3f& position, Quaternionf& rotation) const
{
    const btTransform global = ActorPose(*shape->actor) * LocalPose(*shape);
    position = FromBullet(global.getOrigin());
    rotation = FromBullet(global.getRotation());
}

void BulletPhysicsSDK::getShapeWorldBounds(NxShape* shape, Vector3f& minimum, Vector3f& maximum) const
{
    btVector3 low, high;
    // Worked out from the current pose on each call. The box is aligned to the world axes, so a
    // cube of half extent 1 turned 45 degrees about Y reports about 1.41 in x and z.
    shape->shape->getAabb(ActorPose(*shape->actor) * LocalPose(*shape), low, high);
    minimum = FromBullet(low);
    maximum = FromBullet(high);
}

NxCCDSkeleton* BulletPhysicsSDK::getShapeCCDSkeleton(NxShape* shape) const
{
    return shape->ccdSkeleton;
}

// The common path of the size setters, which have already refused bad numbers. The type is the one
// the setter is meant for, so setting a radius on a box ends at the first test with the shape
// unchanged.
void BulletPhysicsSDK::ResizeShape(NxShape& shape, NxShapeType type, const Vector3f& dimensions)
{
    if (shape.type != type)
    {
        REFUSE(ErrorStream::kInvalidOperation, "The physics kit cannot set a dimension the shape does not have.");
        return;
    }
    if (dimensions == shape.dimensions)
        return;
    // A new Bullet shape: one resized in place would keep the margin it
    // was made with.
    btCollisionShape* old = shape.shape;
    shape.dimensions = dimensions;
    shape.shape = MakePrimitive(*shape.actor->scene, type, dimensions);
    TagShape(shape);
    RebuildActor(*shape.actor);
    // The old shape goes last: until RebuildActor has run, the actor may still be using it.
    DestroyBulletShape(*shape.actor->scene, type, old);
}

void BulletPhysicsSDK::setBoxDimensions(NxShape* shape, const Vector3f& halfExtents)
{
    // Zero is allowed, which permits a flat box; radii and heights must be above 0.
    if (!IsFinite(halfExtents) || halfExtents.x < 0 || halfExtents.y < 0 || halfExtents.z < 0)
    {
        REFUSE(ErrorStream::kInvalidParameter,
               "The physics kit refused box dimensions that are not finite numbers of at least 0.");
        return;
    }
    ResizeShape(*shape, kNxShapeBox, halfExtents);
}

Vector3f BulletPhysicsSDK::getBoxDimensions(NxShape* shape) const
{
    // Asked of another type, the size getters answer 0 without an error, while the setters report
    // one.
    return shape->type == kNxShapeBox ? shape->dimensions : Vector3f(0, 0, 0);
}

void BulletPhysicsSDK::setSphereRadius(NxShape* shape, float radius)
{
    if (!IsFinite(radius) || radius <= 0)
    {
        REFUSE(ErrorStream::kInvalidParameter, "The physics kit refused a radius that is not a positive number.");
        return;
    }
    ResizeShape(*shape, kNxShapeSphere, Vector3f(radius, 0, 0));
}

float BulletPhysicsSDK::getSphereRadius(NxShape* shape) const
{
    return shape->type == kNxShapeSphere ? shape->dimensions.x : 0.0F;
}

void BulletPhysicsSDK::setCapsuleRadius(NxShape* shape, float radius)
{
    if (!IsFinite(radius) || radius <= 0)
    {
        REFUSE(ErrorStream::kInvalidParameter, "The physics kit refused a radius that is not a positive number.");
        return;
    }
    // Only the radius changes, and the height excludes the caps, so the whole capsule grows:
    // height 1 with radius going from 0.5 to 1 is 2 tall before and 3 after.
    ResizeShape(*shape, kNxShapeCapsule, Vector3f(radius, shape->dimensions.y, 0));
}

float BulletPhysicsSDK::getCapsuleRadius(NxShape* shape) const
{
    return shape->type == kNxShapeCapsule ? shape->dimensions.x : 0.0F;
}

void BulletPhysicsSDK::setCapsuleHeight(NxShape* shape, float height)
{
    if (!IsFinite(height) || height <= 0)
    {
        REFUSE(ErrorStream::kInvalidParameter, "The physics kit refused a height that is not a positive number.");
        return;
    }
    ResizeShape(*shape, kNxShapeCapsule, Vector3f(shape->dimensions.x, height, 0));
}

float BulletPhysicsSDK::getCapsuleHeight(NxShape* shape) const
{
    return shape->type == kNxShapeCapsule ? shape->dimensions.y : 0.0F;
}

PhysicsMesh* BulletPhysicsSDK::getShapeMesh(NxShape* shape) const
{
    return shape->mesh;
}

UInt32 BulletPhysicsSDK::getShapeMeshFlags(NxShape* shape) const
{
    return shape->meshFlags;
}

// Copies the strided vertices and indices, so the caller's arrays are not needed afterwards, and
// measures the inside radius: the least distance from the vertices' mean to a triangle's plane. A
// cube of half extent 1 gives 1. Returns nullptr on refused input; otherwise the skeleton lives
// until releaseCCDSkeleton.
NxCCDSkeleton* BulletPhysicsSDK::createCCDSkeleton(const NxSimpleTriangleMesh& mesh)
{
    // An entry is three 4-byte values, so a stride below 12 would make neighbours overlap.
    if (mesh.points == nullptr || mesh.triangles == nullptr || mesh.numVertices == 0 || mesh.numTriangles == 0 ||
        mesh.pointStrideBytes < 12 || mesh.triangleStrideBytes < 12)
    {
        REFUSE(ErrorStream::kInvalidParameter, "The physics kit refused a skeleton without vertices or triangles.");
        return nullptr;
    }
    NxCCDSkeleton* skeleton = OrvexNew<NxCCDSkeleton>(kMemPhysics);
    const UInt8* points = static_cast<const UInt8*>(mesh.points);
    const UInt8* triangles = static_cast<const UInt8*>(mesh.triangles);
    Vector3f centroid(0, 0, 0);
    for (UInt32 index = 0; index < mesh.numVertices; ++index)
    {
        Vector3f vertex;
        // The copy works at whatever alignment the stride produces. Widening the index first keeps
        // the offset from wrapping at 32 bits, as 300 million vertices of 16 bytes would.
        std::memcpy(&vertex.x, points + std::size_t(index) * mesh.pointStrideBytes, 12);
        skeleton->vertices.push_back(vertex);
        centroid += vertex;
    }
    // This is the mean of the vertices, not the centre of the volume, so a densely divided side
    // pulls it closer.
    centroid /= float(mesh.numVertices);
    // The largest float stands for "no plane measured yet" and is tested for again after the loop.
    float radius = std::numeric_limits<float>::max();
    for (UInt32 index = 0; index < mesh.numTriangles; ++index)
    {
        UInt32 corner[3];
        std::memcpy(corner, triangles + std::size_t(index) * mesh.triangleStrideBytes, 12);
        for (UInt32 vertex : corner)
        {
            // With 8 vertices the last valid index is 7. The test comes before the corners are
            // used to read vertices below, and the half-filled skeleton is freed before returning.
            if (vertex >= mesh.numVertices)
            {
                OrvexDelete(skeleton, kMemPhysics);
                REFUSE(ErrorStream::kInvalidParameter,
                       "The physics kit refused a skeleton whose triangle names a vertex it does not have.");
                return nullptr;
            }
            skeleton->indices.push_back(vertex);
        }
        const btVector3 a = ToBullet(skeleton->vertices[corner[0]]);
        const btVector3 b = ToBullet(skeleton->vertices[corner[1]]);
        const btVector3 c = ToBullet(skeleton->vertices[corner[2]]);
        const btVector3 normal = (b - a).cross(c - a);
        // A triangle without area has a zero cross product and so no plane; normalizing it would
        // divide by 0. The absolute value makes the winding irrelevant.
        if (normal.length2() > 0)
            radius = std::min(radius, float(btFabs(normal.normalized().dot(ToBullet(centroid) - a))));
    }
    // If no triangle had any area, the radius is 0 and not the starting value. A flat mesh also
    // comes to about 0, its mean lying in its own plane.
    skeleton->insideRadius = radius == std::numeric_limits<float>::max() ? 0.0F : radius;
    return skeleton;
}

void BulletPhysicsSDK::releaseCCDSkeleton(NxCCDSkeleton* skeleton)
{
    // Shapes hold the bare pointer given in their desc and none is cleared here, so no shape may
    // still use the skeleton.
    OrvexDelete(skeleton, kMemPhysics);
}

const std::vector<Vector3f>& BulletPhysicsSDK::GetSkeletonVertices(const NxCCDSkeleton& skeleton)
{
    // The reference is to the skeleton's own storage and ends with the skeleton.
    return skeleton.vertices;
}

const std::vector<UInt32>& BulletPhysicsSDK::GetSkeletonIndices(const NxCCDSkeleton& skeleton)
{
    return skeleton.indices;
}

float BulletPhysicsSDK::GetSkeletonInsideRadius(const NxCCDSkeleton& skeleton)
{
    return skeleton.insideRadius;
}
