/*
 * Turns four folder paths fixed at compile time by ORVEX_ macros into strings for other test
 * sources.
 */
#include "Tests/Support/TestPaths.h"

std::string DefaultDataFolder()
{
    return ORVEX_DEFAULT_DATA_DIR;
}

std::string DefaultDataSourceFolder()
{
    return ORVEX_DEFAULT_DATA_SOURCE_DIR;
}

std::string TestsSourceFolder()
{
    return ORVEX_TESTS_SOURCE_DIR;
}

std::string TestsBuildFolder()
{
    return ORVEX_TESTS_BUILD_DIR;
}
