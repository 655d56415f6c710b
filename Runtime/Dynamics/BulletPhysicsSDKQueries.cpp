#include "Runtime/Dynamics/BulletPhysicsSDK.h"

#include "Runtime/Dynamics/BulletPhysicsSDKObjects.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cstddef>

// The Bullet kit's ray queries. Each object the broadphase finds along the
// ray is tested shape by shape with each shape's own Bullet shape at its
// world pose, never through the actor's compound: the hit then names its
// exact shape whatever that shape reports of itself (a compound child gives
// its index, a mesh its part and triangle), and a shape's group and flags
// are tested before its ray.

using namespace BulletKit;

namespace
{
// The part of a ray handed to Bullet: t from start to end along origin +
// t x direction. Bullet squares a segment's length, so a ray as long as
// 3.4028235e38 cannot go to it as it is: the segment is clipped to the given
// bounds (widened so that no surface lies on its ends), and hits are
// reported in t of the whole ray.
struct RaySegment
{
    btVector3 from;
    btVector3 to;
    double start = 0.0;
    double end = 0.0;
};

bool ClipRay(const NxRay& ray, float maxDist, btVector3 low, btVector3 high, RaySegment& segment)
{
    if (!IsFinite(ray.orig) || !IsFinite(ray.dir) || !(maxDist > 0.0F) || ray.dir == Vector3f(0.0F, 0.0F, 0.0F))
        return false;
    const btVector3 margin(1, 1, 1);
    const btVector3 widen = margin + (high - low).absolute() * btScalar(0.001);
    low -= widen;
    high += widen;
    double start = 0.0;
    double end = double(maxDist);
    for (int axis = 0; axis < 3; ++axis)
    {
        const double origin = ray.orig[axis];
        const double direction = ray.dir[axis];
        if (direction == 0.0)
        {
            if (origin < low[axis] || origin > high[axis])
                return false;
            continue;
        }
        const double a = (double(low[axis]) - origin) / direction;
        const double b = (double(high[axis]) - origin) / direction;
        start = std::max(start, std::min(a, b));
        end = std::min(end, std::max(a, b));
    }
    if (start > end)
        return false;
    segment.start = start;
    segment.end = end;
    segment.from = btVector3(btScalar(ray.orig.x + start * ray.dir.x), btScalar(ray.orig.y + start * ray.dir.y),
                             btScalar(ray.orig.z + start * ray.dir.z));
    segment.to = btVector3(btScalar(ray.orig.x + end * ray.dir.x), btScalar(ray.orig.y + end * ray.dir.y),
                           btScalar(ray.orig.z + end * ray.dir.z));
    return true;
}

btTransform ShapeWorldPose(const NxShape& shape)
{
    return ActorPose(*shape.actor) * LocalPose(shape);
}

// The closest hit Bullet reports on one shape, below the fraction it starts
// with.
struct ShapeRayResult : btCollisionWorld::RayResultCallback
{
    btVector3 normal = btVector3(0, 0, 0);
    bool normalInWorldSpace = true;
    int part = -1;
    int triangle = -1;
    bool hit = false;

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool inWorldSpace) override
    {
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        normal = result.m_hitNormalLocal;
        normalInWorldSpace = inWorldSpace;
        part = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_shapePart : -1;
        triangle = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
        hit = true;
        return result.m_hitFraction;
    }
};

