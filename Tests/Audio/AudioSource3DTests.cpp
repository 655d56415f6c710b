/*
 * Drives sources and listeners through space and checks what reaches the audio kit: positions,
 * velocities, pan level, spread, Doppler shift and the level of the rendered samples. The fixture
 * adds a physics manager to the audio one, because an object on or under a rigid body is updated
 * in the fixed step and others in the frame update. Tests therefore move a transform, call Frame
 * or the manager's FixedUpdate, and then read the channel or the listener back. The later tests
 * render loopback blocks and measure them by ear side.
 */
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Audio/AudioSourceTestSupport.h"

#include <cmath>

namespace
{
// Sources and listeners on objects that may carry rigid bodies: the physics
// kit runs beside the audio kit.
class Audio3DTest : public AudioSourceTest
{
protected:
    // The base fixture comes first, as it sets up time and audio. The physics kit is then
    // initialised before the manager that uses it is produced.
    void SetUp() override
    {
        AudioSourceTest::SetUp();
        InitializePhysics();
        m_Physics = static_cast<PhysicsManager*>(
            Object::Produce(kClassIDPhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
        m_Physics->Reset();
        SetGameManager(ManagerContext::kPhysicsManager, m_Physics);
        m_Physics->AfterLoad(kAfterLoadDefault);
    }
    void TearDown() override
    {
        // The objects are destroyed here, and not left to the base TearDown, so that rigid bodies
        // go while the physics kit still runs. Going through the IDs newest first and looking each
        // one up skips an object that is already gone. Clearing the list leaves the base loop
        // nothing to do.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectImmediate(object, true);
        m_Made.clear();
        SetGameManager(ManagerContext::kPhysicsManager, nullptr);
        DestroySingleObject(m_Physics);
        CleanupPhysics();
        AudioSourceTest::TearDown();
    }

    Rigidbody& AddBody(Orvex::GameObject& gameObject)
    {
        AddComponentsByName(gameObject, {"Rigidbody"});
        Rigidbody& body = *static_cast<Rigidbody*>(gameObject.FindComponent(kClassIDRigidbody));
        // Without gravity, nothing is added to the velocity a test gives the body.
        body.SetUseGravity(false);
        return body;
    }

    PhysicsManager* m_Physics = nullptr;
};

Vector3f ChannelVelocity(const AudioKitChannel& channel)
{
    AudioKitVector velocity;
    channel.get3DAttributes(nullptr, &velocity);
    return Vector3f(velocity.x, velocity.y, velocity.z);
}

Vector3f ChannelPosition(const AudioKitChannel& channel)
{
    AudioKitVector position;
    channel.get3DAttributes(&position, nullptr);
    return Vector3f(position.x, position.y, position.z);
}

float PanLevel(const AudioKitChannel& channel)
{
    // -1 is no value the tests expect, so a query that fails to write shows up in the comparison.
    // Spread below does the same.
    float level = -1.0f;
    channel.get3DPanLevel(&level);
    return level;
}

float Spread(const AudioKitChannel& channel)
{
    float spread = -1.0f;
    channel.get3DSpread(&spread);
    return spread;
}

void ExpectVector(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
} // namespace

TEST_F(Audio3DTest, ChildOfARigidBodyUpdatesInTheFixedStepWithPositionDifferences)
{
    AudioClip& clip = MakeClip(44100 * 4);
    Orvex::GameObject& parent = Make("Body", {});
    Rigidbody& body = AddBody(parent);
    // A decoy: the source sits on a child object, so its velocity must come from its own change of
    // position and not from these nines.
    body.SetVelocity(Vector3f(9, 9, 9));
    AudioSource& source = MakeSource(&clip);
    TransformOf(source).SetParent(parent.QueryTransform(), kNoSetParentOption);
    source.Play(0);
    Frame();
    EXPECT_EQ(source.GetVelocityUpdateMode(), kAudioVelocityFixed);
    const Vector3f start = ChannelPosition(source.GetMainChannel());

    TransformOf(source).SetPosition(start + Vector3f(1, 0, 0));
    Frame();
    // The frame update leaves it.
    ExpectVector(ChannelPosition(source.GetMainChannel()), start);
    m_Manager->FixedUpdate();
    ExpectVector(ChannelPosition(source.GetMainChannel()), start + Vector3f(1, 0, 0));
    // One unit moved in one time step: with a step of 0.02 s that is (50, 0, 0).
    ExpectVector(ChannelVelocity(source.GetMainChannel()), Vector3f(1, 0, 0) * m_Time->GetInvDeltaTime());
}

TEST_F(Audio3DTest, OwnRigidBodyGivesItsVelocityAndMovingSourcesShareOneVelocity)
{
    AudioClip& clip = MakeClip(44100 * 4);
    AudioSource& onBody = MakeSource(&clip);
    Rigidbody& body = AddBody(onBody.GetGameObject());
    body.SetVelocity(Vector3f(3, 0, -2));
    onBody.Play(0);
    Frame();
    m_Manager->FixedUpdate();
    // Here the body is on the source's own object, so its velocity is taken as it is, although the
    // object has not been moved.
    ExpectVector(ChannelVelocity(onBody.GetMainChannel()), body.GetVelocity());

    AudioSource& moving = MakeSource(&clip);
    moving.Play(0);
    for (int step = 1; step <= 3; ++step)
    {
        // The one-shot starts in the middle of the movement, so it has no full history of its own
        // and must still end with the velocity of the main channel. At 0.5 units per 0.02 s that
        // is 25 units a second.
        if (step == 2)
            moving.PlayOneShot(clip, 1.0f);
        TransformOf(moving).SetPosition(Vector3f(0.5f * float(step), 0, 0));
        Frame();
    }
    ASSERT_EQ(moving.GetOneShots().size(), 1u);
    const Vector3f expected(0.5f * m_Time->GetInvDeltaTime(), 0, 0);
    ExpectVector(ChannelVelocity(moving.GetMainChannel()), expected);
    ExpectVector(ChannelVelocity(moving.GetOneShots()[0]->channel), expected);
}

TEST_F(Audio3DTest, DistanceCurvesNeedAListener)
{
    AudioClip& clip = MakeClip(44100 * 4);
    AudioSource& source = MakeSource(&clip, Vector3f(250, 0, 0));
    source.Reset();
    // Pan level: one key, read as it stands; spread: a ramp over d / max.
    AnimationCurve::Keyframe pan(0.7f, 0.25f);
    source.GetPanLevelCurve().Assign(&pan, &pan + 1);
    AnimationCurve::Keyframe ramp[] = {AnimationCurve::Keyframe(0.0f, 0.0f), AnimationCurve::Keyframe(1.0f, 1.0f)};
    // Slopes of 1 at both ends make the curve between the keys a straight line, so it returns its
    // input.
    ramp[0].outSlope = ramp[1].inSlope = 1.0f;
    source.GetSpreadCurve().Assign(ramp, ramp + 2);
    source.Play(0);
    Frame();
    TransformOf(source).SetPosition(Vector3f(260, 0, 0));
    Frame();
    // No listener: position and velocity move, the curves are not applied.
    ExpectVector(ChannelPosition(source.GetMainChannel()), Vector3f(260, 0, 0));
    EXPECT_GT(ChannelVelocity(source.GetMainChannel()).x, 0.0f);
    // 1 and 0 are what the channel holds as long as no curve is applied; the curves would give
    // 0.25 and a spread above zero.
    EXPECT_EQ(PanLevel(source.GetMainChannel()), 1.0f);
    EXPECT_EQ(Spread(source.GetMainChannel()), 0.0f);

    MakeListener(Vector3f(10, 0, 0));
    Frame();
    EXPECT_FLOAT_EQ(PanLevel(source.GetMainChannel()), 0.25f);
    // The source at 260 and the listener at 10 are 250 apart. With the maximum distance of 500
    // that the expected value implies, the ramp reads 0.5, which is 180 of 360 degrees.
    EXPECT_NEAR(Spread(source.GetMainChannel()), 360.0f * 0.5f, 0.01f);
}

TEST_F(Audio3DTest, SourcesOnTheListenerPlayFiniteSamples)
{
    AudioClip& clip = MakeClip(44100 * 4);
    AudioListener& listener = MakeListener(Vector3f(5, 0, 0));
    AddComponentsByName(listener.GetGameObject(), {"AudioSource"});
    AudioSource& onListener =
        *static_cast<AudioSource*>(listener.GetGameObject().FindComponent(kClassIDAudioSource));
    onListener.SetClip(&clip);
    AudioSource& zeroRange = MakeSource(&clip, Vector3f(5, 0, 0));
    // With both distances at zero on top of the listener, distance over maximum is 0 / 0, and the
    // direction to the source has no length. Either can turn into NaN and spread through the mix,
    // which the check on each sample would catch.
    zeroRange.SetMinDistance(0.0f);
    zeroRange.SetMaxDistance(0.0f);
    AnimationCurve::Keyframe ramp[] = {AnimationCurve::Keyframe(0.0f, 0.0f), AnimationCurve::Keyframe(1.0f, 1.0f)};
    zeroRange.GetPanLevelCurve().Assign(ramp, ramp + 2);
    onListener.Play(0);
    zeroRange.Play(0);
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame();
        const std::vector<float> samples = Render(2);
        for (float sample : samples)
            ASSERT_TRUE(std::isfinite(sample));
    }
}

TEST_F(Audio3DTest, ListenerVelocityOrientationAndHandOver)
{
    AudioListener& first = MakeListener(Vector3f(1, 2, 3));
    Frame();
    AudioKitVector position, velocity, forward, up;
    m_Manager->GetSystem()->get3DListenerAttributes(0, &position, &velocity, &forward, &up);
    // The listener was created away from the origin, and its first update must not count that
    // placement as movement.
    EXPECT_EQ(velocity.x, 0.0f);
    EXPECT_EQ(velocity.y, 0.0f);
    EXPECT_EQ(velocity.z, 0.0f);
    EXPECT_EQ(position.z, 3.0f);

    // Local z along world x, local y along world y; scaled.
    Transform& transform = TransformOf(first);
    // A quarter turn about y carries local z onto world x. The uneven scale shows that forward and
    // up reach the kit with unit length and are not stretched by the transform.
    transform.SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), float(M_PI) / 2.0f));
    transform.SetLocalScale(Vector3f(2, 3, 4));
    Frame();
    m_Manager->GetSystem()->get3DListenerAttributes(0, &position, &velocity, &forward, &up);
    ExpectVector(Vector3f(forward.x, forward.y, forward.z), Vector3f(1, 0, 0), 1e-5f);
    ExpectVector(Vector3f(up.x, up.y, up.z), Vector3f(0, 1, 0), 1e-5f);

    // The last enabled listener drives the kit and the sources' distances.
    AudioListener& second = MakeListener(Vector3f(-7, 0, 0));
    EXPECT_EQ(m_Manager->GetListener(), &second);
    Frame();
    m_Manager->GetSystem()->get3DListenerAttributes(0, &position, nullptr, nullptr, nullptr);
    EXPECT_EQ(position.x, -7.0f);
    // The manager falls back to the first listener at once, but the kit's listener position is
    // only checked after the next frame has passed it on.
    second.SetEnabled(false);
    EXPECT_EQ(m_Manager->GetListener(), &first);
    Frame();
    m_Manager->GetSystem()->get3DListenerAttributes(0, &position, nullptr, nullptr, nullptr);
    EXPECT_EQ(position.x, 1.0f);
}

