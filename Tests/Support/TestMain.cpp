#include "Runtime/Audio/Kit/AudioKitEnvironment.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Before any thread starts and before OpenAL Soft reads its settings: a
    // test run has no sound card (a fresh process may choose another driver).
    AudioKitEnvironment::UseNullDeviceUnlessSet();
    testing::InitGoogleTest(&argc, argv);
    // What the tests write to temporary folders goes with the run.
    TemporaryRoot temporaryRoot;
    return RUN_ALL_TESTS();
}
