#include "Runtime/Misc/PlayerLoop.h"

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PlayerState.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Every recorded step of the frame, in order: device calls, seams, manager
// hooks, delayed-call passes and behaviour hooks.
std::vector<std::string> gJournal;

// The null device appends to the same vector through SetCallLog, so device calls and the steps
// recorded here keep their true order relative to each other.
void Record(const std::string& entry)
{
    gJournal.push_back(entry);
}

// The time manager with its per-frame update recorded.
class RecordingTimeManager : public TimeManager
{
public:
    using TimeManager::TimeManager;
    // Recorded before the base update runs, so that anything the update itself records comes after
    // this entry.
    void Update() override
    {
        Record("TimeManager::Update");
        TimeManager::Update();
    }
};

// The delayed-call manager with every pass recorded by its mask.
class RecordingDelayedCallManager : public DelayedCallManager
{
public:
    using DelayedCallManager::DelayedCallManager;
    // The mask is part of the entry because a frame makes several passes: the expected steps below
    // list 4 at the frame start, 1 in each fixed step, 2 twice among the updates and 32 after
    // drawing.
    void Update(int mask) override
    {
        Record("DelayedCallManager::Update " + std::to_string(mask));
        DelayedCallManager::Update(mask);
    }
};

// Stands in for the physics manager, the network manager and the master
// server: records the hooks the loop calls on it under its label.
class RecordingHooksManager : public GameManager
{
public:
    using GameManager::GameManager;
    void UpdateCharacterControllers() override { Hook("UpdateCharacterControllers"); }
    void ResetInterpolations() override { Hook("ResetInterpolations"); }
    void UpdateCloth() override { Hook("UpdateCloth"); }
    void FixedUpdate() override { Hook("FixedUpdate"); }
    void Interpolate() override { Hook("Interpolate"); }
    void UpdateWhilePaused() override { Hook("UpdateWhilePaused"); }
    void NetworkUpdate() override { Hook("NetworkUpdate"); }

    // Three instances of this class serve in one frame, and only the label tells their entries
    // apart, as in "Physics::FixedUpdate". MakeHooks sets it before the manager goes into its
    // slot.
    std::string label;

private:
    void Hook(const char* name) { Record(label + "::" + name); }
};

// A behaviour in all four behaviour managers; a test may give it work to do
// in its Update.
class RecordingBehaviour : public Behaviour
{
public:
    // One list node per manager, as the behaviour is in four lists at the same time.
    RecordingBehaviour(MemLabel label, ObjectCreationMode mode)
        : Behaviour(label, mode), m_UpdateNode(this), m_FixedNode(this), m_LateNode(this), m_UpdateManagerNode(this)
    {
    }

    void Update() override
    {
        // The update manager calls Update too: tell the two passes apart.
        Record(m_InUpdateManagerPass ? "UpdateManager" : "Behaviour::Update");
        // Runs in the ordinary pass only, so a test's work happens once per frame although Update
        // is called twice.
        if (!m_InUpdateManagerPass && onUpdate)
            onUpdate();
    }
    void FixedUpdate() override { Record("Behaviour::FixedUpdate"); }
    void LateUpdate() override
    {
        Record("Behaviour::LateUpdate");
        // The next Update call comes from the update manager.
        m_InUpdateManagerPass = true;
    }

    // Must run before each frame. LateUpdate leaves the flag set, and without this the next
    // frame's ordinary Update would be recorded as "UpdateManager" and would skip onUpdate.
    void StartFrame() { m_InUpdateManagerPass = false; }

    std::function<void()> onUpdate;

protected:
    // Each node goes to its own manager, and RemoveFromManager takes the same four out again; a
    // node added here must be removed there too.
    void AddToManager() override
    {
        GetBehaviourManager().AddBehaviour(m_UpdateNode, 0);
        GetFixedBehaviourManager().AddBehaviour(m_FixedNode, 0);
        GetLateBehaviourManager().AddBehaviour(m_LateNode, 0);
        GetUpdateManager().AddBehaviour(m_UpdateManagerNode, 0);
    }
    void RemoveFromManager() override
    {
        GetBehaviourManager().RemoveBehaviour(m_UpdateNode);
        GetFixedBehaviourManager().RemoveBehaviour(m_FixedNode);
        GetLateBehaviourManager().RemoveBehaviour(m_LateNode);
        GetUpdateManager().RemoveBehaviour(m_UpdateManagerNode);
    }

private:
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedNode;
    BehaviourListNode m_LateNode;
    BehaviourListNode m_UpdateManagerNode;
    bool m_InUpdateManagerPass = false;
};

