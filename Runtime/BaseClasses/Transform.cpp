/*
 * Keeps a tree of local positions, rotations and scales and derives world-space values by walking
 * from a transform towards its root. The local-to-world matrix and its scale class are cached per
 * transform; a changed local value leaves them stale until SendTransformChanged or AfterLoad drops
 * them for the transform and its descendants. Position, rotation and scale getters read only local
 * values, so they don't depend on that cache. Each link exists twice, as m_Father and as an entry
 * in the father's m_Children; SetParent, CheckConsistency and the destructor keep the two sides in
 * step.
 */
#include "Runtime/BaseClasses/Transform.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Utilities/LoadAheadOrder.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Tolerance of the scale classification.
const float kScaleTolerance = 0.0001F;
// Squared axis length below which a rotation about it is ignored.
const float kMinimumAxisSqrLength = 0.00001F;
// Single-precision conversions as the engine has always computed them.
constexpr float kDegreesToRadians = (1.0F / 360.0F) * 2.0F * 3.1415927F;
constexpr float kRadiansToDegrees = (1.0F * 0.5F) / 3.1415927F * 360.0F;
// Uncached fathers collected for one rebuild of the cache; deeper chains
// finish with a walk.
const int kMaximumRebuildFathers = 30;
// Nesting limit of the path lookup.
const int kMaximumPathNesting = 2000;

// Shared by the mutual recursion of FindRelativeTransformWithPath and FindActiveTransformWithPath:
// a path such as "a//b" leaves the relative lookup for a search from the top, which enters the
// relative lookup again. A counter local to one method would miss that.
int gPathNesting = 0;

// Counts one level of path-lookup nesting for its lifetime.
class PathNestingScope
{
public:
    PathNestingScope() { ++gPathNesting; }
    ~PathNestingScope() { --gPathNesting; }
    // A copy would take its level off the counter a second time, so copying is ruled out.
    PathNestingScope(const PathNestingScope&) = delete;
    PathNestingScope& operator=(const PathNestingScope&) = delete;
    // The current level is already counted, so level 2000 still searches and level 2001 gives up.
    bool IsTooDeep() const { return gPathNesting > kMaximumPathNesting; }
};

Matrix3x3f Multiply(const Matrix3x3f& lhs, const Matrix3x3f& rhs)
{
    Matrix3x3f result = lhs;
    result *= rhs;
    return result;
}

Matrix3x3f RotationMatrix(const Quaternionf& rotation)
{
    Matrix3x3f result;
    QuaternionToMatrix3x3(rotation, result);
    return result;
}

// Sorts a scale into the classes that decide which matrix path is taken. (2, 2, 2) is uniform;
// (-1, -1, -1) is equal on all axes but not positive, so it counts as non-uniform with the
// odd-negative flag. The flag is only a hint here: (1, -1, -1) gets it too, although its two
// mirrorings cancel out. DeriveWorldType settles the question by counting signs.
int ClassifyScale(const Vector3f& scale)
{
    if (std::fabs(scale.x - scale.y) < kScaleTolerance && std::fabs(scale.y - scale.z) < kScaleTolerance)
    {
        if (std::fabs(scale.x - 1.0F) < kScaleTolerance)
            return kNoScaleTransform;
        if (scale.x > 0.0F)
            return kUniformScaleTransform;
        return kNonUniformScaleTransform | kOddNegativeScaleTransform;
    }
    int type = kNonUniformScaleTransform;
    if (scale.x <= 0.0F || scale.y <= 0.0F || scale.z <= 0.0F)
        type |= kOddNegativeScaleTransform;
    return type;
}

// NaN and both infinities become zero; other values pass unchanged.
float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0F;
}

// What the loop repair knows of a transform's father chain.
enum FatherChainState : UInt8
{
    kFatherChainUnknown = 0,
    // On the walk in progress.
    kFatherChainOnWalk = 1,
    // Leads to a root. Stays true: no operation closes a loop.
    kFatherChainReachesRoot = 2,
};

// Logged for a child listed twice as well as for one whose father is another transform or none.
const char kChildHasAnotherParent[] = "CheckConsistency: Transform child has another parent";
} // namespace