TEST_F(Audio3DTest, ListenerUnderARigidBodyUpdatesInTheFixedStepOnly)
{
    Orvex::GameObject& parent = Make("Body", {}, Vector3f(0, 0, 0));
    AddBody(parent);
    AudioListener& listener = MakeListener(Vector3f(4, 0, 0));
    TransformOf(listener).SetParent(parent.QueryTransform(), kNoSetParentOption);
    Frame();
    EXPECT_EQ(listener.GetVelocityUpdateMode(), kAudioVelocityFixed);
    TransformOf(listener).SetPosition(Vector3f(6, 0, 0));
    Frame();
    AudioKitVector position;
    m_Manager->GetSystem()->get3DListenerAttributes(0, &position, nullptr, nullptr, nullptr);
    // The frame update must not carry the move to 6 into the kit; the fixed update after it does.
    EXPECT_NE(position.x, 6.0f);
    m_Manager->FixedUpdate();
    m_Manager->GetSystem()->get3DListenerAttributes(0, &position, nullptr, nullptr, nullptr);
    EXPECT_EQ(position.x, 6.0f);
}

namespace
{
// Left and right RMS of rendered stereo samples.
std::pair<double, double> ChannelRMS(const std::vector<float>& samples)
{
    double left = 0.0;
    double right = 0.0;
    // The samples are interleaved, left then right. The test on i + 1 keeps an odd trailing sample
    // from being read as a pair. The mean divides by the number of frames, so callers pass at
    // least one.
    for (size_t i = 0; i + 1 < samples.size(); i += 2)
    {
        left += double(samples[i]) * samples[i];
        right += double(samples[i + 1]) * samples[i + 1];
    }
    const double frames = double(samples.size() / 2);
    return {std::sqrt(left / frames), std::sqrt(right / frames)};
}
} // namespace

