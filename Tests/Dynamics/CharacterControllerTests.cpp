/*
 * Checks that a character controller component and its capsule in the physics kit stay in step in
 * both directions. Component values and Transform changes must reach the kit at once, and the
 * tests read them back from the kit's descriptor. In the other direction
 * UpdateCharacterControllers writes the kit's position to the Transform without echoing it to the
 * kit. Other tests patch bytes of the stored form and load them again, or hand hits to the shared
 * hit report. Message callbacks are registered once for the whole process, as the handler tables
 * are shared by all tests.
 */
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Dynamics/PhysicsComponentTestSupport.h"
#include "Tests/Support/StoredForms.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace
{
class CharacterControllerTest : public PhysicsComponentTest
{
protected:
    void SetUp() override
    {
        PhysicsComponentTest::SetUp();
    }
    CharacterController& Controller(Orvex::GameObject& gameObject) { return Get<CharacterController>(gameObject); }
    // Gives a snapshot of what the kit holds, not of the component's fields, so a test calls it
    // again after each change.
    NxCapsuleControllerDesc KitDesc(CharacterController& controller)
    {
        NxCapsuleControllerDesc desc;
        Kit().saveControllerToDesc(controller.GetKitController(), desc);
        return desc;
    }
    // The kit's extended coordinates are narrowed to float. The tests use small whole numbers,
    // which survive this exactly and can be compared with equality.
    static Vector3f Position(const NxCapsuleControllerDesc& desc)
    {
        return Vector3f(float(desc.position.x), float(desc.position.y), float(desc.position.z));
    }
};

TEST_F(CharacterControllerTest, ResetValuesSlopeAndScaleReachTheKit)
{
    Orvex::GameObject& walker = Make("Walker", {"CharacterController"}, nullptr, Vector3f(1, 2, 3));
    CharacterController& controller = Controller(walker);
    // A new component was fitted (no bounds: radius 0.5, height 2).
    EXPECT_FLOAT_EQ(KitDesc(controller).radius, 0.5F);
    // Reset restores the default fields and Create then builds the kit's controller from them, so
    // the checks below see 0.3 and not the fitted radius of 0.5.
    controller.Reset();
    controller.Create(nullptr);
    ASSERT_NE(controller.GetKitController(), nullptr);
    NxCapsuleControllerDesc desc = KitDesc(controller);
    EXPECT_FLOAT_EQ(desc.radius, 0.3F);
    // The kit's height leaves out the two round caps: a full height of 2 less 2 * 0.3 gives 1.4.
    EXPECT_FLOAT_EQ(desc.height, 1.4F);
    // The kit takes the slope limit as a cosine, and the cosine of 45 degrees is about 0.7071.
    EXPECT_NEAR(desc.slopeLimit, 0.70710678F, 1e-6F);
    EXPECT_FLOAT_EQ(desc.skinWidth, 0.08F);
    EXPECT_FLOAT_EQ(desc.stepOffset, 0.3F);
    EXPECT_EQ(desc.interactionFlag, kNxInteractionUseFilter);
    EXPECT_EQ(desc.userData, &controller);
    EXPECT_EQ(Position(desc), Vector3f(1, 2, 3));
    EXPECT_EQ(Kit().getShapeUserData(controller.GetShape()), &controller);
    // Building the controller a second time must replace the entry in the live list and not add
    // another.
    EXPECT_EQ(CharacterController::GetLiveControllers().size(), 1);

    // Scale (2, 1, 1): radius 0.6, height 2 - 1.2; the bounds a cube of the
    // radius around the world centre.
    walker.QueryTransform()->SetLocalScale(Vector3f(2, 1, 1));
    // Nothing is stepped or updated in between, so the scale change alone has to reach the kit.
    desc = KitDesc(controller);
    EXPECT_FLOAT_EQ(desc.radius, 0.6F);
    EXPECT_FLOAT_EQ(desc.height, 0.8F);
    const AABB bounds = controller.GetBounds();
    EXPECT_EQ(bounds.GetCenter(), Vector3f(1, 2, 3));
    EXPECT_EQ(bounds.GetExtent(), Vector3f(0.6F, 0.6F, 0.6F));
}

TEST_F(CharacterControllerTest, ASlopeLimitPastNinetyDegreesGivesZero)
{
    Orvex::GameObject& walker = Make("Walker", {"CharacterController"});
    CharacterController& controller = Controller(walker);
    std::vector<UInt8> form = WriteStoredForm(controller);
    // m_SlopeLimit is the third float after the component's fields: find it
    // by its value.
    const float original = 45.0F;
    const float steep = 120.0F;
    // Looks at every byte offset and patches the first match only. This relies on no earlier bytes
    // of the form equalling 45.0. Writing the bound as at + 4 avoids an unsigned wrap for a form
    // shorter than four bytes.
    for (std::size_t at = 0; at + 4 <= form.size(); ++at)
        if (std::memcmp(&form[at], &original, 4) == 0)
        {
            std::memcpy(&form[at], &steep, 4);
            break;
        }
    ReadStoredForm(controller, form);
    controller.AfterLoad(kAfterLoadDefault);
    // The component keeps the stored 120 degrees. Only the value for the kit is limited: the
    // cosine of 120 degrees is -0.5, which becomes 0.
    EXPECT_EQ(controller.GetSlopeLimit(), 120.0F);
    EXPECT_EQ(KitDesc(controller).slopeLimit, 0.0F);
}

TEST_F(CharacterControllerTest, MovesWithItsTransformAndWritesBackWithoutHearingOfIt)
{
    Orvex::GameObject& walker = Make("Walker", {"CharacterController"}, nullptr, Vector3f(0, 1, 0));
    CharacterController& controller = Controller(walker);
    Transform& transform = *walker.QueryTransform();
    transform.SetPosition(Vector3f(2, 1, 0));
    EXPECT_EQ(Position(KitDesc(controller)), Vector3f(2, 1, 0));

    // A rotation alone leaves the capsule where it is.
    m_Log.clear();
    transform.SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.0F));
    EXPECT_TRUE(Calls("setControllerPosition(").empty());
    EXPECT_EQ(Position(KitDesc(controller)), Vector3f(2, 1, 0));

    // The kit holds the controller elsewhere; the write-back places the
    // Transform there (its centre offset undone), and the controller does
    // not hear of it: it would put the kit's controller back.
    Kit().setControllerPosition(controller.GetKitController(), NxExtendedVec3{5, 6, 7});
    // Cleared after the test's own setControllerPosition, so a call found in the log could come
    // only from the write-back.
    m_Log.clear();
    m_Manager->UpdateCharacterControllers();
    EXPECT_EQ(Calls("setControllerPosition("), std::vector<std::string>());
    EXPECT_EQ(Calls("updateControllers(").size(), 1u);
    EXPECT_EQ(transform.GetPosition(), Vector3f(5, 6, 7));
    EXPECT_EQ(Kit().getGlobalPosition(Kit().getControllerActor(controller.GetKitController())), Vector3f(5, 6, 7));
    // The message is on again afterwards.
    transform.SetPosition(Vector3f(0, 0, 0));
    EXPECT_EQ(Position(KitDesc(controller)), Vector3f(0, 0, 0));
}

