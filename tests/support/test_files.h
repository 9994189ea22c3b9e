// Files on disk for the tests that look at what a write left there: whole
// files written and read, what stands at a name, the names in the working
// directory, a file-size limit and a forked child to run a write in.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>

#include <ctime>
#include <functional>
#include <set>
#include <string>

// Writes bytes as the whole file name, made or emptied first.
void test_file_write(const char* name, const std::string& bytes);

// The whole file name, or "" where it cannot be read.
std::string test_file_read(const char* name);

// The names in the working directory.
std::set<std::string> test_dir_names();

// What stands at a name, as lstat sees it: the same thing, unchanged.
struct FileIdentity {
    bool exists;
    dev_t dev;
    ino_t ino;
    mode_t mode;
    off_t size;
    timespec mtime;
};

FileIdentity file_identity_of(const char* name);
bool operator==(const FileIdentity& a, const FileIdentity& b);

// A file-size limit: a write past it fails with EFBIG and raises SIGXFSZ,
// which is ignored or, at its default, ends the process. Both come back
// when the limit goes out of scope.
struct FileSizeLimit {
    FileSizeLimit(rlim_t bytes, void (*on_signal)(int));
    ~FileSizeLimit();
    rlimit before{};
    void (*handler)(int);
    bool got = false;
    bool set = false;
};

// Runs fn in a forked child that ends with _exit (gtest's exit never runs
// there), 0 when fn returns; what fn writes to the descriptor it is given
// comes back in *said. Gives the child's wait status.
int test_child_run(const std::function<void(int out)>& fn, std::string* said = nullptr);
