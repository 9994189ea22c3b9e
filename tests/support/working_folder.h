// A fixture for tests of the files the game writes in its working
// directory: each test runs in a fresh temporary folder of its own, which
// is gone again after the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

class WorkingFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        back = test_cwd();
        dir = test_temp_dir("files");
        ASSERT_FALSE(dir.empty());
        ASSERT_TRUE(test_chdir(dir));
    }

    void TearDown() override
    {
        test_chdir(back);
        std::error_code ignored;
        // A test may have taken the folder's rights away.
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(dir, ignored);
    }

    // Empties the working directory for the next case of a table.
    void restart()
    {
        ASSERT_TRUE(test_chdir(back));
        std::filesystem::remove_all(dir);
        ASSERT_TRUE(std::filesystem::create_directory(dir));
        ASSERT_TRUE(test_chdir(dir));
    }

    std::string back;
    std::string dir;
};
