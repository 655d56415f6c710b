/*
 * Holds the reverb preset table to the EFX presets that ship with OpenAL Soft, and checks how the
 * reverb filter takes over a preset, limits its fields, stores itself and joins the mixer. The
 * table test needs no fixture: it reads rows and compares them with converted EFX values. The
 * filter tests run on a fixture that registers the filter classes before the base fixture starts,
 * since a filter cannot be produced otherwise. The last test follows a filter from component to
 * DSP and reads the DSP's change log to see what enabling pushes, and in what order.
 */
#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/Audio/Kit/AudioKitChannelGroup.h"
#include "Runtime/Audio/Kit/AudioKitDSP.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Audio/AudioSourceTestSupport.h"

#include <AL/al.h>
#include <AL/efx-presets.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

namespace
{
// The player leaves both classes out of the registry; the tests make their
// filters through it.
void RegisterReverbFilter()
{
    static std::once_flag once;
    // SetUp runs before each test in the same process, so the once flag keeps the two
    // registrations from being repeated.
    std::call_once(once,
                   []
                   {
                       AudioFilter::RegisterClass();
                       AudioReverbFilter::RegisterClass();
                   });
}

int Millibels(float gain)
{
    return gain <= 0.0f ? -10000 : static_cast<int>(std::lround(2000.0 * std::log10(static_cast<double>(gain))));
}

struct NamedPreset
{
    const char* name;
    // The EFX macros expand to brace initialisers, so a table row can fill this member in place.
    EFXEAXREVERBPROPERTIES efx;
};

// Environments 0..25 in order: rows 1..26.
const NamedPreset kEnvironments[] = {
    {"GENERIC", EFX_REVERB_PRESET_GENERIC},
    {"PADDEDCELL", EFX_REVERB_PRESET_PADDEDCELL},
    {"ROOM", EFX_REVERB_PRESET_ROOM},
    {"BATHROOM", EFX_REVERB_PRESET_BATHROOM},
    {"LIVINGROOM", EFX_REVERB_PRESET_LIVINGROOM},
    {"STONEROOM", EFX_REVERB_PRESET_STONEROOM},
    {"AUDITORIUM", EFX_REVERB_PRESET_AUDITORIUM},
    {"CONCERTHALL", EFX_REVERB_PRESET_CONCERTHALL},
    {"CAVE", EFX_REVERB_PRESET_CAVE},
    {"ARENA", EFX_REVERB_PRESET_ARENA},
    {"HANGAR", EFX_REVERB_PRESET_HANGAR},
    {"CARPETEDHALLWAY", EFX_REVERB_PRESET_CARPETEDHALLWAY},
    {"HALLWAY", EFX_REVERB_PRESET_HALLWAY},
    {"STONECORRIDOR", EFX_REVERB_PRESET_STONECORRIDOR},
    {"ALLEY", EFX_REVERB_PRESET_ALLEY},
    {"FOREST", EFX_REVERB_PRESET_FOREST},
    {"CITY", EFX_REVERB_PRESET_CITY},
    {"MOUNTAINS", EFX_REVERB_PRESET_MOUNTAINS},
    {"QUARRY", EFX_REVERB_PRESET_QUARRY},
    {"PLAIN", EFX_REVERB_PRESET_PLAIN},
    {"PARKINGLOT", EFX_REVERB_PRESET_PARKINGLOT},
    {"SEWERPIPE", EFX_REVERB_PRESET_SEWERPIPE},
    {"UNDERWATER", EFX_REVERB_PRESET_UNDERWATER},
    {"DRUGGED", EFX_REVERB_PRESET_DRUGGED},
    {"DIZZY", EFX_REVERB_PRESET_DIZZY},
    {"PSYCHOTIC", EFX_REVERB_PRESET_PSYCHOTIC},
};

class AudioReverbFilterTest : public AudioSourceTest
{
protected:
    void SetUp() override
    {
        RegisterReverbFilter();
        AudioSourceTest::SetUp();
    }
};
} // namespace