// The three world vertices of a mesh shape's triangle; false when the
// shape is no triangle mesh or the part or triangle is not in it.
bool MeshTriangle(const NxShape& shape, int part, int triangle, btVector3 vertices[3])
{
    if (shape.type != kNxShapeMesh || part < 0 || triangle < 0)
        return false;
    const btScaledBvhTriangleMeshShape& scaled = *static_cast<const btScaledBvhTriangleMeshShape*>(shape.shape);
    btStridingMeshInterface& mesh = *const_cast<btBvhTriangleMeshShape*>(scaled.getChildShape())->getMeshInterface();
    if (part >= mesh.getNumSubParts())
        return false;
    const unsigned char* vertexBase = nullptr;
    const unsigned char* indexBase = nullptr;
    int vertexCount = 0, vertexStride = 0, indexStride = 0, faceCount = 0;
    PHY_ScalarType vertexType, indexType;
    mesh.getLockedReadOnlyVertexIndexBase(&vertexBase, vertexCount, vertexType, vertexStride, &indexBase, indexStride,
                                          faceCount, indexType, part);
    bool found = triangle < faceCount;
    const btVector3 scaling = mesh.getScaling() * scaled.getLocalScaling();
    const btTransform pose = ShapeWorldPose(shape);
    for (int corner = 0; found && corner < 3; ++corner)
    {
        const unsigned char* indices = indexBase + std::size_t(triangle) * std::size_t(indexStride);
        int index = 0;
        if (indexType == PHY_SHORT)
            index = reinterpret_cast<const unsigned short*>(indices)[corner];
        else if (indexType == PHY_UCHAR)
            index = indices[corner];
        else
            index = reinterpret_cast<const int*>(indices)[corner];
        found = index >= 0 && index < vertexCount;
        if (!found)
            break;
        const unsigned char* vertex = vertexBase + std::size_t(index) * std::size_t(vertexStride);
        btVector3 local;
        if (vertexType == PHY_DOUBLE)
        {
            const double* v = reinterpret_cast<const double*>(vertex);
            local = btVector3(btScalar(v[0]), btScalar(v[1]), btScalar(v[2]));
        }
        else
        {
            const float* v = reinterpret_cast<const float*>(vertex);
            local = btVector3(v[0], v[1], v[2]);
        }
        vertices[corner] = pose * (local * scaling);
    }
    mesh.unLockReadOnlyVertexBase(part);
    return found;
}

// The closest hit of the segment on one shape below limitFraction (of the
// segment), filled in as a kit hit.
bool RayAgainstShape(const NxShape& shape, const btCollisionObject& object, const NxRay& ray, const RaySegment& segment,
                     btScalar limitFraction, NxRaycastHit& hit, btScalar* fraction)
{
    const btTransform pose = ShapeWorldPose(shape);
    ShapeRayResult result;
    result.m_closestHitFraction = limitFraction;
    result.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), segment.from),
                                    btTransform(btQuaternion::getIdentity(), segment.to),
                                    const_cast<btCollisionObject*>(&object), shape.shape, pose, result);
    if (!result.hit)
        return false;
    const double t = segment.start + double(result.m_closestHitFraction) * (segment.end - segment.start);
    hit = NxRaycastHit();
    hit.shape = const_cast<NxShape*>(&shape);
    hit.distance = float(t);
    hit.worldImpact = Vector3f(float(ray.orig.x + t * ray.dir.x), float(ray.orig.y + t * ray.dir.y),
                               float(ray.orig.z + t * ray.dir.z));
    btVector3 normal = result.normalInWorldSpace ? result.normal : pose.getBasis() * result.normal;
    if (normal.length2() > 0)
        normal.normalize();
    hit.worldNormal = FromBullet(normal);
    btVector3 corners[3];
    if (MeshTriangle(shape, result.part, result.triangle, corners))
    {
        // Barycentric coordinates of the point in the triangle.
        const btVector3 point = ToBullet(hit.worldImpact);
        const btVector3 edge1 = corners[1] - corners[0];
        const btVector3 edge2 = corners[2] - corners[0];
        const btVector3 toPoint = point - corners[0];
        const btScalar d11 = edge1.dot(edge1), d12 = edge1.dot(edge2), d22 = edge2.dot(edge2);
        const btScalar p1 = toPoint.dot(edge1), p2 = toPoint.dot(edge2);
        const btScalar denominator = d11 * d22 - d12 * d12;
        hit.faceID = UInt32(result.triangle);
        if (denominator != 0)
        {
            hit.u = float((d22 * p1 - d12 * p2) / denominator);
            hit.v = float((d11 * p2 - d12 * p1) / denominator);
        }
    }
    if (fraction != nullptr)
        *fraction = result.m_closestHitFraction;
    return true;
}

// The scene queries: the broadphase walks the objects along the segment;
// each object's shapes are tested one by one.
class SceneRayQuery : public btBroadphaseRayCallback
{
public:
    enum Mode
    {
        kClosest,
        kAny,
        kAll,
    };

    SceneRayQuery(const NxRay& ray, const RaySegment& segment, UInt32 groups, Mode mode, NxUserRaycastReport* report)
        : m_Ray(ray), m_Segment(segment), m_Groups(groups), m_Mode(mode), m_Report(report)
    {
        // What the broadphase's ray walk reads (as btCollisionWorld sets it).
        btVector3 direction = segment.to - segment.from;
        m_lambda_max = direction.length();
        if (m_lambda_max > 0)
            direction /= m_lambda_max;
        for (int axis = 0; axis < 3; ++axis)
        {
            m_rayDirectionInverse[axis] = direction[axis] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / direction[axis];
            m_signs[axis] = m_rayDirectionInverse[axis] < 0 ? 1u : 0u;
        }
    }

