#include "Runtime/BaseClasses/Transform.h"

#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Tests/BaseClasses/GameObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

using namespace GameObjectTests;
using Orvex::GameObject;

namespace
{
const float kTolerance = 0.0001F;

// Compares axis by axis with non-fatal expectations, so one failure report can name several axes.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The same rotation (q and -q are one rotation).
void ExpectSameRotation(const Quaternionf& actual, const Quaternionf& expected)
{
    // The dot product of two unit quaternions is the cosine of half the angle between them. A
    // tolerance of 0.0001 therefore lets through about 1.6 degrees, and both inputs must have unit
    // length for the check to mean anything.
    EXPECT_NEAR(std::fabs(Dot(actual, expected)), 1.0F, kTolerance);
}

// Has no default tolerance, unlike the vector overload, so each matrix check states its own. The
// index in the failure text is column * 4 + row, which makes elements 12 to 14 the translation.
void ExpectNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

Quaternionf Euler(float x, float y, float z)
{
    // The tests write angles in degrees while EulerToQuaternion takes radians; 90 becomes about
    // 1.5708.
    const float toRadians = 3.14159265F / 180.0F;
    return EulerToQuaternion(Vector3f(x * toRadians, y * toRadians, z * toRadians));
}

class TransformTest : public GameObjectFixture
{
protected:
    // Makes the game object first and links its transform afterwards. Children therefore enter a
    // father's list in the order of these calls, which the path tests rely on.
    Transform& MakeTransform(const std::string& name, Transform* father = nullptr, bool active = true)
    {
        GameObject& gameObject = MakeGameObject(name, active);
        Transform& transform = *gameObject.QueryTransform();
        if (father != nullptr)
            transform.SetParent(father, kNoSetParentOption);
        return transform;
    }

    // A recorder of "OnTransformChanged" on the transform's game object.
    void Listen(Transform& transform, const std::string& label)
    {
        // The label becomes the first word of each journal entry, followed by the message name and
        // its mask, as in "Moved OnTransformChanged 2".
        AddStandIn(transform.GetGameObject(), kClassIDMeshRenderer, label);
    }
};

// Zero counts as a negative axis here, so (1, 1, 0) has one and (0, 0, 0) has three, both odd.
// Equal axes are uniform only when positive, which is why (-1, -1, -1) is listed as non-uniform. A
// deviation of 0.00005 from one still counts as no scale, and NaN gives non-uniform without the
// mirroring bit.
TEST_F(TransformTest, LocalTypeClassifiesTheScale)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        Vector3f scale;
        int type;
    };
    const Case cases[] = {
        {Vector3f(1, 1, 1), kNoScaleTransform},
        {Vector3f(1, 1, 1.00005F), kNoScaleTransform},
        {Vector3f(2, 2, 2), kUniformScaleTransform},
        {Vector3f(-1, -1, -1), kNonUniformScaleTransform | kOddNegativeScaleTransform},
        {Vector3f(0, 0, 0), kNonUniformScaleTransform | kOddNegativeScaleTransform},
        {Vector3f(1, 2, 1), kNonUniformScaleTransform},
        {Vector3f(1, -2, 1), kNonUniformScaleTransform | kOddNegativeScaleTransform},
        {Vector3f(1, 1, 0), kNonUniformScaleTransform | kOddNegativeScaleTransform},
        {Vector3f(nan, 1, 1), kNonUniformScaleTransform},
    };
    // One transform serves all rows, so each row also shows that SetLocalScale replaces the type
    // left by the row before.
    Transform& transform = MakeTransform("Scaled");
    for (const Case& testCase : cases)
    {
        transform.SetLocalScale(testCase.scale);
        // The scale is streamed into the message because a failure inside the loop would not tell
        // which row it came from.
        EXPECT_EQ(transform.GetLocalTransformType(), testCase.type)
            << testCase.scale.x << " " << testCase.scale.y << " " << testCase.scale.z;
    }
}

// The mirroring bit cancels in pairs down the hierarchy. The father has one negative axis and is
// mirrored; the child adds a second one, and two mirrorings make a proper orientation again. The
// non-uniform bit does not cancel and stays for the descendants.
TEST_F(TransformTest, WorldTypeKeepsMirroringOnlyForAnOddNumberOfNegativeAxes)
{
    Transform& father = MakeTransform("Father");
    Transform& child = MakeTransform("Child", &father);
    Transform& uniform = MakeTransform("Uniform", &child);
    father.SetLocalScale(Vector3f(-1, 1, 1));
    child.SetLocalScale(Vector3f(1, -1, 1));
    uniform.SetLocalScale(Vector3f(3, 3, 3));

    Matrix4x4f world;
    EXPECT_EQ(father.GetLocalToWorldMatrix(world), kNonUniformScaleTransform | kOddNegativeScaleTransform);
    EXPECT_EQ(child.GetLocalToWorldMatrix(world), kNonUniformScaleTransform);
    // The uniform bit goes where a non-uniform one is present.
    EXPECT_EQ(uniform.GetLocalToWorldMatrix(world), kNonUniformScaleTransform);

    // Three negative axes on one transform are an odd number, so the mirroring stays in the world
    // type.
    Transform& mirrored = MakeTransform("Mirrored");
    mirrored.SetLocalScale(Vector3f(-1, -1, -1));
    EXPECT_EQ(mirrored.GetLocalToWorldMatrix(world), kNonUniformScaleTransform | kOddNegativeScaleTransform);
    Transform& plain = MakeTransform("Plain");
    EXPECT_EQ(plain.GetLocalToWorldMatrix(world), kNoScaleTransform);
}

