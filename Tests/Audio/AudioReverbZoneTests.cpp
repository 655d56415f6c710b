// Reverb zones over a started manager: the properties of a preset or of the
// zone's own settings, one kit reverb however often a zone is activated, the
// reverb following its game object, a failed creation logged, and the
// manager releasing and remaking the reverbs across a restart.

#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/Kit/AudioKitReverb.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Audio/AudioSourceTestSupport.h"

#include <cstring>

namespace
{
bool SameRecord(const AudioKitReverbProperties& a, const AudioKitReverbProperties& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

using AudioReverbZoneTest = AudioSourceTest;
} // namespace

TEST_F(AudioReverbZoneTest, PropertiesComeFromTheRowOrFromTheZonesOwnSettings)
{
    AudioReverbZone zone;
    const AudioKitReverbProperties& off = *GetAudioReverbPreset(0);
    // The zone's own settings start at the default record's values.
    for (int preset : {27, -1, 1000})
    {
        SCOPED_TRACE(preset);
        EXPECT_TRUE(SameRecord(zone.GetReverbProperties(preset), off));
    }
    for (int preset : {0, 10, 19, 26})
        EXPECT_TRUE(SameRecord(zone.GetReverbProperties(preset), *GetAudioReverbPreset(preset))) << preset;

    zone.m_Room = -500;
    zone.m_RoomHF = -600;
    zone.m_RoomLF = -700;
    zone.m_DecayTime = 2.5f;
    zone.m_DecayHFRatio = 0.4f;
    zone.m_Reflections = -800;
    zone.m_ReflectionsDelay = 0.05f;
    zone.m_Reverb = 300;
    zone.m_ReverbDelay = 0.02f;
    zone.m_HFReference = 4000.0f;
    zone.m_LFReference = 300.0f;
    zone.m_Diffusion = 80.0f;
    zone.m_Density = 70.0f;
    AudioKitReverbProperties expected = off;
    expected.room = -500;
    expected.roomHF = -600;
    expected.roomLF = -700;
    expected.decayTime = 2.5f;
    expected.decayHFRatio = 0.4f;
    expected.reflections = -800;
    expected.reflectionsDelay = 0.05f;
    expected.reverb = 300;
    expected.reverbDelay = 0.02f;
    expected.hfReference = 4000.0f;
    expected.lfReference = 300.0f;
    expected.diffusion = 80.0f;
    expected.density = 70.0f;
    EXPECT_TRUE(SameRecord(zone.GetReverbProperties(27), expected));
    EXPECT_TRUE(SameRecord(zone.GetReverbProperties(-3), expected));
    // A preset row ignores the own settings.
    EXPECT_TRUE(SameRecord(zone.GetReverbProperties(4), *GetAudioReverbPreset(4)));
}

TEST_F(AudioReverbZoneTest, ActivatingTwiceMakesOneReverbThatFollowsItsObject)
{
    Orvex::GameObject& object = Make("Zone", {}, Vector3f(1, 2, 3));
    AudioReverbZone zone;
    zone.m_GameObject = &object;
    zone.m_ReverbPreset = 10;
    zone.m_MinDistance = 4.0f;
    zone.m_MaxDistance = 9.0f;
    zone.Activate();
    AudioKitReverb* reverb = zone.GetReverb();
    ASSERT_NE(reverb, nullptr);
    zone.Activate();
    EXPECT_EQ(zone.GetReverb(), reverb);

    bool active = false;
    ASSERT_EQ(reverb->getActive(&active), kAudioKitOK);
    EXPECT_TRUE(active);
    AudioKitReverbProperties properties{};
    ASSERT_EQ(reverb->getProperties(&properties), kAudioKitOK);
    EXPECT_TRUE(SameRecord(properties, *GetAudioReverbPreset(10)));
    AudioKitVector position;
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    ASSERT_EQ(reverb->get3DAttributes(&position, &minDistance, &maxDistance), kAudioKitOK);
    EXPECT_FLOAT_EQ(position.y, 2.0f);
    EXPECT_FLOAT_EQ(minDistance, 4.0f);
    EXPECT_FLOAT_EQ(maxDistance, 9.0f);

    // A listed zone follows its object on the manager's update.
    m_Manager->AddReverbZone(zone);
    object.QueryTransform()->SetPosition(Vector3f(5, 6, 7));
    Frame();
    ASSERT_EQ(reverb->get3DAttributes(&position, nullptr, nullptr), kAudioKitOK);
    EXPECT_FLOAT_EQ(position.x, 5.0f);
    EXPECT_FLOAT_EQ(position.z, 7.0f);
    // Changed settings reach the reverb on the next update too.
    zone.m_ReverbPreset = 12;
    Frame();
    ASSERT_EQ(reverb->getProperties(&properties), kAudioKitOK);
    EXPECT_TRUE(SameRecord(properties, *GetAudioReverbPreset(12)));
}

TEST_F(AudioReverbZoneTest, TheManagerReleasesAndRemakesListedReverbsAcrossARestart)
{
    AudioReverbZone zone;
    m_Manager->AddReverbZone(zone);
    zone.Activate();
    ASSERT_NE(zone.GetReverb(), nullptr);

    m_Manager->CloseSystem();
    EXPECT_EQ(zone.GetReverb(), nullptr);
    // With the kit closed, creation fails with the kit's text and nothing
    // else happens.
    {
        LogCapture log;
        zone.Activate();
        const std::vector<LoggedEntry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_NE(entries[0].message.find("The audio system is not initialized."), std::string::npos);
        EXPECT_EQ(zone.GetReverb(), nullptr);
    }

    m_Manager->ReloadSystem();
    AudioKitReverb* remade = zone.GetReverb();
    ASSERT_NE(remade, nullptr);
    bool active = false;
    ASSERT_EQ(remade->getActive(&active), kAudioKitOK);
    EXPECT_TRUE(active);
    // A zone destroyed leaves the list: the next restart reaches only live zones.
    {
        AudioReverbZone shortLived;
        m_Manager->AddReverbZone(shortLived);
        shortLived.Activate();
    }
    m_Manager->ReloadSystem();
    EXPECT_NE(zone.GetReverb(), nullptr);
}
