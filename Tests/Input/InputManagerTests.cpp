/*
 * Drives one input manager with key states, mouse and joystick values, frame ends and stored
 * bytes, and checks what it answers. The fixture makes a new manager for each test; Load turns a
 * hand-built StoredInputManager into bytes and reads them into that manager, and ReadStored takes
 * the manager's own bytes apart again. The stored types spell out the byte layout a second time,
 * so a change to the manager's format has to be repeated here. Calls follow a frame: key and
 * device state goes in, ProcessInput computes the axis values, and InputEndFrame drops what lasts
 * for one frame.
 */
#include "Runtime/Input/InputManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// An axis as the file stores it: buttons as key names.
struct StoredAxis
{
    std::string name;
    std::string negative;
    std::string positive;
    std::string altNegative;
    std::string altPositive;
    // In the default axes, type 0 goes with key names, 1 with the mouse, 2 with joystick axes and
    // 3 with window shake.
    int type = 0;
    int axis = 0;
    int joyNum = 0;
    float gravity = 0.0F;
    float dead = 0.001F;
    float sensitivity = 1.0F;
    bool snap = false;
    bool invert = false;

    // Serves writing and reading alike, so one list of calls fixes the layout for both directions.
    // The order of the calls is the order of the bytes; moving one breaks the exchange with
    // InputManager.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The tests have no use for these two texts. They go out empty and are dropped on reading,
        // but must be transferred so that the fields behind them are found at the right place.
        std::string descriptive;
        std::string descriptiveNegative;
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(descriptive, "descriptiveName");
        transfer.Transfer(descriptiveNegative, "descriptiveNegativeName");
        transfer.Transfer(negative, "negativeButton");
        transfer.Transfer(positive, "positiveButton");
        transfer.Transfer(altNegative, "altNegativeButton");
        transfer.Transfer(altPositive, "altPositiveButton");
        transfer.Transfer(gravity, "gravity");
        transfer.Transfer(dead, "dead");
        transfer.Transfer(sensitivity, "sensitivity");
        transfer.Transfer(snap, "snap");
        transfer.Transfer(invert, "invert");
        // The two bools leave the position off the boundary at which the integers start. Without
        // this step type, axis and joyNum would be taken from shifted bytes.
        transfer.Align();
        transfer.Transfer(type, "type");
        transfer.Transfer(axis, "axis");
        transfer.Transfer(joyNum, "joyNum");
    }
};

// The manager's stored form: "m_Axes" after the (empty) manager base.
struct StoredInputManager
{
    std::vector<StoredAxis> axes;
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(axes, "m_Axes"); }
};

// Takes a non-const reference because Transfer also has to be able to fill the fields when
// reading. The bytes are fetched after CompleteWriting has ended the transfer.
std::vector<unsigned char> WriteStored(StoredInputManager& stored)
{
    TestBytesWriter sink;
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, kNoTransferInstructionFlags);
    stored.Transfer(transfer);
    transfer.CompleteWriting();
    return sink.GetBytes();
}

// The counterpart of WriteStored: runs the same Transfer over the whole range from 0 to
// bytes.size(), filling a default-built object.
StoredInputManager ReadStored(const std::vector<unsigned char>& bytes)
{
    TestBytesReader source(bytes);
    BinaryReadTransfer transfer;
    transfer.SetupRead(source, 0, bytes.size(), kNoTransferInstructionFlags);
    StoredInputManager stored;
    stored.Transfer(transfer);
    transfer.EndRead();
    return stored;
}

class InputManagerTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeObjectModelForTests(); }

    // A new manager per test keeps held keys, edges and loaded axes from leaking into the next
    // test.
    void SetUp() override { m_Input = ProduceForTest<InputManager>(); }

    // Takes a copy, since WriteStored needs an object it may modify. Loading replaces the axes the
    // manager had: one stored axis leaves one, an empty list leaves none.
    void Load(StoredInputManager stored) { ReadObjectFromBytes(*m_Input, WriteStored(stored)); }

    ObjectHandle<InputManager> m_Input;
};