// Keeping the world pose takes four messages, and each reaches the moved transform and then its
// child before the next one starts. In each pair the child's mask is the mover's mask with bit 1
// set: 2 becomes 3, 32 becomes 33, while 1 and 11 contain it already.
TEST_F(TransformTest, SetParentKeepingTheWorldPoseSendsItsMasksDepthFirst)
{
    Transform& oldFather = MakeTransform("OldFather");
    Transform& newFather = MakeTransform("NewFather");
    Transform& moved = MakeTransform("Moved", &oldFather);
    Transform& child = MakeTransform("Child", &moved);
    oldFather.SetLocalPosition(Vector3f(1, 2, 3));
    // A scale of 2 and a turn on the new father force new local values for all three parts of the
    // pose, so a part that SetParent forgot would show.
    newFather.SetLocalTRS(Vector3f(-4, 0, 2), Euler(0, 90, 0), Vector3f(2, 2, 2));
    moved.SetLocalTRS(Vector3f(0, 1, 0), Euler(30, 0, 0), Vector3f(1, 1, 1));
    Listen(moved, "Moved");
    Listen(child, "Child");
    // Read before the move for comparison afterwards. The old father is neither turned nor scaled,
    // so the position is (1, 2, 3) + (0, 1, 0) = (1, 3, 3).
    const Vector3f position = moved.GetPosition();
    const Quaternionf rotation = moved.GetRotation();
    // Drops whatever the setup recorded, so that the exact list below holds the messages of
    // SetParent alone.
    Journal().clear();

    ASSERT_TRUE(moved.SetParent(&newFather, kWorldPositionStays));
    EXPECT_EQ(JournalWith("OnTransformChanged"),
              (std::vector<std::string>{"Moved OnTransformChanged 2", "Child OnTransformChanged 3",
                                        "Moved OnTransformChanged 1", "Child OnTransformChanged 1",
                                        "Moved OnTransformChanged 11", "Child OnTransformChanged 11",
                                        "Moved OnTransformChanged 32", "Child OnTransformChanged 33"}));
    ExpectNear(moved.GetPosition(), position);
    ExpectSameRotation(moved.GetRotation(), rotation);
    // The world scale was 1 and the new father scales by 2, so the local scale has to become 1 /
    // 2.
    ExpectNear(moved.GetLocalScale(), Vector3f(0.5F, 0.5F, 0.5F));
    EXPECT_EQ(moved.GetParent(), &newFather);
    EXPECT_EQ(oldFather.GetChildrenCount(), 0);
    EXPECT_EQ(&newFather.GetChild(0), &moved);

    Journal().clear();
    // Without the option the whole change goes out as one message. Its mask 43 is 11 | 32, and
    // since bit 1 is in it the child gets the same number.
    ASSERT_TRUE(moved.SetParent(nullptr, kNoSetParentOption));
    EXPECT_EQ(JournalWith("OnTransformChanged"),
              (std::vector<std::string>{"Moved OnTransformChanged 43", "Child OnTransformChanged 43"}));
    EXPECT_EQ(moved.GetParent(), nullptr);
    EXPECT_EQ(newFather.GetChildrenCount(), 0);
    // With no father left, the local position is the world position.
    ExpectNear(moved.GetPosition(), moved.GetLocalPosition());
}