// The write-back leaves a Transform the kit did not move alone: no component
// hears of a change (a constant force stands for any component).
TEST_F(CharacterControllerTest, TheWriteBackTouchesOnlyATransformTheKitMoved)
{
    // Static because the callback is a plain function without captures. The tests using it set it
    // to zero before each part they count.
    static int changes = 0;
    static std::once_flag once;
    // The registration outlives the test, so a repeated run in the same process must not do it
    // again. The tables are rebuilt afterwards so that the new handler takes part in the dispatch.
    std::call_once(once,
                   []
                   {
                       RegisterMessageCallback(
                           kClassIDConstantForce, kOnTransformChanged, [](Object*, int, MessageData&) { ++changes; },
                           kOnTransformChanged.parameterType);
                       BuildMessageHandlerTables();
                   });
    Orvex::GameObject& walker = Make("Walker", {"CharacterController"}, nullptr, Vector3f(0, 1, 0));
    AddComponentByName(walker, "ConstantForce", nullptr);
    CharacterController& controller = Controller(walker);
    Transform& transform = *walker.QueryTransform();

    // Building the object may already have sent messages, so counting starts here.
    changes = 0;
    m_Manager->UpdateCharacterControllers();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(transform.GetPosition(), Vector3f(0, 1, 0));

    Kit().setControllerPosition(controller.GetKitController(), NxExtendedVec3{5, 6, 7});
    m_Manager->UpdateCharacterControllers();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(transform.GetPosition(), Vector3f(5, 6, 7));

    // Moved by a script, the kit's controller follows: nothing to write.
    transform.SetPosition(Vector3f(1, 1, 1));
    // The SetPosition above notifies the component itself, so the count is cleared after it. Two
    // updates follow, to show that the result stays settled.
    changes = 0;
    m_Manager->UpdateCharacterControllers();
    m_Manager->UpdateCharacterControllers();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(transform.GetPosition(), Vector3f(1, 1, 1));
}