Transform::Transform(MemLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_LocalScale(Vector3f::one), m_CachedWorldType(kNoScaleTransform), m_HasCachedMatrix(0),
      m_LocalType(kNoScaleTransform), m_AwaitsFirstAfterLoad(1), m_FatherChainState(kFatherChainUnknown),
      m_SeenInChildScan(0), m_PoseChangePending(0)
{
}

Transform::~Transform()
{
    // Only links already resolved can point at this object; an unresolved one
    // holds an ID, which resolves to null once this object is gone. Nothing
    // is looked up or loaded here (the loading thread frees objects too).
    if (m_Father.IsResolved())
    {
        if (Transform* father = m_Father)
        {
            TransformList& siblings = father->m_Children;
            // Removes every entry for this object, so a list that holds it twice keeps no dangling
            // pointer.
            siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                          [this](const LazyPPtr<Transform>& entry) { return IsReferenceTo(entry); }),
                           siblings.end());
        }
    }
    for (const LazyPPtr<Transform>& entry : m_Children)
    {
        if (!entry.IsResolved())
            continue;
        Transform* child = entry;
        // A listed child may already belong to another father; its link is cleared only if it
        // still points here.
        if (child != nullptr && child != this && child->m_Father.IsResolved() &&
            static_cast<Transform*>(child->m_Father) == this)
            child->m_Father = nullptr;
    }
}

// Compares pointers for a resolved entry and instance IDs for an unresolved one. Converting an
// unresolved entry to a pointer could load the object, which the destructor must not do.
bool Transform::IsReferenceTo(const LazyPPtr<Transform>& entry) const
{
    if (entry.IsResolved())
        return static_cast<Transform*>(entry) == this;
    return entry.GetInstanceID() == GetInstanceID();
}

// Object and Component ---------------------------------------------------------

void Transform::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // True only for the first AfterLoad of this object, and only when it came from disk. Later
    // calls, and first calls without the disk flag, take the full recursive clear below.
    const bool madeByLoader = m_AwaitsFirstAfterLoad != 0 && (mode & kAfterLoadFromDisk) != 0;
    m_AwaitsFirstAfterLoad = 0;
    if (madeByLoader)
    {
        // Linear over a load, and safe on a hierarchy not repaired yet (a
        // loop meets a cleared flag).
        m_HasCachedMatrix = 0;
        WalkTransformHierarchy(
            *this,
            [this](Transform& transform)
            {
                // Returning false keeps the walk from going below this transform. The starting
                // transform is exempt because its own flag was cleared just above and would
                // otherwise end the walk at once.
                if (&transform != this && transform.m_HasCachedMatrix == 0)
                    return false;
                transform.m_HasCachedMatrix = 0;
                return true;
            },
            [](Transform&) {});
    }
    else
        ClearMatrixCacheRecursive();
    if ((mode & kAfterLoadFromDisk) == 0)
    {
        // The scale may have changed without a setter, so the class is derived again before
        // handlers are told and ask for matrices. Loading from disk sends no change message from
        // here.
        RecalculateTransformType();
        SendTransformChanged(kPoseChanged);
    }
}

void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::identity;
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
    RecalculateTransformType();
    SendTransformChanged(kAllTransformChanged);
}

// Reports the transform-changed bit only if the game object has a handler for the message.
// SendTransformChanged tests the same bit on the game object and skips the send where it is
// missing.
int Transform::GetSupportedMessages()
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->WillHandleMessage(kOnTransformChanged))
        return Orvex::kTransformChangedSupported;
    return 0;
}