// A refused SetParent returns false and has no side effects: the father links, the child lists and
// the journal stay as they were.
TEST_F(TransformTest, SetParentRefusesLoopsAndGameObjectsUnderDestruction)
{
    Transform& root = MakeTransform("Root");
    Transform& child = MakeTransform("Child", &root);
    Transform& grandChild = MakeTransform("GrandChild", &child);
    Transform& stranger = MakeTransform("Stranger");
    Listen(root, "Root");
    Journal().clear();

    // Both forms of a loop are tried, a transform under itself and a transform under its own
    // descendant, each with a different option.
    EXPECT_FALSE(root.SetParent(&root, kWorldPositionStays));
    EXPECT_FALSE(root.SetParent(&grandChild, kNoSetParentOption));
    EXPECT_EQ(root.GetParent(), nullptr);
    EXPECT_EQ(grandChild.GetChildrenCount(), 0);
    EXPECT_TRUE(Journal().empty());
    EXPECT_TRUE(grandChild.IsChildOf(root));
    EXPECT_FALSE(root.IsChildOf(grandChild));
    EXPECT_EQ(&grandChild.GetRoot(), &root);
    // The depth counts the fathers above a transform: root 0, child 1, grandchild 2.
    EXPECT_EQ(grandChild.GetDepth(), 2);

    // A component told of the destruction cannot move its transform away.
    bool refused = false;
    // The callback runs inside DestroyObjectImmediate and tries both directions, moving the dying
    // child out and moving another transform in under it. It captures locals by reference, which
    // holds because the destruction happens in this same scope.
    AddStandIn(child.GetGameObject(), kClassIDRigidbody).onWillDestroy = [&](StandInComponent&)
    { refused = !child.SetParent(&stranger, kNoSetParentOption) && !stranger.SetParent(&child, kNoSetParentOption); };
    DestroyObjectImmediate(&child.GetGameObject(), false);
    // The flag starts as false, so this also fails if the callback was not run at all.
    EXPECT_TRUE(refused);
    EXPECT_EQ(stranger.GetParent(), nullptr);
    EXPECT_EQ(root.GetChildrenCount(), 0);
}

// Checks the conversions against each other instead of against fixed numbers. The father has a
// different scale on each axis and the child is turned beneath it, so a wrong order of rotation
// and scale would break the agreement.
TEST_F(TransformTest, WorldPoseOperationsAgreeWithEachOther)
{
    Transform& father = MakeTransform("Father");
    Transform& child = MakeTransform("Child", &father);
    father.SetLocalTRS(Vector3f(1, 2, 3), Euler(10, 20, 30), Vector3f(1, 2, 3));
    child.SetLocalTRS(Vector3f(-1, 0.5F, 2), Euler(-40, 5, 60), Vector3f(0.5F, 0.5F, 2));

    const Vector3f point(0.25F, -3, 7);
    // The same point goes through three routes: the point functions there and back, the
    // local-to-world matrix, and the world-to-local matrix.
    ExpectNear(child.InverseTransformPoint(child.TransformPoint(point)), point, 0.001F);
    ExpectNear(child.TransformPoint(point), child.GetLocalToWorldMatrix().MultiplyPoint3(point), 0.001F);
    ExpectNear(child.GetWorldToLocalMatrix().MultiplyPoint3(child.TransformPoint(point)), point, 0.001F);
    ExpectNear(child.InverseTransformDirection(child.TransformDirection(point)), point, 0.001F);

    // The setters take world values while the transform stores local ones, so each must convert
    // through the turned and scaled father. Reading back through the world getter covers both
    // conversions.
    child.SetPosition(Vector3f(5, 5, 5));
    ExpectNear(child.GetPosition(), Vector3f(5, 5, 5), 0.001F);
    child.SetRotation(Euler(0, 45, 0));
    ExpectSameRotation(child.GetRotation(), Euler(0, 45, 0));
    child.SetPositionAndRotation(Vector3f(-2, 0, 1), Euler(90, 0, 0));
    ExpectNear(child.GetPosition(), Vector3f(-2, 0, 1), 0.001F);
    ExpectSameRotation(child.GetRotation(), Euler(90, 0, 0));

    const Vector3f scaleBefore = child.GetWorldScaleLossy();
    // Writing back the value just read must leave the world scale as it was.
    child.SetWorldRotationAndScale(child.GetWorldRotationAndScale());
    ExpectNear(child.GetWorldScaleLossy(), scaleBefore, 0.001F);

    child.SetLocalEulerAngles(Vector3f(30, 350, 10));
    // The angles come back in degrees and in the range in which they were set: 350 does not turn
    // into -10.
    ExpectNear(child.GetLocalEulerAngles(), Vector3f(30, 350, 10), 0.01F);

    // An axis too short to normalise is ignored without a message.
    Listen(child, "Child");
    // Compared with exact equality below, since an ignored axis must leave the rotation untouched
    // and not merely close.
    const Quaternionf before = child.GetLocalRotation();
    Journal().clear();
    child.RotateAroundLocal(Vector3f(0.001F, 0, 0), 1.0F);
    child.RotateAround(Vector3f(0, 0.001F, 0), 1.0F);
    EXPECT_EQ(child.GetLocalRotation(), before);
    EXPECT_TRUE(Journal().empty());
    // An axis of length 2 is long enough and gets normalised, so the result equals a quarter turn
    // about (0, 1, 0). The new turn is multiplied on the left of the old local rotation.
    child.RotateAroundLocal(Vector3f(0, 2, 0), 3.14159265F / 2.0F);
    ExpectSameRotation(child.GetLocalRotation(), AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265F / 2.0F) * before);
}