TEST_F(Audio3DTest, ACirclingSourceSweepsThePan)
{
    // A constant signal makes the RMS of a block equal to its gain times 0.5, with no effect from
    // where in a wave the block begins.
    AudioClip& clip = MakeClip(44100 * 4, true, 44100, true);
    MakeListener(Vector3f(0, 0, 0));
    AudioSource& source = MakeSource(&clip, Vector3f(0, 0, 5));
    source.SetLoop(true);
    source.Play(0);
    for (int step = 0; step < 8; ++step)
    {
        const float angle = float(step) * float(M_PI) / 4.0f;
        TransformOf(source).SetPosition(Vector3f(5.0f * std::sin(angle), 0, 5.0f * std::cos(angle)));
        Frame();
        // The first block after the move is dropped, so the measurement is taken once the new
        // position has already gone through a block.
        Render(1);
        const std::pair<double, double> rms = ChannelRMS(Render(1));
        SCOPED_TRACE(step);
        // Right of the listener (x > 0) is louder on the right.
        const double side = std::sin(angle);
        if (side > 0.1)
            EXPECT_GT(rms.second, rms.first * 1.5);
        else if (side < -0.1)
            EXPECT_GT(rms.first, rms.second * 1.5);
        else
            EXPECT_NEAR(rms.first, rms.second, 1e-3 + 0.01 * rms.first);
    }
}