TEST_F(InputManagerTest, NewManagerHasTheDefaultAxesInOrder)
{
    struct Expected
    {
        const char* name;
        int type;
        const char* positive;
        const char* negative;
        const char* altPositive;
        const char* altNegative;
        int axis;
        bool invert;
    };
    // Horizontal, Vertical, Fire1 to Fire3 and Jump appear twice, first for keys and mouse buttons
    // and then for the joystick, so a name does not identify an entry and the comparison goes by
    // index. An empty key text stands for a button without a key.
    const Expected expected[] = {
        {"Horizontal", 0, "right", "left", "d", "a", 0, false},
        {"Vertical", 0, "up", "down", "w", "s", 0, false},
        {"Fire1", 0, "left ctrl", "", "mouse 0", "", 0, false},
        {"Fire2", 0, "left alt", "", "mouse 1", "", 0, false},
        {"Fire3", 0, "left cmd", "", "mouse 2", "", 0, false},
        {"Jump", 0, "space", "", "", "", 0, false},
        {"Mouse X", 1, "", "", "", "", 0, false},
        {"Mouse Y", 1, "", "", "", "", 1, false},
        {"Mouse ScrollWheel", 1, "", "", "", "", 2, false},
        {"Window Shake X", 3, "", "", "", "", 0, false},
        {"Window Shake Y", 3, "", "", "", "", 1, false},
        {"Horizontal", 2, "", "", "", "", 0, false},
        {"Vertical", 2, "", "", "", "", 1, true},
        {"Fire1", 0, "joystick button 0", "", "", "", 0, false},
        {"Fire2", 0, "joystick button 1", "", "", "", 0, false},
        {"Fire3", 0, "joystick button 2", "", "", "", 0, false},
        {"Jump", 0, "joystick button 3", "", "", "", 0, false},
    };
    const std::vector<InputAxis>& axes = m_Input->GetAxes();
    // Must stop the test on a mismatch, because the loop uses the same index for both lists.
    ASSERT_EQ(axes.size(), std::size(expected));
    for (size_t index = 0; index < axes.size(); ++index)
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(axes[index].GetName(), expected[index].name);
        EXPECT_EQ(axes[index].GetType(), expected[index].type);
        EXPECT_EQ(KeyToString(axes[index].GetPositiveButton()), expected[index].positive);
        EXPECT_EQ(KeyToString(axes[index].GetNegativeButton()), expected[index].negative);
        EXPECT_EQ(KeyToString(axes[index].GetAltPositiveButton()), expected[index].altPositive);
        EXPECT_EQ(KeyToString(axes[index].GetAltNegativeButton()), expected[index].altNegative);
        EXPECT_EQ(axes[index].GetAxis(), expected[index].axis);
        EXPECT_EQ(axes[index].GetInvert(), expected[index].invert);
        EXPECT_EQ(axes[index].GetJoystickNumber(), 0);
    }
    // Samples of the tuning values: 0 is the keyboard Horizontal, 2 the first Fire1, 6 is Mouse X
    // and 12 the joystick Vertical.
    EXPECT_EQ(axes[0].GetSensitivity(), 3.0F);
    EXPECT_EQ(axes[0].GetGravity(), 3.0F);
    EXPECT_TRUE(axes[0].GetSnap());
    EXPECT_EQ(axes[2].GetSensitivity(), 1000.0F);
    EXPECT_EQ(axes[6].GetDeadZone(), 0.0F);
    EXPECT_EQ(axes[6].GetSensitivity(), 0.1F);
    EXPECT_EQ(axes[12].GetDeadZone(), 0.19F);
    EXPECT_FALSE(m_Input->GetQuitRequested());
    EXPECT_FALSE(m_Input->GetTextFieldInput());
}

// The first two keys belong to the Fire1 axis at index 2 and the third to the one at index 13. A
// button query therefore has to look at all axes of that name and not stop at the first.
TEST_F(InputManagerTest, Fire1AnswersToEachOfItsThreeKeys)
{
    for (const char* keyName : {"left ctrl", "mouse 0", "joystick button 0"})
    {
        SCOPED_TRACE(keyName);
        const int key = StringToKey(keyName);
        m_Input->SetKeyState(key, true);
        EXPECT_TRUE(m_Input->GetButton("Fire1"));
        EXPECT_TRUE(m_Input->GetButtonDown("Fire1"));
        EXPECT_FALSE(m_Input->GetButton("Fire2"));
        // Ending the frame drops the down edge but leaves the key held, which tells GetButton from
        // GetButtonDown.
        m_Input->InputEndFrame();
        EXPECT_TRUE(m_Input->GetButton("Fire1"));
        EXPECT_FALSE(m_Input->GetButtonDown("Fire1"));

        m_Input->SetKeyState(key, false);
        EXPECT_FALSE(m_Input->GetButton("Fire1"));
        EXPECT_TRUE(m_Input->GetButtonUp("Fire1"));
        // The up edge also lasts for one frame. Clearing it here gives the next key of the loop a
        // fresh start.
        m_Input->InputEndFrame();
        EXPECT_FALSE(m_Input->GetButtonUp("Fire1"));
    }
    EXPECT_FALSE(m_Input->GetButton("fire1"));
    EXPECT_FALSE(m_Input->GetButton("No Such Axis"));
}