TEST_F(CharacterControllerTest, TheStoredFormLeavesOutTheColliderFields)
{
    Object* object = Object::Produce(kClassIDCharacterController, 0, kMemBaseObject, kCreateObjectDefault);
    TypeTree tree;
    GenerateTypeTree(*object, tree);
    EXPECT_EQ(tree.m_Version, 2);
    for (const char* absent : {"m_Material", "m_IsTrigger", "m_Enabled"})
        EXPECT_EQ(FindTypeTreeChild(tree, absent), nullptr) << absent;
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name);
    // The last seven names are compared in order as well as by content. The iterator arithmetic
    // needs at least seven children.
    EXPECT_EQ(std::vector<std::string>(names.end() - 7, names.end()),
              (std::vector<std::string>{"m_Height", "m_Radius", "m_SlopeLimit", "m_StepOffset", "m_SkinWidth",
                                        "m_MinMoveDistance", "m_Center"}));
    // The object was produced without a game object to own it, so the test destroys it itself.
    DestroySingleObject(object);
}

TEST_F(CharacterControllerTest, ANegativeSkinWidthFromAFileLeavesNoControllerAndSaysSo)
{
    Orvex::GameObject& walker = Make("Walker", {"CharacterController"});
    CharacterController& controller = Controller(walker);
    std::vector<UInt8> form = WriteStoredForm(controller);
    const float skin = 0.08F;
    const float negative = -1.0F;
    // There is no break here, so each place that holds the bytes of 0.08 is overwritten, wherever
    // the skin width lies.
    for (std::size_t at = 0; at + 4 <= form.size(); ++at)
        if (std::memcmp(&form[at], &skin, 4) == 0)
            std::memcpy(&form[at], &negative, 4);
    ReadStoredForm(controller, form);
    LogCapture log;
    controller.AfterLoad(kAfterLoadDefault);
    EXPECT_EQ(log.Count("This collider has some illegal parameters. Choose 'Reset' in the component popup menu to "
                        "fix it."),
              1);
    // Make had already given the component a controller. The failed load must therefore remove the
    // old one from the component, the live list and the kit, and not merely skip making a new one.
    EXPECT_EQ(controller.GetKitController(), nullptr);
    EXPECT_EQ(controller.GetShape(), nullptr);
    EXPECT_TRUE(CharacterController::GetLiveControllers().empty());
    EXPECT_EQ(Kit().getNbControllers(GetControllerManager()), 0);
    // With no live controller left, the update has nothing to visit and just has to return.
    m_Manager->UpdateCharacterControllers();
}

TEST_F(CharacterControllerTest, HitsAreRecordedOnlyForAReceiverOfTheMessage)
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       // The callback does nothing. Its registration alone makes a constant force
                       // count as a receiver of the message.
                       RegisterMessageCallback(
                           kClassIDConstantForce, kOnControllerColliderHit, [](Object*, int, MessageData&) {},
                           kOnControllerColliderHit.parameterType);
                       BuildMessageHandlerTables();
                   });
    Orvex::GameObject& floor = Make("Floor", {"BoxCollider"});
    for (const bool receiver : {false, true})
    {
        Orvex::GameObject& walker = Make("Walker", {"CharacterController"});
        if (receiver)
            AddComponentByName(walker, "ConstantForce", nullptr);
        NxControllerShapeHit hit;
        hit.controller = Controller(walker).GetKitController();
        hit.shape = Get<BoxCollider>(floor).GetShape();
        hit.worldPos = NxExtendedVec3{1.5, 2.25, 3};
        hit.worldNormal = Vector3f(0, 1, 0);
        // The hit list is shared and outlasts a pass of the loop, so it is emptied before the
        // count is checked.
        std::vector<ControllerColliderHit>& hits = ControllerHitReport::Get().GetHits();
        hits.clear();
        EXPECT_EQ(ControllerHitReport::Get().ReportShapeHit(hit), 0);
        ASSERT_EQ(hits.size(), receiver ? 1u : 0u);
        if (receiver)
        {
            EXPECT_EQ(hits[0].collider, &Get<BoxCollider>(floor));
            // The values 1.5 and 2.25 are exact in binary, so the narrowing to float loses nothing
            // and equality holds.
            EXPECT_EQ(hits[0].point, Vector3f(1.5F, 2.25F, 3));
        }
        DestroyObjectImmediate(&walker, true);
    }
    EXPECT_TRUE(CharacterController::GetLiveControllers().empty());
}

TEST_F(CharacterControllerTest, ResetFullFitsTheBoundsAndKeepsTheCentre)
{
    Orvex::GameObject& walker = Make("Walker", {"CharacterController"});
    CharacterController& controller = Controller(walker);
    // With nothing to fit, the full reset falls back to radius 0.5 and height 2, the values a
    // newly added component gets, and not to the radius of 0.3 that Reset gives.
    controller.ResetFull();
    // No renderer, no bounds.
    EXPECT_EQ(controller.GetRadius(), 0.5F);
    EXPECT_EQ(controller.GetHeight(), 2.0F);
    EXPECT_EQ(controller.GetCenter(), Vector3f(0, 0, 0));
}
} // namespace