// Answers a raw pointer that no handle owns: whoever calls this destroys the object, which the
// fixture does in TearDown.
template <class T> T* Construct()
{
    T* object = static_cast<T*>(ConstructObjectWithLabel<T>(kMemBaseObject, kCreateObjectDefault, __FILE__, __LINE__));
    Object::AllocateInstanceID(object);
    return object;
}

// Clock work a seam does during the frame (seconds), for the pacing tests.
ManualPlatformClock* gClock = nullptr;
// Zero unless a test sets it, so a frame takes no time of its own by default. SetUp puts it back
// to zero.
double gFrameWork = 0.0;

// Every frame seam records its name; the animation update tells the fixed
// step's call from the frame's.
void InstallRecordingSeams()
{
    PlayerLoopSeams& seams = GetPlayerLoopSeams();
    seams.updatePreloading = [] { Record("updatePreloading"); };
    seams.sceneNotifyBecameInvisible = [] { Record("sceneNotifyBecameInvisible"); };
    seams.renderBufferGarbageCollect = [] { Record("renderBufferGarbageCollect"); };
    seams.textMeshGarbageCollect = [] { Record("textMeshGarbageCollect"); };
    seams.audioFixedUpdate = [] { Record("audioFixedUpdate"); };
    // The loop calls this seam from the fixed step and again from the frame's updates. The time
    // manager's fixed-step flag at the moment of the call picks the entry.
    seams.animationUpdate = []
    { Record(GetTimeManager().IsUsingFixedTimeStep() ? "animationUpdate fixed" : "animationUpdate frame"); };
    seams.dispatchQueuedGUIEvents = [] { Record("dispatchQueuedGUIEvents"); };
    seams.updateNavMeshAgents = [] { Record("updateNavMeshAgents"); };
    seams.updateAllParticleSystems = [] { Record("updateAllParticleSystems"); };
    seams.audioUpdate = [] { Record("audioUpdate"); };
    seams.updateAllParticleEmitters = [] { Record("updateAllParticleEmitters"); };
    // The clock moves here, in the middle of the frame, to simulate a frame that takes time. With
    // gFrameWork at 0.005 the loop sees 5 ms pass between its start and its end.
    seams.updateAllRenderers = []
    {
        Record("updateAllRenderers");
        if (gClock != nullptr)
            gClock->Advance(gFrameWork);
    };
    seams.updateAllSkinnedMeshes = [](int passSelector)
    { Record("updateAllSkinnedMeshes " + std::to_string(passSelector)); };
    seams.processNativeSendMessageQueue = [] { Record("processNativeSendMessageQueue"); };
    seams.updateAllVideoTextures = [] { Record("updateAllVideoTextures"); };
    seams.renderOffscreenCameras = [] { Record("renderOffscreenCameras"); };
    seams.renderCameras = [] { Record("renderCameras"); };
    seams.guiRepaint = [] { Record("guiRepaint"); };
    seams.clearIntermediateRenderers = [] { Record("clearIntermediateRenderers"); };
    seams.gameCenterProcessCallbackQueue = [] { Record("gameCenterProcessCallbackQueue"); };
}

typedef std::vector<std::string> Steps;

