#pragma once

// Shared by the file and folder tests: a fresh temporary folder per test and
// the shared log recorder.

#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Makes a fresh folder for each test and removes it with everything in it
// afterwards.
class TemporaryFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = MakeTemporaryFolder("file-test");
        ASSERT_FALSE(m_Folder.empty());
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    // An absolute path inside the temporary folder.
    std::string Path(const std::string& relative) const { return m_Folder + "/" + relative; }

    // Writes a file directly, bypassing the code under test.
    void MakeFile(const std::string& relative, const std::string& content = "x") const
    {
        std::ofstream(Path(relative), std::ios::binary) << content;
    }

    std::string m_Folder;
};
