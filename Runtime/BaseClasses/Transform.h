#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>
#include <vector>

class LoadAheadOrder;

// How a scale (or a chain of scales) transforms: bits, ORed along a chain.
enum TransformType
{
    kNoScaleTransform = 1,
    kUniformScaleTransform = 2,
    kNonUniformScaleTransform = 4,
    // A mirroring scale: some component is 0 or below (locally), an odd number
    // of negative components (in the world).
    kOddNegativeScaleTransform = 8,
};

// The int payload of "OnTransformChanged". Descendants of the changed
// transform receive the mask with kPositionChanged added.
enum TransformChangeMask
{
    kPositionChanged = 1,
    kRotationChanged = 2,
    kScaleChanged = 8,
    // Moved by an animation that animates physics: a kinematic body moves
    // its actor there instead of setting it.
    kAnimatePhysicsChanged = 16,
    kParentingChanged = 32,
    // A collider's own call to its transform-changed handler (its centre or
    // direction changed). The sign bit of the message's int: build and test
    // masks as unsigned.
    kColliderTransformChanged = 0x80000000u,
    kPositionAndRotationChanged = kPositionChanged | kRotationChanged,
    kPoseChanged = kPositionChanged | kRotationChanged | kScaleChanged,
    kAllTransformChanged = kPoseChanged | kParentingChanged,
};

// Options of Transform::SetParent.
enum SetParentOption
{
    kNoSetParentOption = 0,
    // Keep the world position, rotation and scale across the re-parenting.
    kWorldPositionStays = 1,
};

class Transform;

// A depth-first walk over a transform hierarchy without recursion, so that
// no depth can exhaust the stack. enter(transform) is called on the way down
// (the root first) and answers whether to descend into that transform's
// children; leave(transform) is called once its children are done, for every
// transform whose enter answered true. Each
// child count and each child is read afresh at every step, as a recursive walk
// would, since a callback may change the hierarchy; unresolvable children are
// skipped. So are a listed child whose father link names another transform
// and the root met again: only a hierarchy that a damaged file left
// unrepaired has either, and without them no walk can go round a loop (a
// transform met twice would have to be the root, on a loop of father links).
template <class Enter, class Leave> void WalkTransformHierarchy(Transform& root, Enter&& enter, Leave&& leave);

