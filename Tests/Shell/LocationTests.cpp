/*
 * Delivers headings, positions and a failure through the location manager and checks what the
 * delegate leaves in the shared location state. The state, the manager's delegate and the player
 * preferences are global, so the fixture sets them up before each test and puts them back
 * afterwards. Heading tests set the screen orientation first, because the stored angle depends on
 * it.
 */
#include "Classes/LocationServiceDelegate.h"

#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/Misc/ScreenManager.h"

#include <gtest/gtest.h>

namespace
{
class LocationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GetLocationServiceState() = LocationServiceState();
        GetLocationManager().SetDelegate(&m_Delegate);
        m_PreviousPrefs = SetPlayerPrefs(&m_Prefs);
        InitScreenManager();
    }
    void TearDown() override
    {
        // The manager was given the address of m_Delegate, so it must let go before the fixture
        // and its members are destroyed. The same holds for m_Prefs below.
        GetLocationManager().SetDelegate(nullptr);
        ReleaseScreenManager();
        SetPlayerPrefs(m_PreviousPrefs);
        GetLocationServiceState() = LocationServiceState();
    }
    LocationServiceDelegate m_Delegate;
    PlayerPrefs m_Prefs;
    PlayerPrefs* m_PreviousPrefs = nullptr;
};

TEST_F(LocationTest, InitialValuesHoldBeforeAnyUpdate)
{
    const LocationServiceState& state = GetLocationServiceState();
    EXPECT_EQ(state.locationStatus, 0);
    EXPECT_EQ(state.headingStatus, 0);
    EXPECT_EQ(state.desiredAccuracy, 1000.0F);
    EXPECT_EQ(state.distanceFilter, 500.0F);
    EXPECT_FALSE(m_Delegate.ShouldDisplayHeadingCalibration());
}

TEST_F(LocationTest, HeadingFollowsTheScreenOrientation)
{
    // The stored heading is the reading plus an offset for the orientation: 270 for 4, 180 for 2,
    // 90 for 3 and none for 1, so 10 becomes 280 under orientation 4.
    const struct
    {
        int orientation;
        float heading;
        float stored;
    } cases[] = {{4, 10.0F, 280.0F}, {2, 10.0F, 190.0F}, {3, 10.0F, 100.0F}, {1, 350.0F, 350.0F}, {1, 0.0F, 0.0F}};
    for (const auto& c : cases)
    {
        GetScreenManager().SetScreenOrientation(c.orientation);
        ASSERT_EQ(GetScreenManager().GetScreenOrientation(), c.orientation);
        HeadingReading reading;
        reading.magneticHeading = c.heading;
        reading.trueHeading = c.heading;
        reading.x = 1.5;
        reading.y = -2.5;
        reading.z = 3.0;
        reading.timestamp = 1.7e9;
        GetLocationManager().DeliverHeading(reading);
        const LocationServiceState& state = GetLocationServiceState();
        EXPECT_FLOAT_EQ(state.magneticHeading, c.stored) << c.orientation;
        EXPECT_FLOAT_EQ(state.trueHeading, c.stored) << c.orientation;
        EXPECT_EQ(state.rawX, 1.5F);
        EXPECT_EQ(state.rawY, -2.5F);
        EXPECT_EQ(state.rawZ, 3.0F);
        EXPECT_EQ(state.headingTimestamp, 1.7e9);
        EXPECT_EQ(state.headingStatus, 2);
    }
}

TEST_F(LocationTest, FixIsStoredAndAFailureSetsBothStatuses)
{
    LocationFix fix;
    fix.latitude = 52.520008;
    fix.longitude = 13.404954;
    fix.altitude = 34.0;
    fix.horizontalAccuracy = 65.0;
    fix.verticalAccuracy = 10.0;
    fix.timestamp = 1765700000.25;
    GetLocationManager().DeliverFix(fix);
    // This is a reference, so the checks after the failure see the updated state.
    const LocationServiceState& state = GetLocationServiceState();
    EXPECT_EQ(state.locationStatus, 2);
    EXPECT_EQ(state.headingStatus, 0);
    // Coordinates are kept as float, so the expected double is narrowed the same way before the
    // exact comparison.
    EXPECT_EQ(state.latitude, static_cast<float>(52.520008));
    EXPECT_EQ(state.longitude, static_cast<float>(13.404954));
    EXPECT_EQ(state.altitude, 34.0F);
    EXPECT_EQ(state.horizontalAccuracy, 65.0F);
    EXPECT_EQ(state.verticalAccuracy, 10.0F);
    // The quarter second survives only in a double; floats of this size are 128 apart.
    EXPECT_EQ(state.locationTimestamp, 1765700000.25);

    GetLocationManager().DeliverFailure(1);
    EXPECT_EQ(state.locationStatus, 3);
    EXPECT_EQ(state.headingStatus, 3);
}
} // namespace