TEST_F(InputManagerTest, PressAndReleaseWithinOneFrameStillReadsAsHeld)
{
    const int space = StringToKey("space");
    m_Input->SetKeyState(space, true);
    m_Input->SetKeyState(space, false);
    // A key counts as held for the whole frame in which it went down, even if it is up again by
    // now; otherwise code that polls once per frame would miss a short tap. Both edges are set
    // together.
    EXPECT_TRUE(m_Input->GetKey(space));
    EXPECT_TRUE(m_Input->GetKeyDown(space));
    EXPECT_TRUE(m_Input->GetKeyUp(space));
    EXPECT_TRUE(m_Input->GetButton("Jump"));

    m_Input->InputEndFrame();
    EXPECT_FALSE(m_Input->GetKey(space));
    EXPECT_FALSE(m_Input->GetKeyDown(space));
    EXPECT_FALSE(m_Input->GetKeyUp(space));
}

TEST_F(InputManagerTest, RepeatedStatesSetNoEdgeAndOutOfRangeCodesAreIgnored)
{
    const int key = StringToKey("a");
    // The key was not held, so this release changes nothing and must not set an up edge.
    m_Input->SetKeyState(key, false);
    EXPECT_FALSE(m_Input->GetKeyUp(key));
    m_Input->SetKeyState(key, true);
    m_Input->InputEndFrame();
    // The key is still held from the frame before. A repeated press, such as a key repeat, must
    // not look like a new one.
    m_Input->SetKeyState(key, true);
    EXPECT_FALSE(m_Input->GetKeyDown(key));

    // Valid codes run from 0 to kKeyCodeCount - 1. Both neighbours of that range are dropped on
    // writing and read as not held.
    m_Input->SetKeyState(-1, true);
    m_Input->SetKeyState(kKeyCodeCount, true);
    EXPECT_FALSE(m_Input->GetKey(-1));
    EXPECT_FALSE(m_Input->GetKey(kKeyCodeCount));
}

TEST_F(InputManagerTest, ButtonDownAndUpIgnoreAxesThatAreNotKeyAxes)
{
    StoredInputManager stored;
    StoredAxis mouse;
    mouse.name = "Look";
    mouse.type = InputAxis::kMouseMovement;
    // A mouse axis that also names a key, so that key state and axis type can be told apart.
    mouse.positive = "space";
    stored.axes.push_back(mouse);
    Load(stored);

    const int space = StringToKey("space");
    m_Input->SetKeyState(space, true);
    // GetButton goes by the key whatever the axis type, while the two edge queries skip an axis
    // that is not of the key type.
    EXPECT_TRUE(m_Input->GetButton("Look"));
    EXPECT_FALSE(m_Input->GetButtonDown("Look"));
    // The release sets the key's up edge, so the answer below is false because of the type and not
    // for lack of an edge.
    m_Input->SetKeyState(space, false);
    EXPECT_FALSE(m_Input->GetButtonUp("Look"));
}

TEST_F(InputManagerTest, ProcessInputMergesJoysticksAndUpdatesEveryAxis)
{
    m_Input->SetJoystickPositionForTests(1, 0, 0.5F);
    m_Input->SetJoystickPositionForTests(2, 0, -0.8F);
    m_Input->SetJoystickPositionForTests(3, 1, 0.5F);
    m_Input->SetKeyState(StringToKey("right"), true);
    m_Input->ProcessInput(0.1F);

    // Row 0 is the merge of the joysticks, taking for each axis the value farthest from zero: of
    // 0.5 and -0.8 it keeps -0.8, sign included.
    EXPECT_EQ(m_Input->GetJoystickPosition(0, 0), -0.8F);
    EXPECT_EQ(m_Input->GetJoystickPosition(0, 1), 0.5F);
    const std::vector<InputAxis>& axes = m_Input->GetAxes();
    // The held key moves the value by sensitivity times frame time: 3 * 0.1 = 0.3.
    EXPECT_NEAR(axes[0].GetValue(), 0.3F, 1e-6F);
    // What lies beyond the dead zone of 0.19 is stretched back to the full range: 0.61 / 0.81 is
    // about 0.753, with the sign put back. In the same way 0.5 on axis 1 gives 0.31 / 0.81, about
    // 0.3827, before the inversion.
    EXPECT_NEAR(axes[11].GetValue(), -(0.8F - 0.19F) / 0.81F, 1e-6F);
    // The default joystick "Vertical" is inverted.
    EXPECT_NEAR(axes[12].GetValue(), -0.3827F, 1e-4F);

    // The merge starts from zero every frame.
    m_Input->SetJoystickPositionForTests(2, 0, 0.0F);
    // With joystick 2 back at rest the 0.5 of joystick 1 wins; a merge that kept the old row would
    // stay at -0.8.
    m_Input->ProcessInput(0.1F);
    EXPECT_EQ(m_Input->GetJoystickPosition(0, 0), 0.5F);

    // Row and axis numbers outside the table read as 0, on both sides of the range.
    for (int joystick : {-1, InputManager::kJoystickRowCount})
        EXPECT_EQ(m_Input->GetJoystickPosition(joystick, 0), 0.0F);
    for (int axis : {-1, InputManager::kJoystickAxisCount})
        EXPECT_EQ(m_Input->GetJoystickPosition(1, axis), 0.0F);
}