// Clearing the caches must not depend on whether a component listens for the change, because a
// skipped child would go on returning its old matrix.
TEST_F(TransformTest, ChangesClearTheCachesOfEveryDescendantEvenWithoutListeners)
{
    Transform& father = MakeTransform("Father");
    Transform& child = MakeTransform("Child", &father);
    // Components that do not handle the change message.
    AddStandIn(father.GetGameObject(), kClassIDRigidbody);
    AddStandIn(child.GetGameObject(), kClassIDRigidbody);
    child.SetLocalPosition(Vector3f(0, 0, 1));
    // This read fills the child's cache. Without it the later reads would compute a fresh matrix
    // and pass even if nothing had been cleared.
    ExpectNear(child.GetLocalToWorldMatrix().GetPosition(), Vector3f(0, 0, 1));
    Journal().clear();

    father.SetLocalRotation(Euler(0, 90, 0));
    // A quarter turn of the father about Y carries the child's offset (0, 0, 1) to (1, 0, 0).
    ExpectNear(child.GetLocalToWorldMatrix().GetPosition(), Vector3f(1, 0, 0));
    EXPECT_TRUE(Journal().empty());

    // The physics write-back leaves every cache alone.
    father.SetPositionAndRotationSilently(Vector3f(9, 9, 9), Quaternionf::identity);
    // Still the old value although the father has moved, which shows that the silent setter leaves
    // the clearing to its caller.
    ExpectNear(child.GetLocalToWorldMatrix().GetPosition(), Vector3f(1, 0, 0));
    // Clears the father and its descendants. The child then gives (9, 9, 9) + (0, 0, 1) = (9, 9,
    // 10), as the father's rotation is the identity.
    father.ClearMatrixCacheRecursive();
    ExpectNear(child.GetLocalToWorldMatrix().GetPosition(), Vector3f(9, 9, 10));
}

// The product of the local matrices from the root down, in double precision.
Matrix4x4f ReferenceWorldMatrix(const Transform& transform)
{
    // Each ancestor goes in at the front, so the list runs from the root down to the transform
    // itself.
    std::vector<const Transform*> chain;
    for (const Transform* current = &transform; current != nullptr; current = current->GetParent())
        chain.insert(chain.begin(), current);
    // The identity, in the same column * 4 + row layout as Matrix4x4f. Starting from it lets the
    // root be multiplied like the other levels.
    double world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const Transform* current : chain)
    {
        Matrix4x4f local;
        // Built from the three local values alone, so no cached matrix can reach the reference.
        local.SetTRS(current->GetLocalPosition(), current->GetLocalRotation(), current->GetLocalScale());
        double product[16];
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
            {
                double sum = 0;
                // Row of the world matrix times column of the local one, that is world * local.
                // The other order would apply the child's transform after the father's.
                for (int k = 0; k < 4; ++k)
                    sum += world[k * 4 + row] * double(local[column * 4 + k]);
                product[column * 4 + row] = sum;
            }
        // Copied back only when all 16 elements are done, since each sum still reads the old world
        // values.
        std::copy(product, product + 16, world);
    }
    // Narrowed to float at the very end, so rounding does not build up over a long chain.
    Matrix4x4f result;
    for (int i = 0; i < 16; ++i)
        result[i] = float(world[i]);
    return result;
}

// Forty levels with different turns and offsets. The leaf is read first, then every level, and
// then the leaf again after changes at the root and at level 20.
TEST_F(TransformTest, CachedMatricesOfADeepChainMatchTheUncachedProduct)
{
    // Deeper than one rebuild: the 31st father is computed by the walk.
    std::vector<Transform*> chain;
    for (int depth = 0; depth < 40; ++depth)
    {
        Transform& transform = MakeTransform("Level", chain.empty() ? nullptr : chain.back());
        const float angle = float(depth) * 7.0F;
        // Every fifth level scales by 1.02 and levels 3, 10, 17 and so on have 0.98 on z. Level 10
        // meets both conditions and gets (1.02, 1.02, 0.98). Factors this close to one keep the
        // numbers small enough for an absolute tolerance over 40 levels.
        const float scale = depth % 5 == 0 ? 1.02F : 1.0F;
        transform.SetLocalTRS(Vector3f(0.1F * float(depth % 3), 0.25F, -0.05F), Euler(angle, 3, -angle * 0.5F),
                              Vector3f(scale, scale, depth % 7 == 3 ? 0.98F : scale));
        chain.push_back(&transform);
    }

    ExpectNear(chain.back()->GetLocalToWorldMatrix(), ReferenceWorldMatrix(*chain.back()), 0.001F);
    // Every level now holds its own world matrix.
    for (Transform* transform : chain)
        ExpectNear(transform->GetLocalToWorldMatrix(), ReferenceWorldMatrix(*transform), 0.001F);

    // A change at the root reaches the cached leaf.
    chain.front()->SetLocalPosition(Vector3f(100, 0, 0));
    // The reference is recomputed from the local values on each call, so it follows the change
    // even where a cache would not.
    ExpectNear(chain.back()->GetLocalToWorldMatrix(), ReferenceWorldMatrix(*chain.back()), 0.001F);
    // Rebuilt from a cached ancestor half-way down.
    chain[20]->SetLocalRotation(Euler(0, 0, 45));
    ExpectNear(chain.back()->GetLocalToWorldMatrix(), ReferenceWorldMatrix(*chain.back()), 0.001F);
}

