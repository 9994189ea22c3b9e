// What the fuzz targets share: their checks, and a working directory of
// their own for the score files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_support.h"

// A failed check prints what went wrong and aborts, which libFuzzer reports
// as a crash with the input that caused it.
#define FUZZ_CHECK(cond, ...)                                                                                          \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "check failed: %s: ", #cond);                                                         \
            std::fprintf(stderr, __VA_ARGS__);                                                                         \
            std::fprintf(stderr, "\n");                                                                                \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

// Makes a fresh temporary directory the working directory, removed again
// when the process exits normally. False when it could not be made.
inline bool fuzz_work_dir_enter(const char* tag)
{
    static std::string dir;
    dir = test_temp_dir(tag);
    if (dir.empty() || !test_chdir(dir))
        return false;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    });
    return true;
}
