/*
 * Checks that setting up the object model leaves exactly 81 class IDs below kMaximumClassID with a
 * registration callback, and that one built class, NotificationManager, can be produced and then
 * looked up by its instance ID.
 */
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/NotificationManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

namespace
{
TEST(RegisterAllClassesTest, RegistersEightyOneCallbacksAndBuiltClassesCanBeProduced)
{
    InitializeObjectModelForTests();
    int withCallbacks = 0;
    for (ClassID classID = 0; classID < kMaximumClassID; ++classID)
        withCallbacks += Object::GetRegisterClassFunction(classID) != nullptr ? 1 : 0;
    EXPECT_EQ(withCallbacks, 81);

    ObjectHandle<NotificationManager> manager = ProduceForTest<NotificationManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(Object::LookupInstanceID(manager->GetInstanceID()), manager.get());
}
} // namespace