// Levels with identity values must not alter the result, so a chain of 40 with three real
// transforms has to equal a chain of just those three.
TEST_F(TransformTest, ChainOfFortyWithThreeMovingLevelsEqualsAChainOfThree)
{
    const Vector3f positions[3] = {Vector3f(1, 0, 0), Vector3f(0, 2, 0), Vector3f(0, 0, 3)};
    const Quaternionf rotations[3] = {Euler(0, 90, 0), Euler(45, 0, 0), Euler(0, 0, 30)};

    std::vector<Transform*> shortChain;
    for (int i = 0; i < 3; ++i)
    {
        shortChain.push_back(&MakeTransform("Short", shortChain.empty() ? nullptr : shortChain.back()));
        shortChain.back()->SetLocalTRS(positions[i], rotations[i], Vector3f(2, 2, 2));
    }
    std::vector<Transform*> longChain;
    for (int i = 0; i < 40; ++i)
    {
        longChain.push_back(&MakeTransform("Long", longChain.empty() ? nullptr : longChain.back()));
        // Levels 0, 13 and 26 take entries 0, 1 and 2. Level 39 is divisible by 13 as well, and
        // the second condition keeps its index 3 out of the arrays of three.
        if (i % 13 == 0 && i / 13 < 3)
            longChain.back()->SetLocalTRS(positions[i / 13], rotations[i / 13], Vector3f(2, 2, 2));
    }
    Matrix4x4f shortWorld;
    Matrix4x4f longWorld;
    // The unscaled levels add kNoScaleTransform to the bits of the long chain.
    EXPECT_EQ(shortChain.back()->GetLocalToWorldMatrix(shortWorld), kUniformScaleTransform);
    // The type collects the bits of the levels on the way, so here the no-scale bit stands beside
    // the uniform one instead of excluding it.
    EXPECT_EQ(longChain.back()->GetLocalToWorldMatrix(longWorld), kNoScaleTransform | kUniformScaleTransform);
    ExpectNear(longWorld, shortWorld, 0.0001F);
    // Checked against the reference too, as two chains could agree on the same wrong matrix.
    ExpectNear(shortWorld, ReferenceWorldMatrix(*shortChain.back()), 0.0001F);
}

// Uniform scale stays in the world matrix and is reported as one number. Non-uniform scale is
// taken out into a matrix of its own, and the number is then 1.
TEST_F(TransformTest, WorldMatrixAndScaleSplitsNonUniformScale)
{
    Transform& father = MakeTransform("Father");
    Transform& child = MakeTransform("Child", &father);
    father.SetLocalTRS(Vector3f(1, 0, 0), Euler(0, 90, 0), Vector3f(2, 2, 2));
    child.SetLocalTRS(Vector3f(0, 0, 1), Quaternionf::identity, Vector3f(3, 3, 3));

    Matrix4x4f world;
    Matrix4x4f scale;
    float uniformScale = 0;
    EXPECT_EQ(child.GetWorldMatrixAndScale(world, scale, uniformScale), kUniformScaleTransform);
    // The factors of the levels multiply: 2 from the father times 3 from the child.
    EXPECT_FLOAT_EQ(uniformScale, 6.0F);
    ExpectNear(world, child.GetLocalToWorldMatrix(), kTolerance);
    ExpectNear(scale, Matrix4x4f::identity, 0.0F);

    // The father keeps its uniform 2, but one non-uniform level is enough to switch the whole
    // result to the split form.
    child.SetLocalScale(Vector3f(1, 3, 1));
    EXPECT_EQ(child.GetWorldMatrixAndScale(world, scale, uniformScale), kNonUniformScaleTransform);
    EXPECT_FLOAT_EQ(uniformScale, 1.0F);
    ExpectNear(world, child.GetLocalToWorldMatrixNoScale(), kTolerance);
    // The scale matrix goes on the right, so it acts on a point before the rotation and
    // translation do.
    Matrix4x4f recombined = world * scale;
    ExpectNear(recombined, child.GetLocalToWorldMatrix(), 0.001F);
    Matrix4x4f worldScale;
    EXPECT_EQ(child.GetWorldScaleMatrix(worldScale), kNonUniformScaleTransform);
    ExpectNear(worldScale, scale, 0.001F);
}