// Every row 1..26 follows from OpenAL Soft's presets; only MOUNTAINS keeps
// its two published levels, and QUARRY's silent reflections are -10000.
TEST(AudioReverbPresets, RowsFollowTheStandardEnvironments)
{
    // Row 0 is the off record and has no EFX counterpart, so its values are pinned by hand. Valid
    // rows run from 0 to 26; the neighbours on both sides, -1 and 27, must give null.
    const AudioKitReverbProperties* off = GetAudioReverbPreset(0);
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(off->environment, -1);
    EXPECT_EQ(off->room, -10000);
    EXPECT_EQ(off->roomHF, -10000);
    EXPECT_EQ(off->reflections, -2602);
    EXPECT_EQ(off->reverb, 200);
    EXPECT_EQ(off->diffusion, 0.0f);
    EXPECT_EQ(off->flags, 0x33fu);
    EXPECT_EQ(GetAudioReverbPreset(-1), nullptr);
    EXPECT_EQ(GetAudioReverbPreset(27), nullptr);
    for (int environment = 0; environment < 26; ++environment)
    {
        const EFXEAXREVERBPROPERTIES& efx = kEnvironments[environment].efx;
        const std::string name = kEnvironments[environment].name;
        // Row 0 being taken, an environment sits one row further on: ARENA is environment 9 and
        // row 10.
        const AudioKitReverbProperties& row = *GetAudioReverbPreset(environment + 1);
        SCOPED_TRACE(name);
        EXPECT_EQ(row.instance, 0);
        EXPECT_EQ(row.environment, environment);
        // The EFX diffusion is compared with envDiffusion. The row's separate diffusion field is
        // 100 in all of these rows, whatever the EFX preset says.
        EXPECT_FLOAT_EQ(row.envDiffusion, efx.flDiffusion);
        EXPECT_EQ(row.room, Millibels(efx.flGain));
        EXPECT_EQ(row.roomHF, name == "MOUNTAINS" ? -2500 : Millibels(efx.flGainHF));
        EXPECT_EQ(row.roomLF, Millibels(efx.flGainLF));
        EXPECT_FLOAT_EQ(row.decayTime, efx.flDecayTime);
        EXPECT_FLOAT_EQ(row.decayHFRatio, efx.flDecayHFRatio);
        // This ratio, the modulation pair, the two reference frequencies, diffusion and density
        // are the same in the 26 rows, so they are compared with constants and not with the EFX
        // fields.
        EXPECT_EQ(row.decayLFRatio, 1.0f);
        EXPECT_EQ(row.reflections, name == "MOUNTAINS" ? -2780 : Millibels(efx.flReflectionsGain));
        EXPECT_FLOAT_EQ(row.reflectionsDelay, efx.flReflectionsDelay);
        EXPECT_EQ(row.reverb, Millibels(efx.flLateReverbGain));
        EXPECT_FLOAT_EQ(row.reverbDelay, efx.flLateReverbDelay);
        EXPECT_EQ(row.modulationTime, 0.25f);
        EXPECT_EQ(row.modulationDepth, 0.0f);
        EXPECT_EQ(row.hfReference, 5000.0f);
        EXPECT_EQ(row.lfReference, 250.0f);
        EXPECT_EQ(row.diffusion, 100.0f);
        EXPECT_EQ(row.density, 100.0f);
        // The two values differ only in bit 0x20, which is set exactly when the EFX preset limits
        // the high frequency decay.
        EXPECT_EQ(row.flags, efx.iDecayHFLimit ? 0x3fu : 0x1fu);
    }
    // The rule gives one millibel more for MOUNTAINS' two levels.
    EXPECT_EQ(Millibels(EFXEAXREVERBPROPERTIES(EFX_REVERB_PRESET_MOUNTAINS).flGainHF), -2501);
    EXPECT_EQ(GetAudioReverbPreset(19)->reflections, -10000);
}

