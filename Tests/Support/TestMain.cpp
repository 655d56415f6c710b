#include "Runtime/Audio/Kit/AudioKitEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Before any thread starts and before OpenAL Soft reads its settings: a
    // test run has no sound card (a fresh process may choose another driver).
    AudioKitEnvironment::UseNullDeviceUnlessSet();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
