/*
 * Checks audio sources by reading results back from the kit's channels and groups as well as from
 * the sources and the manager's lists. Time moves in two separate steps: Frame runs the manager's
 * update, which starts scheduled sources and drops ended channels, while Render mixes blocks,
 * which moves positions and the clock. Many expectations rest on which of the two has run, so
 * their order matters. Channel handles are often copied out before an operation, so that a later
 * check can tell a continued channel from a replaced one.
 */
#include "Runtime/Audio/Kit/AudioKitChannelGroup.h"
#include "Runtime/Audio/Kit/AudioKitResult.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PlayerState.h"
#include "Tests/Audio/AudioSourceTestSupport.h"

#include <cmath>

namespace
{
// The preset of -2 is a value no test expects, so a query that writes nothing can't pass for the
// -1 of a channel that has not started.
int64_t StartFrame(const AudioKitChannel& channel)
{
    int64_t frame = -2;
    channel.getStartFrame(&frame);
    return frame;
}

unsigned int Position(const AudioKitChannel& channel)
{
    unsigned int position = 0;
    channel.getPosition(&position, kAudioKitTimeUnitPCM);
    return position;
}

bool Contains(const std::vector<AudioSource*>& sources, const AudioSource* source)
{
    return std::find(sources.begin(), sources.end(), source) != sources.end();
}

} // namespace

// --- Rolloff ---------------------------------------------------------------

TEST_F(AudioSourceTest, RolloffGainThroughTheKitsCallback)
{
    AudioClip& clip = MakeClip(44100);
    AudioSource& source = MakeSource(&clip);
    source.Reset();
    // Play makes the main channel at once, before any update, which is all the callback needs;
    // nothing is mixed in this test.
    source.Play(0);
    AudioKitChannel channel = source.GetMainChannel();
    ASSERT_TRUE(channel);
    struct Case
    {
        int mode;
        float minDistance, maxDistance, rolloffScale, distance, gain;
    };
    // Logarithmic gain fits min / (min + scale * (distance - min)): with scale 2 at distance 3
    // that is 1 / (1 + 2 * 2) = 0.2. Linear gives (11 - 6) / (11 - 1) = 0.5, and an empty range
    // such as 4 to 4 gives full gain at any distance tried. Custom reads the curve at distance /
    // max, so 5 of 10 gives 0.5. The unknown mode 7 does not attenuate.
    const Case cases[] = {
        {kRolloffLogarithmic, 1, 500, 1, 0.5f, 1.0f},  {kRolloffLogarithmic, 1, 500, 1, 1, 1.0f},
        {kRolloffLogarithmic, 1, 500, 1, 2, 0.5f},     {kRolloffLogarithmic, 1, 500, 1, 10, 0.1f},
        {kRolloffLogarithmic, 1, 500, 2, 3, 0.2f},     {kRolloffLinear, 4, 4, 1, 0, 1.0f},
        {kRolloffLinear, 4, 4, 1, 100, 1.0f},          {kRolloffLinear, 1, 11, 1, 6, 0.5f},
        {kRolloffLinear, 1, 11, 1, 20, 0.0f},          {kRolloffCustom, 0, 0, 1, 50, 1.0f},
        {kRolloffCustom, 1, 10, 1, 5, 0.5f},           {kRolloffCustom, 1, 10, 1, 30, 0.0f},
        {7, 1, 10, 1, 1000, 1.0f},
    };
    for (const Case& test : cases)
    {
        source.SetRolloffMode(test.mode);
        source.SetMinDistance(test.minDistance);
        source.SetMaxDistance(test.maxDistance);
        // The scale belongs to the manager, not the source, so each case sets it again; otherwise
        // the 2 of the fifth case would carry over to the later ones.
        m_Manager->SetRolloffScale(test.rolloffScale);
        AudioKitChannel copy = channel;
        EXPECT_NEAR(AudioSourceRolloffCallback(&copy, test.distance), test.gain, 1e-5f)
            << "mode " << test.mode << " d " << test.distance;
    }
    // The custom curve's keys (0, 1) and (1, 0) came from the consistency
    // check; a one-shot answers with its owner's settings.
    source.SetRolloffMode(kRolloffLinear);
    source.SetMinDistance(1);
    source.SetMaxDistance(11);
    source.PlayOneShot(clip, 1.0f);
    ASSERT_EQ(source.GetOneShots().size(), 1u);
    AudioKitChannel oneShot = source.GetOneShots()[0]->channel;
    EXPECT_EQ(GetAudioSourceOfChannel(oneShot), &source);
    // The owner's range of 1 to 11 gives (11 - 6) / 10 = 0.5 for the one-shot too.
    EXPECT_NEAR(AudioSourceRolloffCallback(&oneShot, 6.0f), 0.5f, 1e-5f);

    // A channel whose user data names no source is silent.
    AudioKitChannel bare = clip.CreateChannel();
    // At distance 0 the modes above give full gain, so the 0 here comes from the missing source
    // and not from attenuation.
    EXPECT_EQ(AudioSourceRolloffCallback(&bare, 0.0f), 0.0f);
    // No source owns this channel, so the test stops it itself.
    bare.stop();
}