TEST_F(InputManagerTest, EndFrameClearsPerFrameStateAndResetInputClearsEverything)
{
    const int key = StringToKey("w");
    m_Input->SetKeyState(key, true);
    m_Input->SetMouseDelta(Vector3f(1.0F, 2.0F, 3.0F));
    m_Input->SetMousePosition(Vector2f(10.0F, 20.0F));
    m_Input->SetInputString("abc");
    m_Input->SetJoystickPositionForTests(1, 3, 0.7F);
    m_Input->ProcessInput(0.1F);
    // "w" is the alternative positive key of Vertical. The value has to be nonzero here, or the
    // zero checks at the end would prove nothing.
    ASSERT_NE(m_Input->GetAxes()[1].GetValue(), 0.0F);

    m_Input->InputEndFrame();
    // Held keys and the mouse position describe a lasting state and survive the end of the frame;
    // the mouse delta and the typed text belong to one frame and go.
    EXPECT_TRUE(m_Input->GetKey(key));
    EXPECT_EQ(m_Input->GetMouseDelta().x, 0.0F);
    EXPECT_EQ(m_Input->GetMouseDelta().z, 0.0F);
    EXPECT_EQ(m_Input->GetMousePosition().x, 10.0F);
    EXPECT_EQ(m_Input->GetInputString(), "");

    m_Input->SetKeyState(key, false);
    // Also resets the input. The release just before has set an up edge, and that must be gone as
    // well, along with the joystick rows and the axis values.
    m_Input->CheckConsistency();
    EXPECT_FALSE(m_Input->GetKey(key));
    EXPECT_FALSE(m_Input->GetKeyUp(key));
    EXPECT_EQ(m_Input->GetJoystickPosition(1, 3), 0.0F);
    for (const InputAxis& axis : m_Input->GetAxes())
    {
        EXPECT_EQ(axis.GetValue(), 0.0F);
        EXPECT_EQ(axis.GetValueRaw(), 0.0F);
    }
}

TEST_F(InputManagerTest, AxesAreStoredAsKeyNamesAndUnknownNamesReadAsNoKey)
{
    StoredInputManager stored;
    StoredAxis axis;
    axis.name = "Custom";
    axis.positive = "joystick 3 button 2";
    // Differs from the known "left ctrl" in case alone, and names are matched exactly, so it loads
    // as code 0.
    axis.negative = "Left Ctrl";
    axis.altPositive = "no such key";
    axis.altNegative = "mouse 6";
    axis.type = 2;
    axis.axis = 4;
    axis.joyNum = 7;
    axis.gravity = 2.5F;
    axis.dead = 0.25F;
    axis.sensitivity = 4.0F;
    axis.snap = true;
    axis.invert = true;
    stored.axes.push_back(axis);
    Load(stored);

    ASSERT_EQ(m_Input->GetAxes().size(), 1u);
    const InputAxis& loaded = m_Input->GetAxes()[0];
    EXPECT_EQ(loaded.GetName(), "Custom");
    // Twenty codes per joystick, starting at 350 for joystick 1: 350 + 2 * 20 + 2 = 392.
    EXPECT_EQ(loaded.GetPositiveButton(), 392);
    EXPECT_EQ(loaded.GetNegativeButton(), 0);
    EXPECT_EQ(loaded.GetAltPositiveButton(), 0);
    // The mouse buttons start at 323, so "mouse 6" is 323 + 6 = 329.
    EXPECT_EQ(loaded.GetAltNegativeButton(), 329);
    EXPECT_EQ(loaded.GetType(), 2);
    EXPECT_EQ(loaded.GetAxis(), 4);
    EXPECT_EQ(loaded.GetJoystickNumber(), 7);
    EXPECT_EQ(loaded.GetGravity(), 2.5F);
    EXPECT_EQ(loaded.GetDeadZone(), 0.25F);
    EXPECT_EQ(loaded.GetSensitivity(), 4.0F);
    EXPECT_TRUE(loaded.GetSnap());
    EXPECT_TRUE(loaded.GetInvert());

    // Writing gives the names of the codes; codes without a name are empty.
    const StoredInputManager written = ReadStored(WriteObjectToBytes(*m_Input));
    ASSERT_EQ(written.axes.size(), 1u);
    EXPECT_EQ(written.axes[0].positive, "joystick 3 button 2");
    // The text "Left Ctrl" is not kept: it became code 0 on loading, and code 0 has no name to
    // write.
    EXPECT_EQ(written.axes[0].negative, "");
    EXPECT_EQ(written.axes[0].altNegative, "mouse 6");
}

