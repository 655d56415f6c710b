/*
 * Feeds notifications, device tokens and registration errors to the shell's entry points and reads
 * back the records they leave. A remote payload is parsed as JSON: the aps object fills the fields
 * of the record, and the other top-level keys become its user info. Records, token, error text,
 * size limit and calendar tables are global; the fixture resets the records around each test, and
 * tests that change the limit or the system version restore them.
 */
#include "Classes/AppController.h"
#include "Classes/DeviceServices.h"
#include "Classes/NotificationRecords.h"
#include "Classes/ShellSeams.h"
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace
{
class NotificationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before the reset and before any test body; the token test calls the
        // registerDeviceToken seam and needs it to be set by then.
        InstallDeviceServices();
        ResetNotificationRecordsForTesting();
    }
    void TearDown() override { ResetNotificationRecordsForTesting(); }
};

TEST_F(NotificationTest, RemotePayloadsBecomeRecords)
{
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    // A payload that is a JSON object makes a record even when its fields have the wrong kinds;
    // text that does not parse, and a top-level array, make none.
    const struct
    {
        const char* json;
        bool makesRecord;
        const char* body;
        // True unless an alert object's show-view says otherwise. Text is read leniently: "
        // -0yes" counts as true past its spaces, sign and zero, while "no" counts as false.
        bool hasAction;
        // Numbers and text are cut toward zero and held to the int32 range: " -7.9" gives -7,
        // "12abc" gives 12 and 1e12 gives 2147483647. An array gives 0.
        int32_t badge;
        const char* sound;
        const char* userInfo; // null: none
    } cases[] = {
        {R"({"aps":{"alert":"Hello"}})", true, "Hello", true, 0, "", nullptr},
        {R"({"aps":{"alert":{"body":"B","show-view":false}}})", true, "B", false, 0, "", nullptr},
        {R"({"aps":{"alert":{"body":"B","show-view":"  -0yes"}}})", true, "B", true, 0, "", nullptr},
        {R"({"aps":{"alert":{"body":"B","show-view":"no"}}})", true, "B", false, 0, "", nullptr},
        {R"({"aps":{"badge":3,"sound":"chime.caf"}})", true, "", true, 3, "chime.caf", nullptr},
        {R"({"aps":{}})", true, "", true, 0, "", nullptr},
        {R"({"aps":{"alert":"x"},"level":7,"who":{"a":[1]}})", true, "x", true, 0, "",
         R"({"level":7,"who":{"a":[1]}})"},
        // Hostile kinds give the fields' defaults.
        {R"({"aps":5,"k":"v"})", true, "", true, 0, "", R"({"k":"v"})"},
        {R"({"aps":{"alert":["a"]}})", true, "", true, 0, "", nullptr},
        {R"({"aps":{"alert":{"body":7}}})", true, "", true, 0, "", nullptr},
        {R"({"aps":{"badge":"12abc"}})", true, "", true, 12, "", nullptr},
        {R"({"aps":{"badge":" -7.9"}})", true, "", true, -7, "", nullptr},
        {R"({"aps":{"badge":-2.9}})", true, "", true, -2, "", nullptr},
        {R"({"aps":{"badge":1e12}})", true, "", true, kMax, "", nullptr},
        {R"({"aps":{"badge":"99999999999999999999999"}})", true, "", true, kMax, "", nullptr},
        {R"({"aps":{"badge":[1]}})", true, "", true, 0, "", nullptr},
        {R"({"aps":{"sound":5}})", true, "", true, 0, "", nullptr},
        // Refused.
        {"not json", false, "", true, 0, "", nullptr},
        {"[1,2]", false, "", true, 0, "", nullptr},
        {"", false, "", true, 0, "", nullptr},
    };
    // The list is not cleared between rows, so this running count also shows that a refused
    // payload adds nothing.
    size_t expected = 0;
    for (const auto& c : cases)
    {
        RemotePayload payload{c.json};
        ShellReceiveRemoteNotification(&payload);
        if (c.makesRecord)
            ++expected;
        const auto& records = GetRemoteNotificationRecords();
        // Fatal, because back() below needs a record and every later count would be off as well.
        ASSERT_EQ(records.size(), expected) << c.json;
        if (!c.makesRecord)
            continue;
        const RemoteNotificationRecord& record = *records.back();
        EXPECT_EQ(record.alertBody, c.body) << c.json;
        EXPECT_EQ(record.hasAction, c.hasAction) << c.json;
        EXPECT_EQ(record.badge, c.badge) << c.json;
        EXPECT_EQ(record.soundName, c.sound) << c.json;
        if (c.userInfo == nullptr)
        {
            EXPECT_EQ(record.userInfo, nullptr) << c.json;
        }
        else if (record.userInfo == nullptr)
        {
            // Reported without leaving the test, so the remaining rows still run and the null
            // pointer is not followed.
            ADD_FAILURE() << "no user info for " << c.json;
        }
        else
        {
            // Compares parsed values, so spacing and key order in the text do not matter.
            EXPECT_EQ(*record.userInfo, nlohmann::json::parse(c.userInfo)) << c.json;
        }
    }
}