// --- Settings --------------------------------------------------------------

TEST_F(AudioSourceTest, ConsistencyResetAndSettersReachTheKit)
{
    AudioClip& clip = MakeClip(44100);
    AudioSource& source = MakeSource(&clip);

    // The consistency check's clamps; the setter keeps a pitch of 5.
    source.SetMinDistance(0.0f);
    source.SetMaxDistance(0.0f);
    source.SetPitch(5.0f);
    EXPECT_EQ(source.GetPitch(), 5.0f);
    source.CheckConsistency();
    EXPECT_FLOAT_EQ(source.GetMaxDistance(), 1e-6f);
    EXPECT_EQ(source.GetPitch(), 3.0f);

    source.Reset();
    // The key counts are asserted rather than expected because the GetKey calls below need those
    // keys to exist.
    ASSERT_EQ(source.GetRolloffCurve().GetKeyCount(), 2);
    EXPECT_EQ(source.GetRolloffCurve().GetKey(0).time, 0.0f);
    EXPECT_EQ(source.GetRolloffCurve().GetKey(0).value, 1.0f);
    EXPECT_EQ(source.GetRolloffCurve().GetKey(1).time, 1.0f);
    EXPECT_EQ(source.GetRolloffCurve().GetKey(1).value, 0.0f);
    ASSERT_EQ(source.GetPanLevelCurve().GetKeyCount(), 1);
    EXPECT_EQ(source.GetPanLevelCurve().GetKey(0).value, 1.0f);
    ASSERT_EQ(source.GetSpreadCurve().GetKeyCount(), 1);
    EXPECT_EQ(source.GetSpreadCurve().GetKey(0).value, 0.0f);

    // Looping is switched on before both starts, so the one-shot has a loop setting it could
    // wrongly pick up; the mode checks at the end depend on this.
    source.SetLoop(true);
    source.Play(0);
    source.PlayOneShot(clip, 0.5f);
    ASSERT_EQ(source.GetOneShots().size(), 1u);
    // Both handles are taken before the setters run, so the checks below prove that a setter
    // reaches channels that already exist.
    const AudioKitChannel main = source.GetMainChannel();
    const AudioKitChannel oneShot = source.GetOneShots()[0]->channel;

    // Most values are out of range on purpose: volume 2 becomes 1, pan -4 becomes -1, priority 300
    // becomes 255 and Doppler level 9 becomes 5.
    source.SetVolume(2.0f);
    source.SetPan(-4.0f);
    source.SetPriority(300);
    source.SetDopplerLevel(9.0f);
    source.SetMute(true);
    source.SetPitch(2.0f);
    EXPECT_EQ(source.GetVolume(), 1.0f);
    float value = 0.0f;
    main.getVolume(&value);
    EXPECT_EQ(value, 1.0f);
    oneShot.getVolume(&value);
    // The one-shot stays at the 0.5 it was started with while the main channel reads the clamped
    // 1.
    EXPECT_EQ(value, 0.5f);
    for (const AudioKitChannel& channel : {main, oneShot})
    {
        channel.getPan(&value);
        EXPECT_EQ(value, -1.0f);
        int priority = 0;
        channel.getPriority(&priority);
        EXPECT_EQ(priority, 255);
        channel.get3DDopplerLevel(&value);
        EXPECT_EQ(value, 5.0f);
        bool mute = false;
        channel.getMute(&mute);
        EXPECT_TRUE(mute);
        channel.getFrequency(&value);
        // Pitch reaches the kit as a frequency, the pitch times the clip's rate: 2 * 44100 = 88200
        // Hz.
        EXPECT_EQ(value, 2.0f * 44100.0f);
    }
    // The main channel loops; a one-shot never does.
    uint32_t mode = 0;
    main.getMode(&mode);
    EXPECT_NE(mode & kAudioKitLoopNormal, 0u);
    oneShot.getMode(&mode);
    // The mode is a bit mask, so the test wants the loop-off bit set and also the loop-normal bit
    // clear.
    EXPECT_NE(mode & kAudioKitLoopOff, 0u);
    EXPECT_EQ(mode & kAudioKitLoopNormal, 0u);
}