// Joins the pieces in the order given, so a test can spell out a whole frame and repeat or leave
// out the fixed steps.
Steps Concat(std::initializer_list<Steps> parts)
{
    Steps all;
    for (const Steps& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The frame's steps in their fixed order, in pieces.
const Steps kPresentLastFrame = {"GfxDevice::PresentFrame", "GfxDevice::ResetFrameStats"};
const Steps kFrameStart = {
    "GfxDevice::BeginFrame",        "TimeManager::Update",        "updatePreloading",
    "sceneNotifyBecameInvisible",   "renderBufferGarbageCollect", "textMeshGarbageCollect",
    "DelayedCallManager::Update 4",
};
// Differs from kLaterFixedStep only by the interpolation reset, which comes before the first fixed
// step of a frame and not before the others.
const Steps kFirstFixedStep = {
    "Physics::ResetInterpolations", "audioFixedUpdate",     "Behaviour::FixedUpdate",
    "animationUpdate fixed",        "Physics::FixedUpdate", "DelayedCallManager::Update 1",
};
const Steps kLaterFixedStep = {
    "audioFixedUpdate",     "Behaviour::FixedUpdate",       "animationUpdate fixed",
    "Physics::FixedUpdate", "DelayedCallManager::Update 1",
};
// The delayed calls with mask 2 run twice, after Update and again after LateUpdate. The device is
// asked for its state separately before cloth, before skinning and before the video textures, so a
// device lost in between stops only the work that follows.
const Steps kUpdates = {
    "Physics::Interpolate",
    "dispatchQueuedGUIEvents",
    "updateNavMeshAgents",
    "Behaviour::Update",
    "DelayedCallManager::Update 2",
    "animationUpdate frame",
    "Physics::UpdateCharacterControllers",
    "Network::NetworkUpdate",
    "MasterServer::NetworkUpdate",
    "updateAllParticleSystems",
    "Behaviour::LateUpdate",
    "DelayedCallManager::Update 2",
    "audioUpdate",
    "updateAllParticleEmitters",
    "GfxDevice::IsValidState",
    "Physics::UpdateCloth",
    "updateAllRenderers",
    "GfxDevice::IsValidState",
    "updateAllSkinnedMeshes 1",
    "processNativeSendMessageQueue",
    "UpdateManager",
    "GfxDevice::IsValidState",
    "updateAllVideoTextures",
};
// The end-of-frame calls (mask 32) run after the GUI is painted and before EndFrame. The picture
// is not presented here; that is left to the start of the next frame.
const Steps kRender = {
    "GfxDevice::IsValidState",       "renderOffscreenCameras",     "renderCameras",       "guiRepaint",
    "DelayedCallManager::Update 32", "clearIntermediateRenderers", "GfxDevice::EndFrame",
};
// Shows the picture just drawn, then draws a second one that the next frame can present at its
// start. The second drawing has neither the end-of-frame calls nor the clearing of intermediate
// renderers, so those happen once even in a first frame.
const Steps kFirstFramePresent = {
    "GfxDevice::PresentFrame", "GfxDevice::BeginFrame", "GfxDevice::IsValidState",
    "renderOffscreenCameras",  "renderCameras",         "guiRepaint",
    "GfxDevice::EndFrame",
};
const Steps kFrameEnd = {"gameCenterProcessCallbackQueue"};

// One engine, as far as the loop needs it, on a manual clock, a recording
// null device and recording seams and hooks. Game time after the set-up: the
// first frame takes the first fixed step at time 0, the second advances by
// the default step and takes one fixed step, later frames follow the clock.
class PlayerLoopTest : public testing::Test
{
protected:
    // The behaviour managers must exist before a RecordingBehaviour adds itself to them. They are
    // created once and shared by the tests of this suite.
    static void SetUpTestSuite()
    {
        InitializeObjectModelForTests();
        CreateBehaviourManagers();
    }

    void SetUp() override
    {
        gJournal.clear();
        m_Clock.SetTime(100.0);
        gClock = &m_Clock;
        gFrameWork = 0.0;

        m_Device.SetCallLog(&gJournal);
        // The device and the preferences in use before are kept, because TearDown has to put them
        // back before the fixture's own members go away.
        m_PreviousDevice = SetGfxDevice(&m_Device);
        m_PreviousPrefs = SetPlayerPrefs(&m_Prefs);
        InitScreenManager();
        // The cursor test relies on this size for its bounds.
        GetScreenManager().SetCurrentSize(320, 480);

        m_Time = Construct<RecordingTimeManager>();
        m_Time->AfterLoad(kAfterLoadDefault);
        SetGameManager(ManagerContext::kTimeManager, m_Time);
        m_Input = ProduceForTest<InputManager>();
        SetGameManager(ManagerContext::kInputManager, m_Input.get());
        m_Calls = Construct<RecordingDelayedCallManager>();
        SetGameManager(ManagerContext::kDelayedCallManager, m_Calls);
        MakeHooks(m_Physics, ManagerContext::kPhysicsManager, "Physics");
        MakeHooks(m_Network, ManagerContext::kNetworkManager, "Network");
        MakeHooks(m_MasterServer, ManagerContext::kMasterServerInterface, "MasterServer");

        m_GameObject = ProduceForTest<Orvex::GameObject>();
        m_GameObject->Activate();
        m_Behaviour = Construct<RecordingBehaviour>();
        m_GameObject->AddComponentInternal(m_Behaviour);

        InstallRecordingSeams();
        // The loop remembers earlier frames, so without the reset the first frame of a test would
        // depend on the test that ran before it.
        ResetPlayerLoop();
    }

    void TearDown() override
    {
        // Drops the recording lambdas and the ones a test put in their place, some of which use
        // objects that end with the test.
        GetPlayerLoopSeams() = PlayerLoopSeams();
        ResetPlayerLoop();
        // The target frame rate outlives a test as well; left at 60 it would make later tests
        // wait.
        SetTargetFrameRate(-1);

        // The behaviour is deactivated, taken out of the game object and destroyed by hand before
        // the game object goes, which then has no component left to deal with. It is the only
        // component, hence index 0.
        m_Behaviour->Deactivate(Orvex::kWillDestroySingleComponentDeactivate);
        m_GameObject->RemoveComponentAtIndex(0);
        DestroySingleObject(m_Behaviour);
        m_GameObject.reset();
        // These came from Construct and have no handle, unlike the input manager, which is
        // released through its own below.
        for (GameManager* manager :
             std::initializer_list<GameManager*>{m_Time, m_Calls, m_Physics, m_Network, m_MasterServer})
            DestroySingleObject(manager);
        // The slot is emptied while the input manager is still alive, so it never holds a pointer
        // to a destroyed one.
        SetGameManager(ManagerContext::kInputManager, nullptr);
        m_Input.reset();

        ReleaseScreenManager();
        SetPlayerPrefs(m_PreviousPrefs);
        SetGfxDevice(m_PreviousDevice);
        gClock = nullptr;
    }

    // Takes the fixture's pointer by reference, so TearDown can still destroy the manager after a
    // test has emptied its slot.
    void MakeHooks(RecordingHooksManager*& manager, int slot, const char* label)
    {
        manager = Construct<RecordingHooksManager>();
        manager->label = label;
        SetGameManager(slot, manager);
    }

    // Runs one frame and answers the steps it recorded.
    Steps Frame(double realSeconds = 0.0)
    {
        // Real time passes before the frame, not during it: Frame(0.05) means that 50 ms have gone
        // by since the last one. The answer is a copy of the journal, so a later frame does not
        // change it.
        m_Clock.Advance(realSeconds);
        gJournal.clear();
        m_Behaviour->StartFrame();
        EXPECT_TRUE(PlayerLoop());
        return gJournal;
    }

    // The two frames after a reset, which take one fixed step each.
    void WarmUp()
    {
        // Both frames take their fixed step although no real time passes. Afterwards the loop is
        // in its steady state, where a frame of 5 ms has no fixed step due.
        Frame();
        Frame();
    }

    static int CountOf(const Steps& steps, const std::string& step)
    {
        return int(std::count(steps.begin(), steps.end(), step));
    }

    ManualPlatformClock m_Clock;
    // Declared after m_Clock and so destroyed before it: the scope never refers to a clock that is
    // gone.
    ScopedPlatformClock m_ClockScope{m_Clock};
    GfxDeviceNull m_Device;
    GfxDevice* m_PreviousDevice = nullptr;
    PlayerPrefs m_Prefs;
    PlayerPrefs* m_PreviousPrefs = nullptr;
    RecordingTimeManager* m_Time = nullptr;
    ObjectHandle<InputManager> m_Input;
    RecordingDelayedCallManager* m_Calls = nullptr;
    RecordingHooksManager* m_Physics = nullptr;
    RecordingHooksManager* m_Network = nullptr;
    RecordingHooksManager* m_MasterServer = nullptr;
    ObjectHandle<Orvex::GameObject> m_GameObject;
    RecordingBehaviour* m_Behaviour = nullptr;
};

// Whole journals are compared, so a missing, extra or misplaced step fails. The frames depend on
// each other: the 5 ms of the third count towards the fixed steps of the fourth, which takes
// exactly two.
TEST_F(PlayerLoopTest, FramesRunEveryStepInTheFixedOrder)
{
    // First frame: nothing to present at its start; one fixed step (the
    // first after a reset); presents at its end and draws once more.
    EXPECT_EQ(Frame(), Concat({kFrameStart, kFirstFixedStep, kUpdates, kRender, kFirstFramePresent, kFrameEnd}));
    // A steady frame with one fixed step due presents the picture drawn at
    // the end of the frame before.
    EXPECT_EQ(Frame(), Concat({kPresentLastFrame, kFrameStart, kFirstFixedStep, kUpdates, kRender, kFrameEnd}));
    // No fixed step due: none of the fixed-step work, but the interpolation.
    EXPECT_EQ(Frame(0.005), Concat({kPresentLastFrame, kFrameStart, kUpdates, kRender, kFrameEnd}));
    // Several steps due: the interpolation reset only before the first.
    EXPECT_EQ(Frame(0.05),
              Concat({kPresentLastFrame, kFrameStart, kFirstFixedStep, kLaterFixedStep, kUpdates, kRender, kFrameEnd}));
}

TEST_F(PlayerLoopTest, EmptySeamsAndMissingHookManagersOnlySkipTheirSteps)
{
    // Default seams are empty, which removes their entries from the frame. The hook managers are
    // only taken out of their slots here; the fixture still destroys them.
    GetPlayerLoopSeams() = PlayerLoopSeams();
    for (int slot :
         {ManagerContext::kPhysicsManager, ManagerContext::kNetworkManager, ManagerContext::kMasterServerInterface})
        SetGameManager(slot, nullptr);

    // What is left is the device, the time manager, the delayed calls and the behaviour. The
    // device is still asked for its state five times, although some of the work behind those
    // questions is absent.
    const Steps expected = {
        "GfxDevice::BeginFrame",        "TimeManager::Update",          "DelayedCallManager::Update 4",
        "Behaviour::FixedUpdate",       "DelayedCallManager::Update 1", "Behaviour::Update",
        "DelayedCallManager::Update 2", "Behaviour::LateUpdate",        "DelayedCallManager::Update 2",
        "GfxDevice::IsValidState",      "GfxDevice::IsValidState",      "UpdateManager",
        "GfxDevice::IsValidState",      "GfxDevice::IsValidState",      "DelayedCallManager::Update 32",
        "GfxDevice::EndFrame",          "GfxDevice::PresentFrame",      "GfxDevice::BeginFrame",
        "GfxDevice::IsValidState",      "GfxDevice::EndFrame",
    };
    EXPECT_EQ(Frame(), expected);
    // A first frame draws twice but counts as one.
    EXPECT_EQ(GetRenderedFrameCount(), 1);
}

TEST_F(PlayerLoopTest, OnlyTheFirstFrameDrawsTwiceAndPresentsAtItsOwnEnd)
{
    const Steps first = Frame();
    EXPECT_EQ(CountOf(first, "renderCameras"), 2);
    EXPECT_EQ(CountOf(first, "GfxDevice::PresentFrame"), 1);
    EXPECT_EQ(first.front(), "GfxDevice::BeginFrame");
    // The second BeginFrame of a first frame must be closed again, or the next frame would start
    // inside an open one.
    EXPECT_FALSE(m_Device.IsInsideFrame());

    for (int frame = 0; frame < 3; ++frame)
    {
        const Steps later = Frame(0.005);
        EXPECT_EQ(CountOf(later, "renderCameras"), 1);
        EXPECT_EQ(CountOf(later, "GfxDevice::PresentFrame"), 1);
        EXPECT_EQ(later.front(), "GfxDevice::PresentFrame");
    }
    EXPECT_EQ(GetRenderedFrameCount(), 4);
}

TEST_F(PlayerLoopTest, AnExtraFrameMakesTheNextFrameAFirstFrameAgain)
{
    WarmUp();
    gJournal.clear();
    // The extra frame draws without any update and presents its picture itself. Nothing is then
    // waiting to be shown, so the next frame starts with BeginFrame, draws twice and presents at
    // its own end; the one after is steady again.
    RenderExtraFrame(true);
    const Steps extra = {
        "GfxDevice::BeginFrame", "GfxDevice::IsValidState", "renderOffscreenCameras", "renderCameras", "guiRepaint",
        "GfxDevice::EndFrame",   "GfxDevice::PresentFrame",
    };
    EXPECT_EQ(gJournal, extra);

    const Steps next = Frame(0.005);
    EXPECT_EQ(next.front(), "GfxDevice::BeginFrame");
    EXPECT_EQ(CountOf(next, "renderCameras"), 2);
    EXPECT_EQ(Frame(0.005).front(), "GfxDevice::PresentFrame");
}

TEST_F(PlayerLoopTest, ALostDeviceSkipsDrawingButRunsEveryUpdate)
{
    WarmUp();
    int endOfFrameCalls = 0;
    // The lambda gets the address of the local counter as its user data. The delay is zero, so the
    // only thing that holds the call back is the end-of-frame pass, which a lost device skips.
    CallDelayed([](Object*, void* count) { ++*static_cast<int*>(count); }, m_GameObject->GetInstanceID(), 0.0F,
                &endOfFrameCalls, 0.0F, nullptr, kEndOfFrame);

    m_Device.SetValidState(false);
    LogCapture log;
    const Steps lost = Frame(0.005);
    const char kSkipped[] = "Skipped rendering frame because GfxDevice is in invalid state (device lost)";
    ASSERT_EQ(log.Count(kSkipped), 1);
    // Each entry in the log must be a plain log line; a lost device is not reported as an error.
    for (const LoggedEntry& entry : log.Entries())
        EXPECT_EQ(entry.mode, kLogEngineLog);

    // HandleInvalidState takes the place of the drawing, and EndFrame still closes the frame. The
    // two state checks in a row are those of the video textures and of the drawing, with the
    // skipped work missing between them.
    const Steps expectedEnd = {
        "processNativeSendMessageQueue",  "UpdateManager",
        "GfxDevice::IsValidState",        "GfxDevice::IsValidState",
        "GfxDevice::HandleInvalidState",  "GfxDevice::EndFrame",
        "gameCenterProcessCallbackQueue",
    };
    // Guards the subtraction below, which would reach before the start of a shorter journal.
    ASSERT_GE(lost.size(), expectedEnd.size());
    EXPECT_EQ(Steps(lost.end() - std::ptrdiff_t(expectedEnd.size()), lost.end()), expectedEnd);
    for (const char* step : {"Behaviour::Update", "Behaviour::LateUpdate", "audioUpdate", "updateAllRenderers",
                             "updateAllParticleEmitters", "Physics::Interpolate"})
        EXPECT_EQ(CountOf(lost, step), 1) << step;
    for (const char* step : {"Physics::UpdateCloth", "updateAllSkinnedMeshes 1", "updateAllVideoTextures",
                             "renderCameras", "DelayedCallManager::Update 32"})
        EXPECT_EQ(CountOf(lost, step), 0) << step;
    EXPECT_EQ(endOfFrameCalls, 0);
    // Two warm-up frames plus the lost one: a frame that skipped its drawing still counts.
    EXPECT_EQ(GetRenderedFrameCount(), 3);

    // The end-of-frame call waits for the next drawn frame.
    m_Device.SetValidState(true);
    // Drawn once, not twice: losing the device does not turn the next frame into a first frame.
    EXPECT_EQ(CountOf(Frame(0.005), "renderCameras"), 1);
    EXPECT_EQ(endOfFrameCalls, 1);
}

TEST_F(PlayerLoopTest, ADeviceLostDuringTheFrameIsNoticedAtTheNextCheck)
{
    WarmUp();
    // Lost during the renderer update: skinning, video and drawing are
    // skipped; cloth, asked before, ran.
    static GfxDeviceNull* device = nullptr;
    device = &m_Device;
    // Replaces the recording seam, so this frame has no "updateAllRenderers" entry. The lambda
    // captures nothing and reaches the fixture's device through the static pointer.
    GetPlayerLoopSeams().updateAllRenderers = [] { device->SetValidState(false); };
    LogCapture log;
    const Steps frame = Frame(0.005);
    EXPECT_EQ(CountOf(frame, "Physics::UpdateCloth"), 1);
    EXPECT_EQ(CountOf(frame, "updateAllSkinnedMeshes 1"), 0);
    EXPECT_EQ(CountOf(frame, "renderCameras"), 0);
    EXPECT_EQ(CountOf(frame, "GfxDevice::HandleInvalidState"), 1);
    // Several checks find the device lost in this frame, but the message is logged once.
    EXPECT_EQ(log.Count("Skipped rendering frame because GfxDevice is in invalid state (device lost)"), 1);
}

TEST_F(PlayerLoopTest, ANestedCallIsRefusedAndLeavesTheOuterFrameAlone)
{
    WarmUp();
    // The pattern for the frames below. It has no fixed step, and the comparisons hold only
    // because the following frames of 5 ms do not reach one either.
    const Steps normal = Frame(0.005);
    const int framesBefore = GetRenderedFrameCount();

    m_Behaviour->onUpdate = []
    {
        // Returns true at once, twice.
        EXPECT_TRUE(PlayerLoop());
        EXPECT_TRUE(PlayerLoop());
    };
    LogCapture log;
    const Steps outer = Frame(0.005);
    EXPECT_EQ(log.Count("PlayerLoop called recursively!"), 2);
    for (const LoggedEntry& entry : log.Entries())
        EXPECT_EQ(entry.mode, kLogEngineError);
    // The refused calls recorded nothing and took no fixed step, so the outer frame's journal is
    // the same as that of a frame without them.
    EXPECT_EQ(outer, normal);
    EXPECT_EQ(GetRenderedFrameCount(), framesBefore + 1);

    // The loop runs normally afterwards.
    m_Behaviour->onUpdate = nullptr;
    EXPECT_EQ(Frame(0.005), normal);
}

TEST_F(PlayerLoopTest, TimeScaleZeroRunsThePhysicsPauseHookInsteadOfFixedSteps)
{
    WarmUp();
    m_Time->SetTimeScale(0.0F);
    for (int frame = 0; frame < 3; ++frame)
    {
        // The same 50 ms make two fixed steps due in a running game, so their absence here comes
        // from the time scale and not from too little time.
        const Steps steps = Frame(0.05);
        EXPECT_EQ(CountOf(steps, "Physics::UpdateWhilePaused"), 1);
        for (const char* step : {"Physics::ResetInterpolations", "Behaviour::FixedUpdate", "Physics::FixedUpdate",
                                 "audioFixedUpdate", "animationUpdate fixed"})
            EXPECT_EQ(CountOf(steps, step), 0) << step;
        for (const char* step : {"Physics::Interpolate", "Behaviour::Update", "Behaviour::LateUpdate", "renderCameras"})
            EXPECT_EQ(CountOf(steps, step), 1) << step;
        // Right after the start-of-frame calls, before the interpolation.
        const auto paused = std::find(steps.begin(), steps.end(), "Physics::UpdateWhilePaused");
        EXPECT_EQ(*(paused - 1), "DelayedCallManager::Update 4");
        EXPECT_EQ(*(paused + 1), "Physics::Interpolate");
    }

    // A small but non-zero scale is not paused.
    m_Time->SetTimeScale(0.01F);
    // Only 0.05 ms of game time pass, so no fixed step is due. The pause hook stays silent all the
    // same, because it depends on the scale being zero and not on the lack of fixed steps.
    EXPECT_EQ(CountOf(Frame(0.005), "Physics::UpdateWhilePaused"), 0);
}

TEST_F(PlayerLoopTest, ATextFieldTakingTheKeyboardResetsInputAtTheFrameEnd)
{
    WarmUp();
    const int key = 97;
    m_Input->SetMouseDelta(Vector3f(1.0F, 2.0F, 0.0F));
    m_Input->SetKeyState(key, true);
    Frame(0.005);
    // An ordinary frame end clears only the per-frame state.
    EXPECT_TRUE(m_Input->GetKey(key));
    EXPECT_FALSE(m_Input->GetKeyDown(key));
    EXPECT_EQ(m_Input->GetMouseDelta().x, 0.0F);

    // Switches the text field on during the frame's updates, so the loop sees it change from off
    // to on within this frame and clears the held key at the end.
    m_Behaviour->onUpdate = [this] { m_Input->SetTextFieldInput(true); };
    Frame(0.005);
    EXPECT_FALSE(m_Input->GetKey(key));

    // Already on at the frame's update: no further reset.
    m_Input->SetKeyState(key, true);
    // onUpdate is still installed and sets the flag again, but it was already on, so nothing
    // changes and the key stays held.
    Frame(0.005);
    EXPECT_TRUE(m_Input->GetKey(key));
    m_Input->SetTextFieldInput(false);
}

TEST_F(PlayerLoopTest, TheCursorIsInsideTheScreenWithBothBoundsIncluded)
{
    struct Case
    {
        float x;
        float y;
        bool inside;
    };
    // The far corner (320, 480) is the screen size itself and still counts as inside; half a unit
    // beyond it, at 320.5 or 480.5, is outside, as are negative positions.
    const Case cases[] = {
        {0.0F, 0.0F, true},     {320.0F, 480.0F, true}, {160.0F, 240.0F, true}, {-0.5F, 10.0F, false},
        {320.5F, 10.0F, false}, {10.0F, -1.0F, false},  {10.0F, 480.5F, false},
    };
    for (const Case& test : cases)
    {
        m_Input->SetMousePosition(Vector2f(test.x, test.y));
        UpdateCursorInsideWindow();
        EXPECT_EQ(GetScreenManager().GetCursorInsideWindow(), test.inside) << test.x << ", " << test.y;
    }

    // The frame does it first.
    m_Input->SetMousePosition(Vector2f(-5.0F, 0.0F));
    // Set to the opposite of what is expected, so the false below can only come from the frame.
    GetScreenManager().SetCursorInsideWindow(true);
    Frame();
    EXPECT_FALSE(GetScreenManager().GetCursorInsideWindow());
}

TEST_F(PlayerLoopTest, FramesArePacedToTheTargetFrameRate)
{
    // The slot is a tenth of a millisecond shorter than the 60 Hz interval: 16.667 ms - 0.1 ms =
    // 16.567 ms. After 5 ms of work about 11.567 ms are left to sleep.
    const double kFrame60 = 1.0 / 60.0 - 0.0001;
    SetTargetFrameRate(60);
    // Each frame's work takes 5 ms; polling moves the clock a microsecond.
    gFrameWork = 0.005;
    // The manual clock stands still otherwise, and a loop that polls it for the end of the slot
    // would never finish.
    m_Clock.SetTickPerRead(1e-6);
    WarmUp();
    double slot = m_Time->GetLastSyncTime();
    for (int frame = 0; frame < 4; ++frame)
    {
        m_Clock.ResetCounters();
        Frame();
        EXPECT_EQ(m_Clock.GetSleepCount(), 1);
        EXPECT_NEAR(m_Clock.GetLastSleep(), kFrame60 - 0.005, 1e-4);
        // The sync time moves on by exactly one slot, far more precisely than the sleep is
        // checked. The microseconds lost by polling therefore do not add up from frame to frame.
        EXPECT_NEAR(m_Time->GetLastSyncTime() - slot, kFrame60, 1e-9);
        slot = m_Time->GetLastSyncTime();
    }

    // A frame that took longer than its slot does not wait and restarts the
    // cadence.
    gFrameWork = 0.03;
    // 30 ms of work do not fit into the 16.567 ms slot. This frame is left out of the count, which
    // begins with the second long one.
    Frame();
    m_Clock.ResetCounters();
    Frame();
    EXPECT_EQ(m_Clock.GetSleepCount(), 0);

    // Without a target the slot is 1 ms: a 5 ms frame never waits.
    SetTargetFrameRate(-1);
    gFrameWork = 0.005;
    m_Clock.ResetCounters();
    Frame();
    Frame();
    EXPECT_EQ(m_Clock.GetSleepCount(), 0);
}

TEST_F(PlayerLoopTest, VerticalSyncPacesToTheScreensRefreshRate)
{
    // The default quality level ("Good") syncs to every refresh of the 60 Hz
    // screen.
    ObjectHandle<QualitySettings> quality = ProduceForTest<QualitySettings>();
    SetGameManager(ManagerContext::kQualitySettings, quality.get());
    // The expected sleep below holds for one refresh per frame only, so the test stops here if the
    // default level differs.
    ASSERT_EQ(quality->GetCurrent().vSyncCount, 1);
    gFrameWork = 0.005;
    m_Clock.SetTickPerRead(1e-6);
    WarmUp();
    m_Clock.ResetCounters();
    Frame();
    EXPECT_EQ(m_Clock.GetSleepCount(), 1);
    // No target frame rate is set, and without one a 5 ms frame would not wait, so the sleep comes
    // from the vertical sync. It is the same 11.567 ms as with a target of 60.
    EXPECT_NEAR(m_Clock.GetLastSleep(), 1.0 / 60.0 - 0.0001 - 0.005, 1e-4);
    // The handle destroys the settings at the end of the test, so the slot is emptied first;
    // TearDown does not touch this slot.
    SetGameManager(ManagerContext::kQualitySettings, nullptr);
}
} // namespace