TEST_F(NotificationTest, PayloadAboveTheSizeLimitIsRefused)
{
    // With the JSON around it the payload is 5019 bytes: above the default limit, below the 8192
    // set further down.
    const std::string padding(5000, 'x');
    RemotePayload payload{R"({"aps":{},"pad":")" + padding + "\"}"};
    ShellReceiveRemoteNotification(&payload);
    EXPECT_TRUE(GetRemoteNotificationRecords().empty());
    GetNotificationDeliverySettings().maxPayloadBytes = 8192;
    ShellReceiveRemoteNotification(&payload);
    EXPECT_EQ(GetRemoteNotificationRecords().size(), 1U);
    // The settings are global. The checks above are not fatal, so this line is reached even when
    // they fail.
    GetNotificationDeliverySettings() = NotificationDeliverySettings();
}

// Local and remote notifications arrive in turns, yet each kind has its own list with the oldest
// first.
TEST_F(NotificationTest, ListsKeepArrivalOrder)
{
    for (const char* body : {"one", "two", "three"})
    {
        LocalNotification local;
        local.alertBody = body;
        ShellReceiveLocalNotification(&local);
        // The body goes into the JSON text unescaped, so it must not contain quotes or
        // backslashes.
        RemotePayload remote{std::string(R"({"aps":{"alert":")") + body + "\"}}"};
        ShellReceiveRemoteNotification(&remote);
    }
    ASSERT_EQ(GetLocalNotificationRecords().size(), 3U);
    ASSERT_EQ(GetRemoteNotificationRecords().size(), 3U);
    EXPECT_EQ(GetLocalNotificationRecords()[0]->notification.alertBody, "one");
    EXPECT_EQ(GetLocalNotificationRecords()[2]->notification.alertBody, "three");
    EXPECT_EQ(GetRemoteNotificationRecords()[1]->alertBody, "two");
}

TEST_F(NotificationTest, TokenIsReplacedAndErrorWithoutDescriptionIsUnknown)
{
    DeviceToken first = {1, 2, 3};
    DeviceToken second = {9, 8};
    GetShellSeams().registerDeviceToken(&first);
    // The shorter second token must replace the first entirely, not overwrite its leading bytes.
    GetShellSeams().registerDeviceToken(&second);
    EXPECT_EQ(GetRemoteNotificationDeviceToken(), second);

    EXPECT_EQ(GetRemoteNotificationRegistrationError(), "");
    RemoteRegistrationError error{true, "no network"};
    ShellFailToRegisterForRemoteNotifications(&error);
    EXPECT_EQ(GetRemoteNotificationRegistrationError(), "no network");
    // Carries no description, so the fixed text must appear in place of the earlier "no network".
    RemoteRegistrationError bare;
    ShellFailToRegisterForRemoteNotifications(&bare);
    EXPECT_EQ(GetRemoteNotificationRegistrationError(), "unknown error");
}

TEST_F(NotificationTest, CalendarTableFollowsTheSystemVersion)
{
    const std::string saved = GetSystemVersion();
    // "10.3" must count as later than "4.0"; compared as text it would sort before it and get the
    // short table.
    const struct
    {
        const char* version;
        size_t count;
    } cases[] = {{"3.2", 7}, {"4.0", 11}, {"10.3", 11}};
    for (const auto& c : cases)
    {
        SetSystemVersion(c.version);
        // The tables are checked only after a rebuild, which has to follow the version change.
        BuildNotificationTables();
        EXPECT_EQ(GetCalendarIndexToIdentifier().size(), c.count) << c.version;
        EXPECT_EQ(GetCalendarIdentifierToIndex().size(), c.count) << c.version;
        EXPECT_EQ(GetCalendarIndexToIdentifier().at(0), "NSGregorianCalendar");
        EXPECT_EQ(GetCalendarIdentifierToIndex().at("NSJapaneseCalendar"), 6);
    }
    // The tables are still those of 10.3 here. Index 10 is the last of 11 and lies outside the 7
    // entries of version 3.2.
    EXPECT_EQ(GetCalendarIndexToIdentifier().at(10), "NSISO8601Calendar");
    SetSystemVersion(saved);
    BuildNotificationTables();
}
} // namespace