// Adds a fixed tree to the base fixture, with two children of one name, an unnamed child and an
// inactive branch.
class TransformPathTest : public TransformTest
{
protected:
    // Root ─┬ Arm ── Hand
    //       ├ Arm ── Finger
    //       ├ ""  (empty name)
    //       └ Sleeping (inactive) ── Dream
    void SetUp() override
    {
        // Must run first, because MakeTransform below builds on what the base fixture sets up.
        TransformTest::SetUp();
        root = &MakeTransform("Root");
        // Made before the other "Arm", which puts it first in the root's child list. A search by
        // name takes the first match, so swapping the two would change the expected results.
        firstArm = &MakeTransform("Arm", root);
        hand = &MakeTransform("Hand", firstArm);
        secondArm = &MakeTransform("Arm", root);
        finger = &MakeTransform("Finger", secondArm);
        unnamed = &MakeTransform("", root);
        sleeping = &MakeTransform("Sleeping", root, false);
        dream = &MakeTransform("Dream", sleeping, false);
    }

public:
    // Public because the path table takes the address of these members as
    // &TransformPathTest::firstArm. A test class derived from this one may not form such a pointer
    // to a protected member of its base.
    Transform* root = nullptr;
    Transform* firstArm = nullptr;
    Transform* hand = nullptr;
    Transform* secondArm = nullptr;
    Transform* finger = nullptr;
    Transform* unnamed = nullptr;
    Transform* sleeping = nullptr;
    Transform* dream = nullptr;
};

// Names are matched with their case, and an empty path finds the child whose name is empty. ".."
// goes to the father and gives null above the root, while "..x" is an ordinary name.
TEST_F(TransformPathTest, RelativePathsFollowNamesAndFathers)
{
    struct Case
    {
        const char* path;
        // A pointer to a member, so the table names the expected transform without holding its
        // address; nullptr stands for no result.
        Transform* TransformPathTest::*expected;
    };
    const Case cases[] = {
        {"Arm", &TransformPathTest::firstArm},
        {"Arm/Hand", &TransformPathTest::hand},
        // The first "Arm" decides; the second is not searched.
        {"Arm/Finger", nullptr},
        {"arm", nullptr},
        {"", &TransformPathTest::unnamed},
        {"Sleeping/Dream", &TransformPathTest::dream},
        {"Arm/Hand/..", &TransformPathTest::firstArm},
        {"Arm/../Arm/Hand", &TransformPathTest::hand},
        {"..", nullptr},
        {"../Root", nullptr},
        {"..x", nullptr},
        {"Missing/Hand", nullptr},
    };
    for (const Case& testCase : cases)
    {
        // A null member pointer must not be applied to an object, so it is turned into a null
        // transform first.
        Transform* expected = testCase.expected != nullptr ? this->*testCase.expected : nullptr;
        EXPECT_EQ(root->FindRelativeTransformWithPath(testCase.path), expected) << testCase.path;
    }
    // Goes up from the hand to its arm and to the root, then down to the first "Arm".
    EXPECT_EQ(hand->FindRelativeTransformWithPath("../../Arm"), firstArm);
}

// A name without a leading slash may match an active transform anywhere, whereas a leading slash
// ties the first name to a root. The transform found must be active too, so the inactive "Dream"
// is missed by path and by name.
TEST_F(TransformPathTest, ActivePathsStartAtActiveGameObjectsAndSkipInactiveResults)
{
    EXPECT_EQ(FindActiveTransformWithPath("Root/Arm/Hand"), hand);
    EXPECT_EQ(FindActiveTransformWithPath("/Root/Arm/Hand"), hand);
    EXPECT_EQ(FindActiveTransformWithPath("Root"), root);
    // "Hand" is active but not a root.
    EXPECT_EQ(FindActiveTransformWithPath("Hand"), hand);
    EXPECT_EQ(FindActiveTransformWithPath("/Hand"), nullptr);
    EXPECT_EQ(FindActiveTransformWithPath("Root/Sleeping/Dream"), nullptr);
    EXPECT_EQ(FindActiveTransformWithPath("Dream"), nullptr);
    // An empty path finds nothing here, although the tree has an active child with an empty name
    // that the relative search does return.
    EXPECT_EQ(FindActiveTransformWithPath(""), nullptr);
    EXPECT_EQ(FindActiveTransformWithPath("/"), nullptr);
    EXPECT_EQ(FindActiveTransformWithPath(nullptr), nullptr);
    EXPECT_EQ(root->FindRelativeTransformWithPath(nullptr), nullptr);
    // A leading slash makes the path name the root itself, even though the search starts from that
    // root.
    EXPECT_EQ(root->FindRelativeTransformWithPath("/Root/Arm"), firstArm);
    // The first name is compared with the game object itself and not with its children. In the
    // next line the name fits, yet the result is null because that arm has a father.
    EXPECT_EQ(Transform::FindRelativeTransformWithPathForGameObject("Root/Arm", root->GetGameObject(), true), firstArm);
    EXPECT_EQ(Transform::FindRelativeTransformWithPathForGameObject("Arm", firstArm->GetGameObject(), true), nullptr);
}