void Transform::CheckConsistency()
{
    Super::CheckConsistency();

    // Non-finite parts are zeroed before normalizing, since one NaN component would spread to all
    // four through the length.
    m_LocalRotation = Quaternionf(FiniteOrZero(m_LocalRotation.x), FiniteOrZero(m_LocalRotation.y),
                                  FiniteOrZero(m_LocalRotation.z), FiniteOrZero(m_LocalRotation.w));
    m_LocalPosition =
        Vector3f(FiniteOrZero(m_LocalPosition.x), FiniteOrZero(m_LocalPosition.y), FiniteOrZero(m_LocalPosition.z));
    m_LocalScale = Vector3f(FiniteOrZero(m_LocalScale.x), FiniteOrZero(m_LocalScale.y), FiniteOrZero(m_LocalScale.z));
    m_LocalRotation = NormalizeSafeQuaternion(m_LocalRotation);

    // Has to come before the father's list is touched: it may cut this transform's father link,
    // and the transform must then not be added to that father again.
    BreakFatherLoop();

    if (Transform* father = GetParent())
    {
        // Repairs the downward link from the upward one: m_Father decides, and a father that
        // doesn't list this transform gets it appended as its last child.
        const bool listed = std::any_of(father->m_Children.begin(), father->m_Children.end(),
                                        [this](const LazyPPtr<Transform>& child) { return IsReferenceTo(child); });
        if (!listed)
            father->m_Children.push_back(this);
    }

    // A child goes when it cannot be loaded, when its father is not this
    // transform (another one or none), or when it is listed a second time.
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        // The mark finds duplicates in one pass without a set. For the list A, B, A the first A
        // and B are marked and kept, and the second A is met already marked and erased, leaving A,
        // B.
        if (child->GetParent() != this || child->m_SeenInChildScan != 0)
        {
            ErrorStringObject(kChildHasAnotherParent, child->GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        child->m_SeenInChildScan = 1;
        ++i;
    }
    // After the scan the list holds exactly the marked children, none of them null, so this clears
    // every mark. A mark left behind would make the next check drop a valid child.
    for (const LazyPPtr<Transform>& child : m_Children)
        static_cast<Transform*>(child)->m_SeenInChildScan = 0;
}

// Makes sure that the fathers of this transform end at a root, cutting one link if they run in a
// circle. With A's father B, B's father C and C's father A, a walk from A marks A, B and C, then
// meets A again from C: C is taken out of A's children and becomes the root. The other methods
// that climb fathers have no loop guard of their own, so they rely on this repair.
void Transform::BreakFatherLoop()
{
    if (m_FatherChainState == kFatherChainReachesRoot)
        return;
    Transform* first = GetParent();
    if (first == nullptr || (first != this && first->m_FatherChainState == kFatherChainReachesRoot))
    {
        m_FatherChainState = kFatherChainReachesRoot;
        return;
    }
    // Walk up, marking, until a root, a transform known to reach one, or a
    // transform of this walk: then the last father link taken closes a loop.
    std::vector<Transform*> walked;
    Transform* current = this;
    for (;;)
    {
        // Marked before its father is looked at, so a transform that is its own father is caught
        // in the first round.
        current->m_FatherChainState = kFatherChainOnWalk;
        walked.push_back(current);
        Transform* father = current->GetParent();
        if (father == nullptr || father->m_FatherChainState == kFatherChainReachesRoot)
            break;
        if (father->m_FatherChainState == kFatherChainOnWalk)
        {
            ErrorStringObject("CheckConsistency: Transform parent chain loops back to the transform. Making it a root "
                              "transform.",
                              current->GetInstanceID());
            father->m_Children.erase(std::remove_if(father->m_Children.begin(), father->m_Children.end(),
                                                    [current](const LazyPPtr<Transform>& entry)
                                                    { return current->IsReferenceTo(entry); }),
                                     father->m_Children.end());
            current->m_Father = nullptr;
            break;
        }
        current = father;
    }
    // Everything walked now leads to a root, whether the walk ended at one or cut a loop. Storing
    // that lets later checks of these transforms, or of transforms below them, stop early.
    // Transfer resets the state when a father is read.
    for (Transform* transform : walked)
        transform->m_FatherChainState = kFatherChainReachesRoot;
}

// Local pose -------------------------------------------------------------------

void Transform::SetLocalPosition(const Vector3f& position)
{
    m_LocalPosition = position;
    SendTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    m_LocalRotation = NormalizeSafeQuaternion(rotation);
    SendTransformChanged(kRotationChanged);
}

// Stores the rotation as given. World-space getters invert rotations by conjugation, which is
// exact only for unit length, so the caller is responsible for the length.
void Transform::SetLocalRotationUnnormalized(const Quaternionf& rotation)
{
    m_LocalRotation = rotation;
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    m_LocalScale = scale;
    // Before the send: handlers may ask for matrices at once, and BuildLocalMatrix ignores the
    // scale while the class still says there is none.
    RecalculateTransformType();
    SendTransformChanged(kPoseChanged);
}

void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    m_LocalPosition = position;
    m_LocalRotation = NormalizeSafeQuaternion(rotation);
    m_LocalScale = scale;
    RecalculateTransformType();
    SendTransformChanged(kPoseChanged);
}

Vector3f Transform::GetLocalEulerAngles() const
{
    return QuaternionToEuler(NormalizeSafeQuaternion(m_LocalRotation)) * kRadiansToDegrees;
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees)
{
    SetLocalRotation(EulerToQuaternion(degrees * kDegreesToRadians));
}

void Transform::RecalculateTransformType()
{
    m_LocalType = UInt8(ClassifyScale(m_LocalScale));
}

// World pose -------------------------------------------------------------------

Vector3f Transform::GetPosition() const
{
    // Applies each father's scale, then rotation, then translation, from the nearest father up to
    // the root. A local position of (1, 0, 0) under an unrotated root at (0, 5, 0) with scale 2
    // becomes (2, 0, 0) and then (2, 5, 0).
    Vector3f position = m_LocalPosition;
    for (const Transform* father = GetParent(); father != nullptr; father = father->GetParent())
        position = father->m_LocalPosition +
                   RotateVectorByQuat(father->m_LocalRotation, Scale(position, father->m_LocalScale));
    return position;
}