// The place of a game object in the scene: position, rotation and scale
// relative to its father, and the father-children hierarchy. The
// local-to-world matrix is cached per transform and rebuilt lazily, top-down
// from the nearest cached ancestor. Every pose change tells the components of
// the game object and of every descendant through "OnTransformChanged"
// (when some component handles it) and clears the descendants' caches.
// Positions are in the father's space, rotations unit quaternions, Euler
// angles in degrees. Main thread only.
class Transform : public Orvex::Component
{
    DECLARE_OBJECT_CLASS(Transform, Orvex::Component, kClassIDTransform, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    typedef std::vector<LazyPPtr<Transform>, STLAllocator<LazyPPtr<Transform>, kMemTransform>> TransformList;

    Transform(MemLabel label, ObjectCreationMode mode);
    // Also drops the links into this transform held by its father and by
    // children that name it as father, so that none dangles whatever order
    // a hierarchy is freed in.
    ~Transform() override;

    // Object
    // Clears the matrix caches below. For a transform the loader has just made
    // (its first AfterLoad, from a file) the clearing stops at transforms
    // whose cache is already clear: all flags were clear when the loader made
    // them, and a matrix computed since then used the poses as loaded.
    void AfterLoad(AfterLoadMode mode) override;
    // The repairs after loading: non-finite pose values, the father listing
    // this transform, children that cannot be loaded, that name another (or
    // no) father or that are listed twice, and a father chain that loops
    // back (the link that closes the loop goes). Loops are found in time
    // linear in the transforms checked: a walk up stops at a transform
    // already known to reach a root.
    void CheckConsistency() override;
    // Identity pose.
    void Reset() override;
    // Component
    int GetSupportedMessages() override;

    // Local pose. Every setter ends with SendTransformChanged.
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    void SetLocalPosition(const Vector3f& position);
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    // Normalised (the identity for a length below 0.00001).
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalRotationUnnormalized(const Quaternionf& rotation);
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    // The pose fields themselves, for animation: it writes them directly and
    // then announces the change (AfterLoad or SendTransformChanged) itself.
    Vector3f* GetLocalPositionField() { return &m_LocalPosition; }
    Quaternionf* GetLocalRotationField() { return &m_LocalRotation; }
    Vector3f* GetLocalScaleField() { return &m_LocalScale; }
    void SetLocalScale(const Vector3f& scale);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // Degrees, each component between about -0.0057 and 359.994.
    Vector3f GetLocalEulerAngles() const;
    void SetLocalEulerAngles(const Vector3f& degrees);

    // World pose, computed by walking the father chain (no cache).
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    void SetPosition(const Vector3f& position);
    void SetPositionWithLocalOffset(const Vector3f& position, const Vector3f& localOffset);
    // Where SetPositionWithLocalOffset puts the Transform, given its world
    // position now.
    Vector3f PositionWithLocalOffset(const Vector3f& position, const Vector3f& localOffset,
                                     const Vector3f& current) const;
    void SetRotation(const Quaternionf& rotation);
    void SetRotationUnnormalized(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    // Stores without any message and without touching a matrix cache: the
    // physics write-back, which keeps the caches itself.
    void SetPositionAndRotationSilently(const Vector3f& position, const Quaternionf& rotation);
    // Angles in radians. RotateAroundLocal takes the axis in the father's
    // space, RotateAround in world space; an axis with a squared length not
    // above 0.00001 is ignored.
    void RotateAroundLocal(const Vector3f& axis, float angle);
    void RotateAround(const Vector3f& axis, float angle);

    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    // Rotation only; scale is ignored.
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;

    // The cached world matrix (filled on demand); returns its TransformType
    // bits.
    int GetLocalToWorldMatrix(Matrix4x4f& out) const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    // Computed without the cache.
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    // The world scale (and shear) without rotation and translation when the
    // world type is scaled, else the identity; returns the world type.
    int GetWorldScaleMatrix(Matrix4x4f& out) const;
    // For renderers. A non-uniformly scaled chain gives the unscaled world
    // matrix with the scale in scaleMatrix (uniformScale 1); otherwise the
    // full world matrix, an identity scaleMatrix and the product of the x
    // scales. Computed without the cache; returns the world type.
    int GetWorldMatrixAndScale(Matrix4x4f& world, Matrix4x4f& scaleMatrix, float& uniformScale) const;
    Matrix3x3f GetWorldRotationAndScale() const;
    // Takes the local scale from the world rotation-and-scale matrix m (shear
    // is dropped).
    void SetWorldRotationAndScale(const Matrix3x3f& m);
    Matrix3x3f GetWorldScale() const;
    Vector3f GetWorldScaleLossy() const;

    // Hierarchy. Refuses (false, nothing changed) when either game object is
    // being destroyed or newFather is this transform or one of its
    // descendants; null makes the transform a root. See SetParentOption.
    bool SetParent(Transform* newFather, int options);
    // Erases this transform from its father's children only: the father link,
    // the caches and the messages are left alone (hierarchy destruction).
    void RemoveFromParent();
    Transform* GetParent() const { return m_Father; }
    // Whether the father link names father; nothing is loaded.
    bool HasFather(const Transform& father) const { return father.IsReferenceTo(m_Father); }
    int GetChildrenCount() const { return int(m_Children.size()); }
    Transform& GetChild(int index) const { return *m_Children[index]; }
    // Null when the child cannot be resolved.
    Transform* GetChildPtr(int index) const { return m_Children[index]; }
    const TransformList& GetChildrenInternal() const { return m_Children; }
    // Cloning and loading internals: the children list and the father link as
    // stored. Each side of a link is written alone (the caller wires the
    // other), with no matrix-cache clearing and no message: meant for
    // transforms that have no cached matrix yet (just produced or being read).
    TransformList& GetChildrenInternal() { return m_Children; }
    void SetParentInternal(Transform* father) { m_Father = father; }
    Transform& GetRoot();
    // The number of ancestors.
    int GetDepth() const;
    // True when transform is this one or one of its ancestors.
    bool IsChildOf(const Transform& transform) const;
    // The message to this game object, then depth first to every descendant's.
    void SendMessageToHierarchy(const MessageIdentifier& message, MessageData data);

    // Path lookup below this transform: "/"-separated child names compared
    // byte for byte, ".." for the father; a leading "/" searches the active
    // game objects instead. Null when nothing matches, for a null path, or
    // when the lookup nests deeper than 2000 levels.
    Transform* FindRelativeTransformWithPath(const char* path) const;
    // The path begins with the game object's own name; the result must be
    // active. rootOnly refuses a game object whose transform has a father.
    static Transform* FindRelativeTransformWithPathForGameObject(const char* path, Orvex::GameObject& gameObject,
                                                                 bool rootOnly);

    // Clears the cache of this transform, tells the components of its game
    // object (when one handles "OnTransformChanged") and goes on into the
    // children with kPositionChanged added: depth first, a father's
    // components before its children's.
    void SendTransformChanged(int mask, LoadAheadOrder* visited = nullptr);
    // A batch of pose writes over hierarchies, parents first: each write is
    // silent and marks the transform; SendPendingTransformChanged then tells
    // each marked transform's subtree once, after the batch's last write in
    // it (SendTransformChanged(kPositionAndRotationChanged)), and clears the
    // marks it passes. A transform whose mark an ancestor's telling cleared,
    // or that was never marked, is not told again.
    // When told, visited (if given) notes, for each transform passed in the
    // telling's order, six addresses: the transform's two ends, its child
    // list, its game object's two ends and that game object's component
    // list: what a later telling of the same hierarchies loads ahead of its
    // walk.
    void SetPositionAndRotationPending(const Vector3f& position, const Quaternionf& rotation);
    void SendPendingTransformChanged(LoadAheadOrder* visited = nullptr);
    // Clears the cache of this transform and every descendant, silently.
    void ClearMatrixCacheRecursive();
    // The local type from the local scale; for code that writes the pose
    // fields directly.
    void RecalculateTransformType();
    int GetLocalTransformType() const { return m_LocalType; }

    static void RegisterClass();

private:
    // The local matrix: TR for an unscaled transform, else TRS.
    void BuildLocalMatrix(Matrix4x4f& out) const;
    // Settles bits ORed along the chain ending at this transform.
    int DeriveWorldType(int bits) const;
    // The world matrix by multiplying upwards until a cached ancestor, for
    // chains deeper than the rebuild stack. Fills the cache; returns the raw
    // bits.
    int CalculateWorldMatrixByWalk() const;
    Vector3f InverseTransformPointInFather(const Vector3f& point) const;
    // The loop repair of CheckConsistency.
    void BreakFatherLoop();
    // Whether entry names this transform, without dereferencing it.
    bool IsReferenceTo(const LazyPPtr<Transform>& entry) const;

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    // Valid while m_HasCachedMatrix is set.
    mutable Matrix4x4f m_CachedLocalToWorld;
    mutable UInt8 m_CachedWorldType;
    mutable UInt8 m_HasCachedMatrix;
    UInt8 m_LocalType;
    // Set until the first AfterLoad: the object has had no pose change since
    // it was made (see AfterLoad).
    UInt8 m_AwaitsFirstAfterLoad;
    // Where the father chain is known to lead (FatherChainState).
    UInt8 m_FatherChainState;
    // Marks a child already seen while CheckConsistency scans the children.
    UInt8 m_SeenInChildScan;
    // Set by SetPositionAndRotationPending until the change is told.
    UInt8 m_PoseChangePending;
    TransformList m_Children;
    LazyPPtr<Transform> m_Father;
};

// Path lookup over the active game objects, tagged ones first; a leading "/"
// accepts only root transforms.
Transform* FindActiveTransformWithPath(const char* path);

template <class Enter, class Leave> void WalkTransformHierarchy(Transform& root, Enter&& enter, Leave&& leave)
{
    struct Frame
    {
        Transform* transform;
        int nextChild;
    };
    if (!enter(root))
        return;
    // Most transforms are leaves: no stack for them.
    if (root.GetChildrenCount() == 0)
    {
        leave(root);
        return;
    }
    // The walk's stack: the first levels on the call stack (a walk runs for
    // every pose change), a deeper hierarchy's in a vector.
    constexpr std::size_t kInlineFrames = 16;
    Frame inlineFrames[kInlineFrames];
    std::vector<Frame> deepFrames;
    Frame* frames = inlineFrames;
    std::size_t capacity = kInlineFrames;
    std::size_t count = 0;
    auto push = [&](Transform* transform)
    {
        if (count == capacity)
        {
            if (frames == inlineFrames)
                deepFrames.assign(inlineFrames, inlineFrames + count);
            capacity *= 2;
            deepFrames.resize(capacity);
            frames = deepFrames.data();
        }
        frames[count++] = Frame{transform, 0};
    };
    push(&root);
    while (count != 0)
    {
        Frame& top = frames[count - 1];
        if (top.nextChild < top.transform->GetChildrenCount())
        {
            Transform* child = top.transform->GetChildPtr(top.nextChild++);
            if (child == nullptr || child == &root || !child->HasFather(*top.transform))
                continue;
            if (enter(*child))
                push(child);
            continue;
        }
        Transform* done = top.transform;
        --count;
        leave(*done);
    }
}
