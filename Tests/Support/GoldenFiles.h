#pragma once

// What the golden comparisons (pictures, audio buffers) share: where goldens
// live, where a failure's output goes and whether goldens are rewritten.
//
// - Goldens are kept under Tests/<area>/Golden/<name>.<extension>.
// - The output folder is $ORVEX_GOLDEN_OUTPUT_DIR when set, else
//   "GoldenOutput/<area>" beside the test executable (in the build tree).
// - Goldens are only ever written on request: ORVEX_UPDATE_GOLDENS=1 in the
//   environment (tools/update-goldens.sh sets it for every test whose name
//   contains "Golden").

#include <string>

namespace GoldenFiles
{
bool UpdateRequested();
std::string GoldenPath(const std::string& area, const std::string& name, const std::string& extension);
std::string OutputFolder(const std::string& area);
} // namespace GoldenFiles