// The limit is on the number of names in a path: 2000 are followed and 2001 give null.
TEST_F(TransformTest, PathsNestedDeeperThanTwoThousandLevelsGiveNull)
{
    Transform& root = MakeTransform("Deep");
    Transform* last = &root;
    // Makes one level more than the limit, so the last lookup fails because of the limit and not
    // because the transform is missing.
    for (int depth = 0; depth < 2001; ++depth)
        last = &MakeTransform("n", last);
    std::string path = "n";
    // Starts at 1 because the first name is already in the string, which gives 2000 names in all.
    for (int depth = 1; depth < 2000; ++depth)
        path += "/n";
    Transform* found = root.FindRelativeTransformWithPath(path.c_str());
    // Fatal, since the next line dereferences the result.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetDepth(), 2000);
    path += "/n";
    EXPECT_EQ(root.FindRelativeTransformWithPath(path.c_str()), nullptr);
}

// Links as a damaged file leaves them until their repair: a child list that
// leads back to the root (whose father link closes the loop), a listed child
// whose father is none, a transform that lists and fathers itself. A walk
// visits each transform of the hierarchy once and ends.
TEST_F(TransformTest, AWalkOverAnUnrepairedHierarchyVisitsEachTransformOnce)
{
    Transform& root = MakeTransform("Root");
    Transform& child = MakeTransform("Child", &root);
    Transform& grandchild = MakeTransform("Grandchild", &child);
    Transform& stray = MakeTransform("Stray");
    Transform& own = MakeTransform("Own");
    // Closes the loop from both sides, through the child list here and through the father link in
    // the next line. The internal accessors are used because SetParent refuses loops.
    grandchild.GetChildrenInternal().push_back(&root);
    root.SetParentInternal(&grandchild);
    child.GetChildrenInternal().push_back(&stray);
    own.GetChildrenInternal().push_back(&own);
    own.SetParentInternal(&own);

    // Counts the entries by name, which works because the five names differ. Returning true lets
    // the walk go on into the children.
    const auto visits = [](Transform& start)
    {
        std::map<std::string, int> entered;
        WalkTransformHierarchy(
            start,
            [&entered](Transform& transform)
            {
                ++entered[transform.GetName()];
                return true;
            },
            [](Transform&) {});
        return entered;
    };
    // The whole map is compared, so an entry for "Stray" would fail the test as well: the child
    // lists it, but its father link does not point back.
    EXPECT_EQ(visits(root), (std::map<std::string, int>{{"Root", 1}, {"Child", 1}, {"Grandchild", 1}}));
    EXPECT_EQ(visits(own), (std::map<std::string, int>{{"Own", 1}}));
    // The recursive clearing meets the same loops. The check is simply that both calls return.
    root.ClearMatrixCacheRecursive();
    own.ClearMatrixCacheRecursive();

    // Undoes the links by hand, so that no loop is left when the test ends. The stray was appended
    // last, which is why pop_back removes the right entry.
    grandchild.GetChildrenInternal().clear();
    root.SetParentInternal(nullptr);
    child.GetChildrenInternal().pop_back();
    own.GetChildrenInternal().clear();
    own.SetParentInternal(nullptr);
}