// --- Groups ----------------------------------------------------------------

TEST_F(AudioSourceTest, DryAndWetGroupsHangUnderTheMasterAndBypassMovesChannels)
{
    AudioClip& clip = MakeClip(44100);
    AudioSource& source = MakeSource(&clip);
    source.Play(0);
    source.PlayOneShot(clip, 1.0f);
    // Asserted, since the groups are dereferenced below. They are read only after a start.
    ASSERT_NE(source.GetDryGroup(), nullptr);
    ASSERT_NE(source.GetWetGroup(), nullptr);
    std::string name;
    source.GetDryGroup()->getName(&name);
    EXPECT_EQ(name, "Dry Group");
    source.GetWetGroup()->getName(&name);
    EXPECT_EQ(name, "Wet Group");
    for (AudioKitChannelGroup* group : {source.GetDryGroup(), source.GetWetGroup()})
    {
        AudioKitChannelGroup* parent = nullptr;
        group->getParentGroup(&parent);
        EXPECT_EQ(parent, m_Manager->GetMasterGroup());
    }
    auto groupOf = [](const AudioKitChannel& channel)
    {
        AudioKitChannelGroup* group = nullptr;
        channel.getChannelGroup(&group);
        return group;
    };
    const AudioKitChannel oneShot = source.GetOneShots()[0]->channel;
    // Effects are not bypassed at first, so both kinds of channel begin in the wet group.
    EXPECT_EQ(groupOf(source.GetMainChannel()), source.GetWetGroup());
    EXPECT_EQ(groupOf(oneShot), source.GetWetGroup());
    // The switch acts on live channels without an update; the one-shot handle taken before it
    // still answers and reports the new group.
    source.SetBypassEffects(true);
    EXPECT_EQ(groupOf(source.GetMainChannel()), source.GetDryGroup());
    EXPECT_EQ(groupOf(oneShot), source.GetDryGroup());
}

// --- Playback --------------------------------------------------------------

TEST_F(AudioSourceTest, PlayStartsAtTheNextUpdateAfterItsDelay)
{
    // Four seconds of sound, so the clip can't run out while the blocks below are mixed.
    AudioClip& clip = MakeClip(44100 * 4);
    AudioSource& first = MakeSource(&clip);
    first.Play(0);
    EXPECT_TRUE(first.IsPlaying()) << "scheduled counts as playing";
    Render(2);
    EXPECT_EQ(StartFrame(first.GetMainChannel()), -1) << "nothing before the manager's update";
    EXPECT_TRUE(Contains(m_Manager->GetScheduledSources(), &first));
    // Read after the mixing above and before the update, because the update schedules the start
    // against the clock as it stands then. Reading it after the next Render would give a later
    // frame.
    uint64_t clock = Clock();
    Frame();
    EXPECT_TRUE(m_Manager->GetScheduledSources().empty());
    EXPECT_TRUE(Contains(m_Manager->GetPlayingSources(), &first));
    Render(1);
    EXPECT_EQ(StartFrame(first.GetMainChannel()), int64_t(clock));

    // Two delays of one frame refer to one clock reading.
    AudioSource& second = MakeSource(&clip);
    AudioSource& third = MakeSource(&clip);
    second.Play(300);
    third.Play(1000);
    // Read again because the Render above moved the clock on. If it stands at C, the two sources
    // start at C + 300 and C + 1000, exactly 700 frames apart.
    clock = Clock();
    Frame();
    Render(3);
    EXPECT_EQ(StartFrame(second.GetMainChannel()), int64_t(clock + 300));
    EXPECT_EQ(StartFrame(third.GetMainChannel()), int64_t(clock + 1000));

    // Play on a playing source restarts it from frame 0.
    const AudioKitChannel old = first.GetMainChannel();
    // Shows that the old channel had advanced, so the 0 read after the restart means something.
    EXPECT_GT(Position(old), 0u);
    first.Play(0);
    EXPECT_NE(first.GetMainChannel(), old);
    EXPECT_EQ(Position(first.GetMainChannel()), 0u);
}

