/*
 * Checks which components a class requires and which classes may occur more than once on a game
 * object. Both answers are compared with lists written out class by class, so a change in either
 * rule has to be repeated here. The requirement table is built by InitializeComponentRequirements,
 * which must run before the lookups and may run again.
 */
#include "Runtime/BaseClasses/ComponentRequirement.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Object.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class ComponentRequirementTest : public testing::Test
{
protected:
    void SetUp() override { InitializeObjectModelForTests(); }
};

// The whole required-components table of the player's registered classes.
TEST_F(ComponentRequirementTest, RequiredClassesMatchTheTableForEveryRegisteredClass)
{
    // Each class is listed by its own ID, derived and abstract ones included. A component missing
    // from all three lists, such as MeshParticleEmitter, is expected to require nothing.
    const std::vector<ClassID> requireTransform = {kClassIDParticleAnimator,
                                                   kClassIDEllipsoidParticleEmitter,
                                                   kClassIDCamera,
                                                   kClassIDMeshRenderer,
                                                   kClassIDRenderer,
                                                   kClassIDParticleRenderer,
                                                   kClassIDMeshFilter,
                                                   kClassIDRigidbody,
                                                   kClassIDCollider,
                                                   kClassIDMeshCollider,
                                                   kClassIDBoxCollider,
                                                   kClassIDAudioListener,
                                                   kClassIDAudioSource,
                                                   kClassIDTrailRenderer,
                                                   kClassIDLight,
                                                   kClassIDLineRenderer,
                                                   kClassIDGUITexture,
                                                   kClassIDGUIText,
                                                   kClassIDGUIElement,
                                                   kClassIDSphereCollider,
                                                   kClassIDCapsuleCollider,
                                                   kClassIDCharacterController,
                                                   kClassIDParticleSystem,
                                                   kClassIDParticleSystemRenderer};
    const std::vector<ClassID> requireRigidbody = {kClassIDJoint, kClassIDHingeJoint, kClassIDConstantForce};
    // Only the direct requirement is expected: a GUILayer asks for a Camera, and the Transform
    // that the Camera needs is not repeated.
    const std::vector<ClassID> requireCamera = {kClassIDGUILayer, kClassIDFlareLayer};

    InitializeComponentRequirements();
    // Walks the gaps between IDs too, so an ID without a class must give an empty list.
    for (ClassID classID = 0; classID < kMaximumClassID; ++classID)
    {
        // Stays empty unless a list names the class. The three lists share no class, so the order
        // of the branches does not matter.
        std::vector<ClassID> expected;
        if (std::count(requireTransform.begin(), requireTransform.end(), classID))
            expected = {kClassIDTransform};
        else if (std::count(requireRigidbody.begin(), requireRigidbody.end(), classID))
            expected = {kClassIDRigidbody};
        else if (std::count(requireCamera.begin(), requireCamera.end(), classID))
            expected = {kClassIDCamera};
        EXPECT_EQ(FindRequiredComponents(classID), expected) << Object::ClassIDToString(classID);
    }
    // Building again changes nothing.
    InitializeComponentRequirements();
    // Comparing the whole list would reveal an entry added twice by the second build.
    EXPECT_EQ(FindRequiredComponents(kClassIDHingeJoint), std::vector<ClassID>{kClassIDRigidbody});
    EXPECT_TRUE(FindRequiredComponents(kClassIDMonoBehaviour).empty());
}

TEST_F(ComponentRequirementTest, OnlyTheListedExactClassesAllowMultiples)
{
    struct Case
    {
        ClassID classID;
        bool allowsMultiple;
    };
    // The answer does not follow the class hierarchy: HingeJoint allows multiples while its base
    // Joint does not, and the same holds for MonoBehaviour and Behaviour. The ID for no class
    // gives false.
    const Case cases[] = {
        {kClassIDAudioSource, true},   {kClassIDHingeJoint, true}, {kClassIDNetworkView, true},
        {kClassIDMonoBehaviour, true}, {kClassIDJoint, false},     {kClassIDTransform, false},
        {kClassIDBoxCollider, false},  {kClassIDBehaviour, false}, {kClassIDNone, false},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(AllowsMultipleComponents(testCase.classID), testCase.allowsMultiple) << testCase.classID;
}
} // namespace
