// A fixture for tests of the game's own files: a fresh temporary folder at
// the front of the search path, so that the files a test puts there are
// found before the game's data, and gone again after the test.
#pragma once

#include <gtest/gtest.h>

#include <physfs.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_support.h"

class SearchPathFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(test_app(), nullptr) << "no display or assets";
        dir = test_temp_dir("assets");
        ASSERT_FALSE(dir.empty());
        ASSERT_NE(PHYSFS_mount(dir.c_str(), nullptr, 0), 0); // searched first
    }

    void TearDown() override
    {
        PHYSFS_unmount(dir.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    std::string at(const char* name) const { return dir + "/" + name; }

    // Puts the bytes of a file into the folder.
    bool file_write(const char* name, const std::string& bytes)
    {
        std::ofstream out(at(name), std::ios::binary);
        out << bytes;
        out.close();
        return bool(out);
    }

    std::string dir;
};