// While a source is still scheduled, another Play keeps its channel and drops the wait for the
// update along with the delay, even though the same delay is passed again.
TEST_F(AudioSourceTest, ASecondPlayBeforeTheUpdateUnpausesAtOnce)
{
    AudioClip& clip = MakeClip(44100);
    AudioSource& source = MakeSource(&clip);
    source.Play(5000);
    const AudioKitChannel channel = source.GetMainChannel();
    const uint64_t clock = Clock();
    source.Play(5000);
    EXPECT_EQ(source.GetMainChannel(), channel) << "no restart";
    // No Frame comes before this, so only the second Play can have started the channel. The clock
    // did not move between its reading and that call, so the start frame equals it.
    Render(1);
    EXPECT_EQ(StartFrame(channel), int64_t(clock)) << "no delay";
}

TEST_F(AudioSourceTest, DisabledClipAndChannelFailuresPlayNothing)
{
    AudioClip& clip = MakeClip(44100);
    AudioSource& disabled = MakeSource(&clip);
    disabled.SetEnabled(false);
    {
        // The inner scope ends this capture before the clipless case opens its own, which must see
        // no entries.
        LogCapture log;
        disabled.Play(0);
        disabled.PlayOneShot(clip, 1.0f);
        // One message from Play and one from PlayOneShot.
        EXPECT_EQ(log.Count("Can not play a disabled audio source"), 2);
        ASSERT_FALSE(log.Empty());
        EXPECT_EQ(log.Entries()[0].instanceID, disabled.GetInstanceID());
    }
    EXPECT_FALSE(disabled.GetMainChannel());
    EXPECT_TRUE(disabled.GetOneShots().empty());

    AudioSource& clipless = MakeSource(nullptr);
    {
        LogCapture log;
        // Unlike a disabled source, a missing clip is passed over without a message.
        clipless.Play(0);
        EXPECT_TRUE(log.Empty());
    }
    EXPECT_FALSE(clipless.GetMainChannel());
    EXPECT_FALSE(clipless.IsPlaying());

    // A clip without a sound makes no channel: the one-shot leaves no record.
    m_Clips.push_back(ProduceForTest<AudioClip>());
    AudioClip& broken = *m_Clips.back();
    AudioSource& source = MakeSource(&broken);
    source.PlayOneShot(broken, 1.0f);
    EXPECT_TRUE(source.GetOneShots().empty());
    source.Play(0);
    EXPECT_FALSE(source.GetMainChannel());
    // A source that got no channel is not queued, so the update has nothing to start. The list is
    // empty for all three sources of this test.
    EXPECT_TRUE(m_Manager->GetScheduledSources().empty());
}

TEST_F(AudioSourceTest, EndedChannelsAreDroppedAndTheSourceStaysListed)
{
    AudioClip& shortClip = MakeClip(500);
    AudioClip& longClip = MakeClip(44100 * 4);
    AudioSource& source = MakeSource(&shortClip);
    source.Play(0);
    source.PlayOneShot(shortClip, 1.0f);
    // The long clip sits between two short ones, so ended records have to be removed on both sides
    // of the one that stays.
    source.PlayOneShot(longClip, 1.0f);
    source.PlayOneShot(shortClip, 1.0f);
    const OneShotChannel* kept = source.GetOneShots()[1];
    Frame();
    Render(2);
    // Mixing only runs the short clips out; their channels are dropped by this second update.
    Frame();
    ASSERT_EQ(source.GetOneShots().size(), 1u);
    // The same record pointer shows that the survivor was kept in place and not made anew.
    EXPECT_EQ(source.GetOneShots()[0], kept);
    EXPECT_FALSE(source.GetMainChannel());
    EXPECT_TRUE(Contains(m_Manager->GetPlayingSources(), &source));
}