Quaternionf Transform::GetRotation() const
{
    Quaternionf rotation = m_LocalRotation;
    // Fathers multiply from the left, so the root's rotation is applied last.
    for (const Transform* father = GetParent(); father != nullptr; father = father->GetParent())
        rotation = father->m_LocalRotation * rotation;
    return rotation;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    position = m_LocalPosition;
    rotation = m_LocalRotation;
    for (const Transform* father = GetParent(); father != nullptr; father = father->GetParent())
    {
        position = father->m_LocalPosition +
                   RotateVectorByQuat(father->m_LocalRotation, Scale(position, father->m_LocalScale));
        rotation = father->m_LocalRotation * rotation;
    }
}

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f result = point;
    // Starts at this transform itself, unlike GetPosition, because the point lies in this
    // transform's own space.
    for (const Transform* transform = this; transform != nullptr; transform = transform->GetParent())
        result = transform->m_LocalPosition +
                 RotateVectorByQuat(transform->m_LocalRotation, Scale(result, transform->m_LocalScale));
    return result;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    // Undoes the fathers first, outermost first through the recursion, then this transform's
    // translation, rotation and scale: the exact reverse of TransformPoint.
    Vector3f result = InverseTransformPointInFather(point);
    result = RotateVectorByQuat(Conjugate(m_LocalRotation), result - m_LocalPosition);
    // A scale within the tolerance of one counts as one here, as it does in BuildLocalMatrix.
    if (m_LocalType != kNoScaleTransform)
        result = Scale(result, InverseSafe(m_LocalScale));
    return result;
}

