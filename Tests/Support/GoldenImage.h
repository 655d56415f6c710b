#pragma once

// Pixel-for-pixel comparison of a rendered picture with a PNG golden image
// kept under Tests/<area>/Golden/<name>.png.
//
// - A golden that is missing, unreadable, of another size, or with any pixel
//   different fails the comparison. The actual picture and, when a golden was
//   read, a difference picture (differing pixels magenta, equal ones the
//   actual colour at a quarter brightness) are then written to the output
//   folder, and the failure message names both files.
// - The output folder is $ORVEX_GOLDEN_OUTPUT_DIR when set, else
//   "GoldenOutput/<area>" beside the test executable (in the build tree).
// - Goldens are only ever written on request: with ORVEX_UPDATE_GOLDENS=1 in
//   the environment a comparison that fails passes instead, and its actual
//   picture replaces (or creates) the golden once the test has passed
//   (GoldenFiles.h); a golden that matches is left as it is.
//   tools/update-goldens.sh does that for every test whose name contains
//   "Golden".
//
// Pictures are compared as RGBA bytes; an RGB source (format 3) and an RGB
// golden read as alpha 255. A golden is read as its file stores it (any
// colour type, 16-bit channels as their high byte), without applying a gamma,
// sRGB or ICC chunk: a golden that an image tool saved again, adding such
// chunks, still matches, and a one-pixel edit is one differing pixel.

#include "Runtime/Graphics/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace GoldenImage
{
// The path of the golden of name in area (no check that it exists).
std::string GoldenPath(const std::string& area, const std::string& name);
// Where the actual and difference pictures of a failure go.
std::string OutputFolder(const std::string& area);

// Compares an image (rows bottom of the picture first, as ImageReference
// keeps them) with the golden.
testing::AssertionResult MatchesGolden(const std::string& area, const std::string& name, const ImageReference& actual);
// The comparison itself, with the golden's path and the output folder given.
testing::AssertionResult MatchesGoldenFile(const std::string& goldenPath, const std::string& outputFolder,
                                           const std::string& name, const ImageReference& actual);
// The same for tightly packed RGBA rows, bottom row first, as read back from
// a GL surface.
testing::AssertionResult MatchesGolden(const std::string& area, const std::string& name, int width, int height,
                                       const std::vector<uint8_t>& rgba);
} // namespace GoldenImage