TEST_F(AudioReverbFilterTest, PresetsAndTheConsistencyCheckSetTheFields)
{
    struct Case
    {
        const char* name;
        int preset;
        bool changes;
    };
    // Only the first case names a row. 27 and -3 lie outside the table, so ApplyPreset has to
    // leave the fields as they stand.
    for (const Case& test : {Case{"off", 0, true}, Case{"user", 27, false}, Case{"negative", -3, false}})
    {
        SCOPED_TRACE(test.name);
        ObjectHandle<AudioReverbFilter> filter = ProduceForTest<AudioReverbFilter>();
        // These values differ from the off row, so a field that is overwritten can be told from
        // one that is kept. m_RoomHF and m_Density are not set here; the 0 and 100 expected of
        // them below are what a new filter starts with.
        filter->m_DryLevel = -500.0f;
        filter->m_ReflectionsDelay = 0.05f;
        filter->m_Room = -200.0f;
        filter->m_Diffusion = 40.0f;
        filter->m_ReverbPreset = test.preset;
        filter->ApplyPreset();
        EXPECT_EQ(filter->m_Room, test.changes ? -10000.0f : -200.0f);
        EXPECT_EQ(filter->m_RoomHF, test.changes ? -10000.0f : 0.0f);
        EXPECT_EQ(filter->m_Diffusion, test.changes ? 0.0f : 40.0f);
        EXPECT_EQ(filter->m_Density, test.changes ? 0.0f : 100.0f);
        // The dry level and the reflections delay stay the filter's own even when a preset is
        // applied. The push order test further down relies on the same rule.
        EXPECT_EQ(filter->m_DryLevel, -500.0f);
        EXPECT_EQ(filter->m_ReflectionsDelay, 0.05f);
    }

    ObjectHandle<AudioReverbFilter> filter = ProduceForTest<AudioReverbFilter>();
    EXPECT_EQ(filter->m_RoomRolloff, 10.0f);
    filter->m_LFReference = 5000.0f;
    filter->m_DecayTime = 50.0f;
    // The check rewrites the fields themselves: the rolloff of 10 that a new filter carries
    // becomes 0 and a decay time of 50 is cut to 20, while 5000 is still accepted as the low
    // frequency reference.
    filter->CheckConsistency();
    EXPECT_EQ(filter->m_RoomRolloff, 0.0f);
    EXPECT_EQ(filter->m_LFReference, 5000.0f);
    EXPECT_EQ(filter->m_DecayTime, 20.0f);
}

TEST_F(AudioReverbFilterTest, StoredFormRoundTripsWithTheReflectionsDelayLast)
{
    ObjectHandle<AudioReverbFilter> filter = ProduceForTest<AudioReverbFilter>();
    filter->m_ReflectionsDelay = 0.125f;
    filter->m_LFReference = 300.0f;
    filter->m_ReverbPreset = 12;
    const std::vector<unsigned char> bytes = WriteObjectToBytes(*filter);
    // The last float before the preset number is the reflections delay.
    ASSERT_GE(bytes.size(), 8u);
    float last = 0.0f;
    int preset = 0;
    // The tail is read by offset from the end, the float at size - 8 and the int at size - 4, so
    // fields added earlier in the layout do not disturb it. memcpy avoids reading through a
    // pointer that may be misaligned. The size check above keeps the subtraction from wrapping.
    std::memcpy(&last, &bytes[bytes.size() - 8], 4);
    std::memcpy(&preset, &bytes[bytes.size() - 4], 4);
    EXPECT_EQ(last, 0.125f);
    EXPECT_EQ(preset, 12);
    ObjectHandle<AudioReverbFilter> copy = ProduceForTest<AudioReverbFilter>();
    ReadObjectFromBytes(*copy, bytes);
    EXPECT_EQ(copy->m_LFReference, 300.0f);
    // Writing the copy again and comparing the bytes covers all stored fields at once, not just
    // the ones set above.
    EXPECT_EQ(WriteObjectToBytes(*copy), bytes);
}

