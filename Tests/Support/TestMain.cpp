#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // What the tests write to temporary folders goes with the run.
    TemporaryRoot temporaryRoot;
    return RUN_ALL_TESTS();
}