TEST_F(AudioSourceTest, ManagerPauseResumesOnlyWhatPlayed)
{
    AudioClip& clip = MakeClip(44100 * 4);
    AudioSource& playing = MakeSource(&clip);
    AudioSource& stopped = MakeSource(&clip);
    playing.Play(0);
    // This source has a clip but never had Play called, so it owns a one-shot and no main channel.
    stopped.PlayOneShot(clip, 1.0f);
    Frame();
    Render(2);
    const AudioKitChannel channel = playing.GetMainChannel();
    const AudioKitChannel oneShot = stopped.GetOneShots()[0]->channel;
    const unsigned int before = Position(channel);
    EXPECT_GT(before, 0u);

    m_Manager->SetPause(true);
    EXPECT_TRUE(Contains(m_Manager->GetPausedSources(), &playing));
    // Only a source with a playing main channel moves to the paused list. This one stays among the
    // playing sources, although its one-shot is paused as well.
    EXPECT_TRUE(Contains(m_Manager->GetPlayingSources(), &stopped));
    bool paused = false;
    oneShot.getPaused(&paused);
    EXPECT_TRUE(paused);
    Render(2);
    EXPECT_EQ(Position(channel), before);

    m_Manager->SetPause(false);
    EXPECT_EQ(playing.GetMainChannel(), channel) << "continues, no restart";
    EXPECT_TRUE(Contains(m_Manager->GetPlayingSources(), &playing));
    // Resuming must not start the clip of a source that had no main channel before the pause.
    EXPECT_FALSE(stopped.GetMainChannel());
    oneShot.getPaused(&paused);
    EXPECT_FALSE(paused);
    // No update runs in between, so the channel was released by SetPause itself.
    Render(1);
    EXPECT_GT(Position(channel), before);
}

TEST_F(AudioSourceTest, PlayerPauseFromAMovieStopsAndResumesTheSource)
{
    // The pause control acts once the global managers are loaded.
    ObjectHandle<BuildSettings> buildSettings = ProduceForTest<BuildSettings>();
    SetGameManager(ManagerContext::kBuildSettings, buildSettings.get());
    AudioClip& clip = MakeClip(44100 * 4);
    AudioSource& playing = MakeSource(&clip);
    // Never played, so the resume below must leave it silent.
    AudioSource& idle = MakeSource(&clip);
    playing.Play(0);
    Frame();
    Render(2);
    const AudioKitChannel channel = playing.GetMainChannel();
    const unsigned int before = Position(channel);

    // As the movie context calls it when a full-screen movie starts and ends.
    SetPlayerPause(kPlayerPaused);
    EXPECT_TRUE(Contains(m_Manager->GetPausedSources(), &playing));
    Render(2);
    EXPECT_EQ(Position(channel), before);
    SetPlayerPause(kPlayerRunning);
    EXPECT_EQ(playing.GetMainChannel(), channel);
    EXPECT_TRUE(playing.IsPlaying());
    EXPECT_FALSE(idle.IsPlaying());
    Render(1);
    EXPECT_GT(Position(channel), before);
    // The slot was given the raw pointer, so it is emptied before the handle goes out of scope.
    SetGameManager(ManagerContext::kBuildSettings, nullptr);
}

TEST_F(AudioSourceTest, LevelUnloadKeepsPlayingAndDestructionStopsThroughDeactivation)
{
    AudioClip& clip = MakeClip(44100 * 4);
    AudioSource& survivor = MakeSource(&clip);
    survivor.Play(0);
    // Deactivation for a level load is the one case here that leaves the channel running.
    survivor.Deactivate(Orvex::kDeactivateForLevelLoad);
    EXPECT_TRUE(survivor.GetMainChannel());
    EXPECT_TRUE(survivor.IsPlaying());

    AudioSource& component = MakeSource(&clip);
    AudioSource& wholeObject = MakeSource(&clip);
    component.Play(0);
    component.PlayOneShot(clip, 1.0f);
    wholeObject.Play(0);
    // The handles are copied now because the sources can't be asked for them once destroyed.
    const AudioKitChannel a = component.GetMainChannel();
    const AudioKitChannel b = wholeObject.GetMainChannel();
    const AudioKitChannel c = component.GetOneShots()[0]->channel;
    Frame();
    // Two routes to the same end: here only the component is destroyed, below the whole game
    // object that carries it.
    DestroyObjectImmediate(&component, true);
    DestroyObjectImmediate(&wholeObject.GetGameObject(), true);
    bool playing = false;
    // Stopped channels must answer with an invalid handle, which is stronger than merely reporting
    // that they no longer play.
    for (const AudioKitChannel& channel : {a, b, c})
        EXPECT_EQ(channel.isPlaying(&playing), kAudioKitErrInvalidHandle);
    // Only the survivor remains listed.
    EXPECT_EQ(m_Manager->GetPlayingSources().size(), 1u);
    // Nothing is asserted after this point. The updates and the mix run once more to exercise the
    // manager and the mixer with the destroyed sources gone.
    Frame();
    Render(1);
    Frame();
}
