#pragma once

// What the golden comparisons (pictures, audio buffers) share: where goldens
// live, where a failure's output goes and how goldens are rewritten.
//
// - Goldens are kept under Tests/<area>/Golden/<name>.<extension>.
// - The output folder is $ORVEX_GOLDEN_OUTPUT_DIR when set, else
//   "GoldenOutput/<area>" beside the test executable (in the build tree).
// - Goldens are only ever written on request: ORVEX_UPDATE_GOLDENS=1 in the
//   environment (tools/update-goldens.sh sets it for every test whose name
//   contains "Golden"). Even then a golden that matches is left as it is, and
//   one that does not is replaced only when its test passes: its comparison
//   then passes and stages the actual form (StageUpdate), and the test main
//   replaces the golden when the test ends passed (FinishTestUpdates). A test
//   that fails, in its own process or in a fresh process it started, leaves
//   its goldens alone.

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace GoldenFiles
{
bool UpdateRequested();
std::string GoldenPath(const std::string& area, const std::string& name, const std::string& extension);
std::string OutputFolder(const std::string& area);

// For a comparison that failed in update mode: write(path) writes the actual
// form to a staging file in the test process's temporary root, which is
// noted to replace goldenPath when the running test passes, and the result
// is a success. The failure as it came, with the reason, when nothing could
// be staged (no temporary root, or the write failed).
testing::AssertionResult StageUpdate(const std::string& goldenPath, testing::AssertionResult failure,
                                     const std::function<bool(const std::string& path)>& write);

// Called by the test main as each test ends, in the test's own process:
// every golden staged since the last call is replaced by its staged form
// when the test passed (each printed as "[golden] wrote <path>"), else left
// as it is ("[golden] kept <path>"). Nothing staged, nothing printed.
void FinishTestUpdates(bool testPassed);
} // namespace GoldenFiles