// On a source's object the filter lands in the source's wet group when it
// plays; on a listener's object on the master group, also while the listener
// is disabled. A disabled filter's DSP is bypassed; enabling it pushes the
// parameters and clears the bypass.
TEST_F(AudioReverbFilterTest, LandsWhereItsSourceOrListenerPutsIt)
{
    AudioClip& clip = MakeClip(44100);
    AudioSource& source = MakeSource(&clip);
    std::string error;
    auto* filter = static_cast<AudioReverbFilter*>(
        AddComponent(source.GetGameObject(), kClassIDAudioReverbFilter, nullptr, &error));
    ASSERT_NE(filter, nullptr) << error;
    source.Play(0);
    Frame();
    AudioKitDSP* dsp = filter->GetDSP();
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(dsp->GetType(), 17);
    // Starts at -1 so that a query that writes nothing cannot pass for a count of zero.
    int masterDSPs = -1;
    m_Manager->GetMasterGroup()->getNumDSPs(&masterDSPs);
    EXPECT_EQ(masterDSPs, 0);

    AudioListener& listener = MakeListener();
    // No frame is run before the next count, so adding the component must by itself put the DSP on
    // the master group.
    auto* heard = static_cast<AudioReverbFilter*>(
        AddComponent(listener.GetGameObject(), kClassIDAudioReverbFilter, nullptr, &error));
    ASSERT_NE(heard, nullptr) << error;
    m_Manager->GetMasterGroup()->getNumDSPs(&masterDSPs);
    EXPECT_EQ(masterDSPs, 1);
    listener.SetEnabled(false);
    m_Manager->GetMasterGroup()->getNumDSPs(&masterDSPs);
    EXPECT_EQ(masterDSPs, 1);

    heard->SetEnabled(false);
    bool bypass = false;
    heard->GetDSP()->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    // The fields change while the filter is disabled, so the new values can only be seen in the
    // log if enabling pushes them.
    heard->m_ReverbPreset = 10;
    heard->m_DryLevel = -300.0f;
    heard->m_ReflectionsDelay = 0.05f;
    std::vector<AudioKitDSPChange> pushed;
    // The log is attached just before enabling and detached right after, so it holds that one
    // transition and the DSP keeps no pointer to the local vector.
    heard->GetDSP()->SetChangeLog(&pushed);
    heard->SetEnabled(true);
    heard->GetDSP()->SetChangeLog(nullptr);
    // The fourteen parameters by index (preset 10 with the dry level and the
    // reflections delay of our own), then the bypass cleared.
    const AudioKitReverbProperties& arena = *GetAudioReverbPreset(10);
    // The position in this array is the parameter index: the dry level is 0 and the reflections
    // delay is 6. Both come from the filter, the other twelve from the row.
    const float expected[] = {-300.0f,
                              static_cast<float>(arena.room),
                              static_cast<float>(arena.roomHF),
                              arena.decayTime,
                              arena.decayHFRatio,
                              static_cast<float>(arena.reflections),
                              0.05f,
                              static_cast<float>(arena.reverb),
                              arena.reverbDelay,
                              arena.diffusion,
                              arena.density,
                              arena.hfReference,
                              static_cast<float>(arena.roomLF),
                              arena.lfReference};
    // Fourteen parameters and one bypass change. This has to be an assertion that stops the test,
    // because the loop below indexes the vector.
    ASSERT_EQ(pushed.size(), 15u);
    for (int index = 0; index < 14; ++index)
        EXPECT_EQ(pushed[static_cast<size_t>(index)], (AudioKitDSPChange{AudioKitDSPChange::kParameter, index,
                                                                         expected[index]}))
            << index;
    // The bypass is cleared last, once the parameters are all in place.
    EXPECT_EQ(pushed[14], (AudioKitDSPChange{AudioKitDSPChange::kBypass, 0, 0.0f}));
    EXPECT_FLOAT_EQ(arena.decayTime, 7.24f);
    heard->GetDSP()->getBypass(&bypass);
    EXPECT_FALSE(bypass);
    Render(2);
}