Vector3f Transform::InverseTransformPointInFather(const Vector3f& point) const
{
    const Transform* father = GetParent();
    return father != nullptr ? father->InverseTransformPoint(point) : point;
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    // Only rotation is applied, so the length of a direction doesn't change with the scale of the
    // hierarchy.
    return RotateVectorByQuat(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(Conjugate(GetRotation()), direction);
}

void Transform::SetPosition(const Vector3f& position)
{
    m_LocalPosition = InverseTransformPointInFather(position);
    SendTransformChanged(kPositionChanged);
}

void Transform::SetPositionWithLocalOffset(const Vector3f& position, const Vector3f& localOffset)
{
    SetPosition(PositionWithLocalOffset(position, localOffset, GetPosition()));
}

Vector3f Transform::PositionWithLocalOffset(const Vector3f& position, const Vector3f& localOffset,
                                            const Vector3f& current) const
{
    return position + TransformPoint(localOffset) - current;
}

// World rotation is the father's rotation times the local one, so the local one is the father's
// inverse times the target. If father and target are both turned 90 degrees about the same axis,
// the local rotation becomes identity.
void Transform::SetRotation(const Quaternionf& rotation)
{
    const Transform* father = GetParent();
    m_LocalRotation =
        NormalizeSafeQuaternion(father != nullptr ? Conjugate(father->GetRotation()) * rotation : rotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetRotationUnnormalized(const Quaternionf& rotation)
{
    const Transform* father = GetParent();
    m_LocalRotation = father != nullptr ? Conjugate(father->GetRotation()) * rotation : rotation;
    SendTransformChanged(kRotationChanged);
}

// Changes the pose without dropping cached matrices or telling anyone. Until a send follows,
// GetLocalToWorldMatrix may still return the old matrix for this transform and its descendants.
void Transform::SetPositionAndRotationSilently(const Vector3f& position, const Quaternionf& rotation)
{
    const Transform* father = GetParent();
    m_LocalPosition = InverseTransformPointInFather(position);
    m_LocalRotation =
        NormalizeSafeQuaternion(father != nullptr ? Conjugate(father->GetRotation()) * rotation : rotation);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationSilently(position, rotation);
    SendTransformChanged(kPositionAndRotationChanged);
}

void Transform::SetPositionAndRotationPending(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationSilently(position, rotation);
    // Remembers that a send is owed, so that several poses can be written first and announced
    // later by SendPendingTransformChanged.
    m_PoseChangePending = 1;
}

void Transform::SendPendingTransformChanged(LoadAheadOrder* visited)
{
    // A send clears the pending flag of the whole hierarchy below it. If a father's pending change
    // is sent first, its children's own calls find nothing left to send and they are notified once
    // instead of twice.
    if (m_PoseChangePending != 0)
        SendTransformChanged(kPositionAndRotationChanged, visited);
}

void Transform::RotateAroundLocal(const Vector3f& axis, float angle)
{
    // Written as a negated comparison so that a NaN axis is rejected along with one too short to
    // normalize.
    if (!(SqrMagnitude(axis) > kMinimumAxisSqrLength))
        return;
    // The new rotation multiplies from the left, so the axis is read in the father's space, not in
    // this transform's rotated space.
    m_LocalRotation = NormalizeQuaternion(AxisAngleToQuaternion(NormalizeVector3(axis), angle) * m_LocalRotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::RotateAround(const Vector3f& worldAxis, float angle)
{
    const Vector3f axis = InverseTransformDirection(worldAxis);
    if (!(SqrMagnitude(axis) > kMinimumAxisSqrLength))
        return;
    // The axis was turned into this transform's own space, so the new rotation multiplies from the
    // right. The result equals a turn about the world axis, with the fathers left untouched.
    m_LocalRotation = NormalizeQuaternion(m_LocalRotation * AxisAngleToQuaternion(NormalizeVector3(axis), angle));
    SendTransformChanged(kRotationChanged);
}

// Matrices ---------------------------------------------------------------------

void Transform::BuildLocalMatrix(Matrix4x4f& out) const
{
    // Relies on m_LocalType matching m_LocalScale; with a stale class the scale would be left out
    // of the matrix.
    if (m_LocalType == kNoScaleTransform)
        out.SetTR(m_LocalPosition, m_LocalRotation);
    else
        out.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
}

// Turns scale bits ORed along a father chain into the class of the world matrix. Non-uniform
// overrides uniform, and the odd-negative flag stays only if one or three world axes are negative.
// Father and child both scaled (-1, 1, 1) without rotation give a world scale of (1, 1, 1): no
// negatives, so the flag goes, while non-uniform remains.
int Transform::DeriveWorldType(int bits) const
{
    if (bits & kNonUniformScaleTransform)
        bits &= ~kUniformScaleTransform;
    if (bits & kOddNegativeScaleTransform)
    {
        // Computed from local values alone, so it can be called while the matrix cache is being
        // rebuilt.
        const Vector3f scale = GetWorldScaleLossy();
        const int negatives = (scale.x < 0.0F ? 1 : 0) + (scale.y < 0.0F ? 1 : 0) + (scale.z < 0.0F ? 1 : 0);
        if ((negatives & 1) == 0)
            bits &= ~kOddNegativeScaleTransform;
    }
    return bits;
}

// Returns the cached matrix, or rebuilds it together with those of the uncached fathers passed on
// the way up. Although const, it writes the cache of this transform and of its fathers. Fathers
// are collected until one with a cached matrix or the root is found, then matrices are multiplied
// from the top down.
int Transform::GetLocalToWorldMatrix(Matrix4x4f& out) const
{
    if (m_HasCachedMatrix)
    {
        out = m_CachedLocalToWorld;
        return m_CachedWorldType;
    }

    // Entry 0 is this transform, then its uncached fathers upwards.
    const Transform* chain[kMaximumRebuildFathers + 1];
    int count = 0;
    chain[count++] = this;
    const Transform* anchor = nullptr;
    for (const Transform* father = GetParent(); father != nullptr; father = father->GetParent())
    {
        if (father->m_HasCachedMatrix)
        {
            anchor = father;
            break;
        }
        // The array holds this transform and 30 fathers. When the 31st father is uncached too, it
        // gets its matrix by a walk that needs no array and then serves as the start for the rest.
        if (count == kMaximumRebuildFathers + 1)
        {
            father->CalculateWorldMatrixByWalk();
            anchor = father;
            break;
        }
        chain[count++] = father;
    }

    int bits = 0;
    const Transform* above = anchor;
    Matrix4x4f local;
    // Highest father first: each matrix is built from the finished one above it.
    for (int i = count - 1; i >= 0; --i)
    {
        const Transform& transform = *chain[i];
        transform.BuildLocalMatrix(local);
        if (above != nullptr)
        {
            MultiplyMatrices4x4_NEON(&above->m_CachedLocalToWorld, &local, &transform.m_CachedLocalToWorld);
            bits = bits | above->m_CachedWorldType | transform.m_LocalType;
        }
        else
        {
            transform.m_CachedLocalToWorld = local;
            bits |= transform.m_LocalType;
        }
        // DeriveWorldType works on a copy, so bits keeps the raw flags for the transforms further
        // down, whose own signs may combine differently.
        transform.m_CachedWorldType = UInt8(transform.DeriveWorldType(bits));
        transform.m_HasCachedMatrix = 1;
        above = &transform;
    }

    out = m_CachedLocalToWorld;
    return m_CachedWorldType;
}

// Builds this transform's world matrix from the bottom up, multiplying each father in from the
// left, and ends early at a father with a cached matrix. Only this transform's cache is filled;
// the uncached fathers passed stay uncached.
int Transform::CalculateWorldMatrixByWalk() const
{
    if (m_HasCachedMatrix)
        return m_CachedWorldType;

    Matrix4x4f world;
    BuildLocalMatrix(world);
    int bits = m_LocalType;
    Matrix4x4f local;
    for (const Transform* father = GetParent(); father != nullptr; father = father->GetParent())
    {
        if (father->m_HasCachedMatrix)
        {
            MultiplyMatrices4x4_NEON(&father->m_CachedLocalToWorld, &world, &world);
            bits |= father->m_CachedWorldType;
            break;
        }
        father->BuildLocalMatrix(local);
        MultiplyMatrices4x4_NEON(&local, &world, &world);
        bits |= father->m_LocalType;
    }

    m_CachedLocalToWorld = world;
    m_CachedWorldType = UInt8(DeriveWorldType(bits));
    m_HasCachedMatrix = 1;
    return bits;
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f out;
    GetLocalToWorldMatrix(out);
    return out;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f result;
    result.SetTRInverse(m_LocalPosition, m_LocalRotation);
    if (m_LocalType != kNoScaleTransform)
    {
        Matrix4x4f inverseScale;
        inverseScale.SetScale(InverseSafe(m_LocalScale));
        // The local matrix is translation times rotation times scale, so its inverse has the
        // inverse scale on the left.
        result = inverseScale * result;
    }
    // The father's inverse goes on the right because it acts first on a world-space point.
    if (const Transform* father = GetParent())
        result = result * father->GetWorldToLocalMatrix();
    return result;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f result;
    result.SetTR(position, rotation);
    return result;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f result;
    result.SetTRInverse(position, rotation);
    return result;
}

// Separates the scale from the world matrix by multiplying with the inverse of the unscaled pose.
// What remains can include skew when rotated children sit under a non-uniform scale. An unscaled
// hierarchy gets identity without that work.
int Transform::GetWorldScaleMatrix(Matrix4x4f& out) const
{
    Matrix4x4f world;
    const int type = GetLocalToWorldMatrix(world);
    if (type & (kUniformScaleTransform | kNonUniformScaleTransform))
    {
        out = GetWorldToLocalMatrixNoScale() * world;
        out.SetPosition(Vector3f::zero);
    }
    else
        out.SetIdentity();
    return type;
}

// Splits the world transform for callers that treat uniform scale apart from other scale; the
// matrix cache is neither read nor filled. Without non-uniform scale the world matrix keeps its
// scale and the factor is reported beside it: scales 2 and 3 along the chain give 6, with an
// identity scaleMatrix. Otherwise world has only position and rotation, scaleMatrix has the rest,
// and world times scaleMatrix gives the full matrix again.
int Transform::GetWorldMatrixAndScale(Matrix4x4f& world, Matrix4x4f& scaleMatrix, float& uniformScale) const
{
    Matrix4x4f full;
    BuildLocalMatrix(full);
    float scaleProduct = m_LocalScale.x;
    int bits = m_LocalType;
    Matrix4x4f local;
    for (const Transform* father = GetParent(); father != nullptr; father = father->GetParent())
    {
        father->BuildLocalMatrix(local);
        MultiplyMatrices4x4_NEON(&local, &full, &full);
        // One axis is enough because the product is used only when no scale in the chain is
        // non-uniform.
        scaleProduct *= father->m_LocalScale.x;
        bits |= father->m_LocalType;
    }

    const int type = DeriveWorldType(bits);
    if (bits & kNonUniformScaleTransform)
    {
        scaleMatrix = GetWorldToLocalMatrixNoScale() * full;
        scaleMatrix.SetPosition(Vector3f::zero);
        world = GetLocalToWorldMatrixNoScale();
        uniformScale = 1.0F;
    }
    else
    {
        scaleMatrix.SetIdentity();
        world = full;
        uniformScale = scaleProduct;
    }
    return type;
}

// The upper-left 3x3 part of the world transform, multiplied from the root down by recursion. Skew
// from non-uniform fathers is kept, which a rotation and a scale vector couldn't express.
Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    Matrix3x3f scale;
    scale.SetScale(m_LocalScale);
    const Matrix3x3f local = Multiply(RotationMatrix(m_LocalRotation), scale);
    if (const Transform* father = GetParent())
        return Multiply(father->GetWorldRotationAndScale(), local);
    return local;
}

// Finds the local scale that brings the world rotation and scale closest to m through the diagonal
// alone; the local rotation is left as it is and has to be set beforehand. Under an unrotated
// father with scale 2, an m with 6 on its diagonal gives a local scale of 3.
void Transform::SetWorldRotationAndScale(const Matrix3x3f& m)
{
    // With the local scale at one, the matrix inverted next holds only the fathers' part and the
    // local rotation, so the product with m leaves the wanted scale.
    m_LocalScale = Vector3f::one;
    Matrix3x3f inverse = GetWorldRotationAndScale();
    inverse.Invert();
    const Matrix3x3f local = Multiply(inverse, m);
    m_LocalScale = Vector3f(local.Get(0, 0), local.Get(1, 1), local.Get(2, 2));
    RecalculateTransformType();
    SendTransformChanged(kPoseChanged);
}

Matrix3x3f Transform::GetWorldScale() const
{
    return Multiply(RotationMatrix(Conjugate(GetRotation())), GetWorldRotationAndScale());
}

// Lossy because only the diagonal is kept: skew from rotated children under non-uniform scale is
// dropped.
Vector3f Transform::GetWorldScaleLossy() const
{
    const Matrix3x3f scale = GetWorldScale();
    return Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
}

// Change propagation -------------------------------------------------------------

void Transform::SendTransformChanged(int mask, LoadAheadOrder* visited)
{
    WalkTransformHierarchy(
        *this,
        [this, mask, visited](Transform& transform)
        {
            // Cleared before the message goes out, so a handler that asks for this transform's
            // matrix gets a rebuilt one.
            transform.m_HasCachedMatrix = 0;
            transform.m_PoseChangePending = 0;
            Orvex::GameObject* gameObject = transform.GetGameObjectPtr();
            if (visited != nullptr)
            {
                // Records the addresses this walk touches for the caller: the transform, its child
                // array, the game object and its component array.
                visited->NoteEnds(&transform);
                visited->Note(transform.m_Children.data());
                visited->NoteEnds(gameObject);
                visited->Note(gameObject != nullptr ? gameObject->GetComponentContainerInternal().data() : nullptr);
            }
            if (gameObject != nullptr)
            {
                // Descendants are also told that their position changed, whatever happened to the
                // starting transform: turning or scaling a father moves its children even though
                // their local positions stay the same.
                if (gameObject->GetSupportedMessages() & Orvex::kTransformChangedSupported)
                    gameObject->SendMessageWithArgument(
                        kOnTransformChanged, MessageData::FromInt(&transform == this ? mask : mask | kPositionChanged));
            }
            return true;
        },
        [](Transform&) {});
}

void Transform::ClearMatrixCacheRecursive()
{
    WalkTransformHierarchy(
        *this,
        [](Transform& transform)
        {
            transform.m_HasCachedMatrix = 0;
            return true;
        },
        [](Transform&) {});
}

// Hierarchy ----------------------------------------------------------------------

bool Transform::SetParent(Transform* newFather, int options)
{
    // Every refusal comes before the first change, so false means that the hierarchy is untouched.
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsDestroying())
        return false;
    if (newFather != nullptr)
    {
        Orvex::GameObject* fatherGameObject = newFather->GetGameObjectPtr();
        if (fatherGameObject != nullptr && fatherGameObject->IsDestroying())
            return false;
    }
    // Refuses a new father that is this transform or lies below it. This keeps loops from being
    // made at runtime, which m_FatherChainState relies on. Passing the current father is allowed
    // and moves this transform to the end of its children.
    for (const Transform* ancestor = newFather; ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        if (ancestor == this)
            return false;
    }

    Vector3f worldPosition;
    Quaternionf worldRotation;
    // Taken before the links change, since world values are computed through the old father.
    GetPositionAndRotation(worldPosition, worldRotation);
    const Matrix3x3f worldRotationAndScale = GetWorldRotationAndScale();

    RemoveFromParent();
    if (newFather != nullptr)
        newFather->m_Children.push_back(this);
    m_Father = newFather;

    int mask = kAllTransformChanged;
    if (options & kWorldPositionStays)
    {
        // Rotation goes before scale: SetWorldRotationAndScale works out the scale against the
        // local rotation set here.
        SetRotation(worldRotation);
        SetPosition(worldPosition);
        SetWorldRotationAndScale(worldRotationAndScale);
        mask = kParentingChanged;
    }
    // Also drops the cached matrices of the whole moved hierarchy.
    SendTransformChanged(mask);
    return true;
}

// Takes this transform out of its father's list but leaves m_Father as it was; SetParent assigns
// the new father right after, and without that the two sides would disagree.
void Transform::RemoveFromParent()
{
    Transform* father = GetParent();
    if (father == nullptr)
        return;
    TransformList& siblings = father->m_Children;
    // Checks the last entry first, which spares the search and the shifting of later siblings when
    // children are detached from the end.
    if (!siblings.empty() && IsReferenceTo(siblings.back()))
    {
        siblings.pop_back();
        return;
    }
    for (TransformList::iterator it = siblings.begin(); it != siblings.end(); ++it)
    {
        if (IsReferenceTo(*it))
        {
            siblings.erase(it);
            return;
        }
    }
}

Transform& Transform::GetRoot()
{
    Transform* root = this;
    while (Transform* father = root->GetParent())
        root = father;
    return *root;
}

// A root has depth 0 and its direct children 1.
int Transform::GetDepth() const
{
    int depth = 0;
    for (const Transform* father = GetParent(); father != nullptr; father = father->GetParent())
        ++depth;
    return depth;
}

// Also true for the transform itself, because the walk starts there.
bool Transform::IsChildOf(const Transform& transform) const
{
    for (const Transform* ancestor = this; ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        if (ancestor == &transform)
            return true;
    }
    return false;
}

void Transform::SendMessageToHierarchy(const MessageIdentifier& message, MessageData data)
{
    WalkTransformHierarchy(
        *this,
        [&message, data](Transform& transform)
        {
            if (Orvex::GameObject* gameObject = transform.GetGameObjectPtr())
                gameObject->SendMessageWithArgument(message, data);
            return true;
        },
        [](Transform&) {});
}

// Path lookup --------------------------------------------------------------------

Transform* Transform::FindRelativeTransformWithPath(const char* path) const
{
    // Resolves one segment per call and passes the rest of the path to the transform it found.
    // Activity isn't checked on this route; FindRelativeTransformWithPathForGameObject checks the
    // final result.
    PathNestingScope nesting;
    if (path == nullptr || nesting.IsTooDeep())
        return nullptr;

    if (path[0] == '/')
        return FindActiveTransformWithPath(path);

    // "../Arm" looks for "Arm" among the father's children, and ".." alone gives the father. At a
    // root both give null.
    if (path[0] == '.' && path[1] == '.')
    {
        if (path[2] == '/')
        {
            const Transform* father = GetParent();
            return father != nullptr ? father->FindRelativeTransformWithPath(path + 3) : nullptr;
        }
        if (path[2] == '\0')
            return GetParent();
        // Any other text after ".." is a child name.
    }

    const char* separator = std::strchr(path, '/');
    const size_t segmentLength = separator != nullptr ? size_t(separator - path) : std::strlen(path);
    for (int i = 0; i < GetChildrenCount(); ++i)
    {
        Transform* child = GetChildPtr(i);
        if (child == nullptr)
            continue;
        const Orvex::GameObject* gameObject = child->GetGameObjectPtr();
        if (gameObject == nullptr)
            continue;
        const char* name = gameObject->GetName();
        // Lengths are compared first, so a child "Arm" doesn't match the segment "Armature" and
        // memcmp stays within both strings.
        if (std::strlen(name) != segmentLength || std::memcmp(name, path, segmentLength) != 0)
            continue;
        // The first child of that name decides.
        if (separator != nullptr)
            return child->FindRelativeTransformWithPath(separator + 1);
        return child;
    }
    return nullptr;
}

Transform* Transform::FindRelativeTransformWithPathForGameObject(const char* path, Orvex::GameObject& gameObject,
                                                                 bool rootOnly)
{
    if (path == nullptr)
        return nullptr;
    const char* name = gameObject.GetName();
    const size_t nameLength = std::strlen(name);
    if (std::strncmp(path, name, nameLength) != 0)
        return nullptr;
    Transform* transform = gameObject.QueryTransform();
    if (transform == nullptr)
        return nullptr;
    // An absolute path has to begin at a root, so a game object of that name deeper in the
    // hierarchy is passed over.
    if (rootOnly && transform->GetParent() != nullptr)
        return nullptr;

    const char* rest = path + nameLength;
    if (*rest == '/')
        ++rest;
    // The path ended with this game object's name, with or without a closing slash.
    if (*rest == '\0' && transform->IsActive())
        return transform;
    Transform* found = transform->FindRelativeTransformWithPath(rest);
    if (found != nullptr && !found->IsActive())
        return nullptr;
    return found;
}

// Tries the path against the tagged game objects first, then the untagged ones, and returns the
// first active match, so with equal names the list order decides. A leading slash limits the start
// to roots; "/" alone, an empty path and null give null.
Transform* FindActiveTransformWithPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const bool rootOnly = path[0] == '/';
    if (rootOnly)
        ++path;
    if (*path == '\0')
        return nullptr;

    GameObjectList* lists[] = {&GetActiveTaggedGameObjects(), &GetActiveUntaggedGameObjects()};
    for (GameObjectList* list : lists)
    {
        for (GameObjectList::iterator it = list->begin(); it != list->end(); ++it)
        {
            if (Transform* found =
                    Transform::FindRelativeTransformWithPathForGameObject(path, *it->GetData(), rootOnly))
                return found;
        }
    }
    return nullptr;
}

// Registration and serialization -------------------------------------------------

static Object* ProduceTransform(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<Transform>(label, mode, __FILE__, __LINE__);
}

void Transform::RegisterClass()
{
    RegisterDerivedClass<Transform>(&ProduceTransform);
}

// The children and the father are hierarchy links: left out of clones.
template <class TransferFunction> void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kDebugPropertyMask);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kDebugPropertyMask);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kDebugPropertyMask);
    // The scale class isn't serialized, so it is derived from the scale just transferred; matrices
    // built later depend on it.
    RecalculateTransformType();
    if ((transfer.GetFlags() & kIsCloningObject) == 0)
    {
        transfer.Transfer(m_Children, "m_Children", kHideInEditorMask | kStrongPPtrMask | kIgnoreWithInspectorUndoMask);
        transfer.Transfer(m_Father, "m_Father", kHideInEditorMask | kIgnoreWithInspectorUndoMask);
        // A father read (or remapped) may lead anywhere.
        if (!transfer.IsWriting())
            m_FatherChainState = kFatherChainUnknown;
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Transform)