// The broken state has three faults: a listed child that belongs to another father, a child
// missing from its father's list, and values that are not finite.
TEST_F(TransformTest, ConsistencyRepairZeroesNonFiniteValuesAndFixesTheChildLinks)
{
    const float infinity = std::numeric_limits<float>::infinity();
    Transform& father = MakeTransform("Father");
    Transform& child = MakeTransform("Child", &father);
    Transform& stolen = MakeTransform("Stolen", &father);
    Transform& thief = MakeTransform("Thief");
    // Links as a broken file would leave them.
    stolen.SetParent(&thief, kNoSetParentOption);
    // The list goes from [child] to [child, stolen], and erasing the first entry leaves [stolen].
    // The child still names the father, while the stolen transform names the thief.
    const_cast<Transform::TransformList&>(father.GetChildrenInternal()).push_back(&stolen);
    const_cast<Transform::TransformList&>(father.GetChildrenInternal()).erase(father.GetChildrenInternal().begin());
    child.SetLocalTRS(Vector3f(infinity, 1, 2), Quaternionf(0, 0, 0, std::nanf("")), Vector3f(1, -infinity, 1));

    LogCapture log;
    // The father has no link to this child any more, so it is the child's own check that can enter
    // it into the list again. The father's check then drops the stolen one.
    child.CheckConsistency();
    father.CheckConsistency();
    // Each component is repaired by itself: the infinite x becomes 0, while the finite 1 and 2 are
    // kept.
    ExpectNear(child.GetLocalPosition(), Vector3f(0, 1, 2), 0.0F);
    EXPECT_EQ(child.GetLocalRotation(), Quaternionf::identity);
    ExpectNear(child.GetLocalScale(), Vector3f(1, 0, 1), 0.0F);
    ASSERT_EQ(father.GetChildrenCount(), 1);
    EXPECT_EQ(&father.GetChild(0), &child);
    // A single message covers both checks, so zeroing values and restoring a missing link are
    // silent. It carries the ID of the wrongly listed child and not that of the father.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "CheckConsistency: Transform child has another parent");
    EXPECT_EQ(log.Entries()[0].instanceID, stolen.GetInstanceID());
}

// Maps the IDs of the source objects to those of their copies.
class CopyIDMap : public GenerateIDFunctor
{
public:
    std::map<InstanceID, InstanceID> ids;
    // An ID outside the map gives 0. The lookup uses find, because operator[] would add an entry
    // for each unknown ID.
    InstanceID GenerateInstanceID(InstanceID oldInstanceID, int) override
    {
        auto found = ids.find(oldInstanceID);
        return found != ids.end() ? found->second : 0;
    }
};

// Writes a father and child with their game objects to bytes, reads these into new objects, and
// expects a second hierarchy that is linked only within itself.
TEST_F(TransformTest, HierarchyRoundTripsThroughTheBinaryTransfers)
{
    Transform& father = MakeTransform("Father");
    Transform& child = MakeTransform("Child", &father);
    father.SetLocalTRS(Vector3f(1, 2, 3), Euler(0, 30, 0), Vector3f(1, 2, 1));
    child.SetLocalTRS(Vector3f(0, 0, 5), Euler(10, 0, 0), Vector3f(3, 3, 3));
    // The casts below rely on this order: the father's game object and transform are copies 0 and
    // 1, the child's are 2 and 3.
    std::vector<Object*> sources = {&father.GetGameObject(), &father, &child.GetGameObject(), &child};

    // Produce empty copies, read the bytes into them, then point every
    // reference at the copies.
    CopyIDMap map;
    std::vector<Object*> copies;
    for (Object* source : sources)
    {
        Object* copy = Object::Produce(source->GetClassID(), 0, kMemBaseObject, kCreateObjectDefault);
        map.ids[source->GetInstanceID()] = copy->GetInstanceID();
        m_Made.push_back(copy->GetInstanceID());
        copies.push_back(copy);
        // After this read the copy's references still hold the IDs of the source objects.
        ReadObjectFromBytes(*copy, WriteObjectToBytes(*source));
    }
    // A loop of its own, because the map must be complete first: the father refers to the child,
    // whose copy is made after the father's.
    for (Object* copy : copies)
    {
        PPtrRemapTransfer remap(&map, kNoTransferInstructionFlags, true);
        copy->VirtualRedirectTransfer(remap);
    }
    // Runs once all references are remapped, so an object that looks at its father or children
    // here finds the copies.
    for (Object* copy : copies)
        copy->AfterLoad(kAfterLoadInstantiateOrCode);

    GameObject& fatherCopy = *static_cast<GameObject*>(copies[0]);
    Transform& childCopy = *static_cast<Transform*>(copies[3]);
    EXPECT_STREQ(fatherCopy.GetName(), "Father");
    EXPECT_TRUE(fatherCopy.IsActive());
    EXPECT_EQ(fatherCopy.QueryTransform(), copies[1]);
    EXPECT_EQ(childCopy.GetParent(), copies[1]);
    EXPECT_EQ(&childCopy.GetGameObject(), copies[2]);
    ASSERT_EQ(static_cast<Transform*>(copies[1])->GetChildrenCount(), 1);
    EXPECT_EQ(static_cast<Transform*>(copies[1])->GetChildPtr(0), &childCopy);
    EXPECT_EQ(childCopy.GetLocalTransformType(), kUniformScaleTransform);
    // Compared without tolerance, since a float survives the binary form unchanged.
    ExpectNear(childCopy.GetLocalToWorldMatrix(), child.GetLocalToWorldMatrix(), 0.0F);
    // Only the lengths are compared, because the references in the copies hold different IDs.
    for (size_t i = 0; i < copies.size(); ++i)
        EXPECT_EQ(WriteObjectToBytes(*copies[i]).size(), WriteObjectToBytes(*sources[i]).size());
}
} // namespace