    bool process(const btBroadphaseProxy* proxy) override
    {
        if (m_Done)
            return false;
        const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        NxActor* actor = const_cast<NxActor*>(KitActor(object));
        if (actor == nullptr)
            return true;
        for (NxShape* shape : actor->shapes)
        {
            const bool carried =
                shape->triggerObject != nullptr ? shape->triggerObject == object : object == actor->body;
            if (!carried || (m_Groups >> shape->group & 1u) == 0 || (shape->flags & kNxShapeDisableRaycasting) != 0)
                continue;
            NxRaycastHit hit;
            btScalar fraction = 1;
            if (!RayAgainstShape(*shape, *object, m_Ray, m_Segment, m_Mode == kClosest ? m_Best : btScalar(1), hit,
                                 &fraction))
                continue;
            ++m_Count;
            if (m_Mode == kClosest)
            {
                m_Best = fraction;
                m_Hit = hit;
            }
            else if (m_Mode == kAny || !m_Report->ReportHit(hit))
            {
                m_Done = true;
                return false;
            }
        }
        return true;
    }

    UInt32 GetCount() const { return m_Count; }
    const NxRaycastHit& GetClosest() const { return m_Hit; }

private:
    const NxRay& m_Ray;
    const RaySegment& m_Segment;
    UInt32 m_Groups;
    Mode m_Mode;
    NxUserRaycastReport* m_Report;
    btScalar m_Best = 1;
    NxRaycastHit m_Hit;
    UInt32 m_Count = 0;
    bool m_Done = false;
};

// The segment of a scene query: the ray clipped to the bounds of the
// scene's objects; false when it reaches none.
bool SceneRaySegment(const NxScene& scene, const NxRay& ray, float maxDist, RaySegment& segment)
{
    btVector3 low, high;
    scene.broadphase->getBroadphaseAabb(low, high);
    return ClipRay(ray, maxDist, low, high, segment);
}
} // namespace

NxShape* BulletPhysicsSDK::raycastClosestShape(NxScene* scene, const NxRay& ray, NxRaycastHit& hit, UInt32 groups,
                                               float maxDist)
{
    RaySegment segment;
    if (!SceneRaySegment(*scene, ray, maxDist, segment))
        return nullptr;
    SceneRayQuery query(ray, segment, groups, SceneRayQuery::kClosest, nullptr);
    scene->broadphase->rayTest(segment.from, segment.to, query);
    if (query.GetCount() == 0)
        return nullptr;
    hit = query.GetClosest();
    return hit.shape;
}

bool BulletPhysicsSDK::raycastAnyShape(NxScene* scene, const NxRay& ray, UInt32 groups, float maxDist)
{
    RaySegment segment;
    if (!SceneRaySegment(*scene, ray, maxDist, segment))
        return false;
    SceneRayQuery query(ray, segment, groups, SceneRayQuery::kAny, nullptr);
    scene->broadphase->rayTest(segment.from, segment.to, query);
    return query.GetCount() != 0;
}

UInt32 BulletPhysicsSDK::raycastAllShapes(NxScene* scene, const NxRay& ray, NxUserRaycastReport& report, UInt32 groups,
                                          float maxDist)
{
    RaySegment segment;
    if (!SceneRaySegment(*scene, ray, maxDist, segment))
        return 0;
    SceneRayQuery query(ray, segment, groups, SceneRayQuery::kAll, &report);
    scene->broadphase->rayTest(segment.from, segment.to, query);
    return query.GetCount();
}

bool BulletPhysicsSDK::raycastShape(NxShape* shape, const NxRay& ray, NxRaycastHit& hit, float maxDist)
{
    btVector3 low, high;
    shape->shape->getAabb(ShapeWorldPose(*shape), low, high);
    RaySegment segment;
    if (!ClipRay(ray, maxDist, low, high, segment))
        return false;
    const btCollisionObject& object =
        shape->triggerObject != nullptr ? *shape->triggerObject : *static_cast<btCollisionObject*>(shape->actor->body);
    return RayAgainstShape(*shape, object, ray, segment, 1, hit, nullptr);
}
