#pragma once

// Where the tests find what the build and the checkout hold. These are the
// only functions that know the checkout's and the build folder's absolute
// paths: every other test source names folders through them, so that it
// compiles to the same object in any checkout and a clone in another folder
// finds it in the compiler cache.

#include <string>

// The default data folder the build makes (<build>/Data).
std::string DefaultDataFolder();
// The descriptions the default data is made from (Data/Default).
std::string DefaultDataSourceFolder();
// The checkout's Tests folder (sources, goldens, hand-written data).
std::string TestsSourceFolder();
// The build folder's Tests folder (test programs, built test data; each
// test folder's outputs lie below its own path there).
std::string TestsBuildFolder();