TEST_F(Audio3DTest, APassingSourceShiftsUpThenDown)
{
    AudioClip& clip = MakeClip(44100 * 4);
    // Two units off the source's path, so the speed towards the listener passes smoothly through
    // zero at step 40 instead of flipping sign at one point.
    MakeListener(Vector3f(0, 0, 2));
    AudioSource& source = MakeSource(&clip, Vector3f(-40, 0, 0));
    source.SetLoop(true);
    source.Play(0);
    Frame();
    std::vector<float> shifts;
    for (int step = 1; step <= 80; ++step)
    {
        // 1 unit a frame of 0.02 s: 50 units a second along x.
        TransformOf(source).SetPosition(Vector3f(-40.0f + float(step), 0, 0));
        Frame();
        float doppler = 0.0f;
        source.GetMainChannel().getMixGains(nullptr, &doppler);
        shifts.push_back(doppler);
    }
    // Index i holds step i + 1: index 10 is the source at x = -29, still coming closer, and index
    // 70 is x = 31, moving away.
    EXPECT_GT(shifts[10], 1.1f) << "approaching";
    EXPECT_LT(shifts[70], 0.9f) << "receding";
    // The shift falls as the source passes (monotonic within rounding).
    for (size_t i = 1; i < shifts.size(); ++i)
        EXPECT_LE(shifts[i], shifts[i - 1] + 1e-4f) << i;
}

TEST_F(Audio3DTest, ACustomRolloffCurveSetsTheLevel)
{
    AudioClip& clip = MakeClip(44100 * 4, true, 44100, true);
    MakeListener(Vector3f(0, 0, 0));
    AudioSource& source = MakeSource(&clip, Vector3f(0, 0, 5));
    source.Reset();
    source.SetRolloffMode(kRolloffCustom);
    source.SetMaxDistance(20.0f);
    // (0, 1) .. (1, 0) with flat ends: 0.5 halfway, about 0.84 at a quarter.
    source.SetLoop(true);
    source.Play(0);
    Frame();
    Render(1);
    const std::pair<double, double> rms = ChannelRMS(Render(1));
    // The clip's constant 0.5, times the curve at 5 / 20 = 0.25 (about 0.84), times cos(45
    // degrees) for a centred source shared equally between two ears: about 0.298 on each side.
    const double expected = 0.5 * double(source.GetRolloffCurve().Evaluate(5.0f / 20.0f)) * std::cos(M_PI / 4.0);
    EXPECT_NEAR(rms.first, expected, 0.01 * expected);
    EXPECT_NEAR(rms.second, expected, 0.01 * expected);
}