TEST_F(InputManagerTest, DefaultAxesRoundTripByteForByte)
{
    const std::vector<unsigned char> bytes = WriteObjectToBytes(*m_Input);
    ObjectHandle<InputManager> copy = ProduceForTest<InputManager>();
    copy->Reset();
    // The copy already holds the default axes, so equal bytes also show that reading replaces the
    // list and does not append to it.
    ReadObjectFromBytes(*copy, bytes);
    EXPECT_EQ(WriteObjectToBytes(*copy), bytes);
    const StoredInputManager stored = ReadStored(bytes);
    ASSERT_EQ(stored.axes.size(), 17u);
    EXPECT_EQ(stored.axes[0].positive, "right");
    EXPECT_EQ(stored.axes[0].altNegative, "a");
}

TEST_F(InputManagerTest, ResetGoesBackToTheDefaultAxes)
{
    // An empty stored list is valid and leaves no axes, which makes the return of the 17 defaults
    // visible.
    Load(StoredInputManager());
    m_Input->SetCompositionString("ka");
    ASSERT_TRUE(m_Input->GetAxes().empty());
    m_Input->Reset();
    EXPECT_EQ(m_Input->GetAxes().size(), 17u);
    EXPECT_EQ(m_Input->GetCompositionString(), "");
}

TEST_F(InputManagerTest, TypeTreeNamesTheStoredFields)
{
    TypeTree tree;
    GenerateTypeTree(*m_Input, tree);
    const TypeTree* axes = FindTypeTreeChild(tree, "m_Axes");
    ASSERT_NE(axes, nullptr);
    // Compared with the mask itself, not with zero, so all bits of the mask have to be set.
    EXPECT_EQ(axes->m_MetaFlag & kDebugPropertyMask, kDebugPropertyMask);
    const TypeTree* element = FindTypeTreeChild(tree, "m_Axes.Array.data");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_Type, "InputAxis");
    EXPECT_EQ(element->m_Version, 3);

    // One axis alone, so that no enclosing field's metaflags show.
    InputAxis single;
    TypeTree axisTree;
    TypeTreeTransfer transfer(axisTree, kNoTransferInstructionFlags, nullptr, 0);
    transfer.Transfer(single, "Base");
    const TypeTree* axis = &axisTree;
    EXPECT_EQ(axis->m_Type, "InputAxis");
    for (const char* field : {"negativeButton", "positiveButton", "sensitivity", "type"})
    {
        const TypeTree* node = FindTypeTreeChild(*axis, field);
        ASSERT_NE(node, nullptr) << field;
        EXPECT_EQ(node->m_MetaFlag & kDebugPropertyMask, kDebugPropertyMask) << field;
    }
    // For these fields not one bit of the mask may be set.
    for (const char* field : {"altNegativeButton", "altPositiveButton", "gravity", "axis", "joyNum"})
    {
        const TypeTree* node = FindTypeTreeChild(*axis, field);
        ASSERT_NE(node, nullptr) << field;
        EXPECT_EQ(node->m_MetaFlag & kDebugPropertyMask, 0) << field;
    }
    // In memory a button is a key code, but its stored type is the key's name.
    EXPECT_EQ(FindTypeTreeChild(*axis, "positiveButton")->m_Type, "string");
}

TEST_F(InputManagerTest, LivesInManagerSlotOne)
{
    SetGameManager(ManagerContext::kInputManager, m_Input.get());
    EXPECT_EQ(&GetInputManager(), m_Input.get());
    // Empties the slot before the fixture lets go of the manager, so that no pointer to it stays
    // behind for later tests. With the slot empty, only the pointer form can be asked, as a
    // reference cannot say "none".
    SetGameManager(ManagerContext::kInputManager, nullptr);
    EXPECT_EQ(GetInputManagerIfExists(), nullptr);
}
} // namespace
