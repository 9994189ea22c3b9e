// Shared set-up for the tests: the game library started once, a real window
// (under Xvfb in CI) and a real App record built by the game's own set-up
// step in the data directory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct App;

// Starts Allegro, its addons and the virtual file system once per process.
void test_libraries_start();

// The App record made by app_init in the data directory (window, fonts,
// cursor, icon, keyboard, mouse, queues); made once per process. The update
// timer is stopped so ticks do not pile up.
App* test_app();

// Loads the play world's images and fixed entities once (scene_create in the
// data directory); true when they are there.
bool test_scene();

// How long a test waits for something that is to come before it takes the
// wait for a hang: far past what it needs on two busy cores, as a deadline
// that only detects a hang.
constexpr double TEST_HANG_SECONDS = 60;

// Moves the system's pointer to window position (x, y) of the test window and
// waits until the game library reports it there; false when it never does.
bool test_pointer_warp(int x, int y);

// A fresh empty directory under the system's temporary folder.
std::string test_temp_dir(const char* tag);

// Runs fn with the working directory set to dir, then goes back.
template <class Fn>
void test_in_dir(const std::string& dir, Fn fn);

bool test_chdir(const std::string& dir);

// Runs fn and ends the whole test run with a message when it has not
// returned after 10 s, far beyond what it needs: a call that waits on a FIFO
// never returns, and there is no way to take it back.
void test_returns_promptly(const char* what, const std::function<void()>& fn);
// The same with a deadline of its own, for a call that is meant to wait.
void test_returns_within(int seconds, const char* what, const std::function<void()>& fn);
std::string test_cwd();

// The resident memory (VmRSS), its peak (VmHWM) or the data (VmData) of a
// process (this one, or a pid), in bytes; -1 when it has none (a process
// that has ended).
int64_t test_memory_of(const char* field, const std::string& process = "self");

template <class Fn>
void test_in_dir(const std::string& dir, Fn fn)
{
    std::string back = test_cwd();
    test_chdir(dir);
    fn();
    test_chdir(back);
}
