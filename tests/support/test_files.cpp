/*
 * Writes and reads whole files, records what lstat reports at a name so a test can tell it
 * unchanged, lowers the soft file-size limit for a scope, and runs code in a forked child whose
 * pipe output and wait status come back. FileSizeLimit saves the SIGXFSZ handler and the old limit
 * when built and puts both back when destroyed. test_child_run drains the pipe under a ten-second
 * watchdog before reaping the child.
 */
#include "support/test_files.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/test_support.h"

void test_file_write(const char* name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string test_file_read(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> test_dir_names()
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.insert(entry.path().filename().string());
    return names;
}

FileIdentity file_identity_of(const char* name)
{
    struct stat st;
    // A missing name gives the zeroed identity with exists false, so two missing names compare
    // equal.
    if (lstat(name, &st) != 0)
        return FileIdentity{};
    return FileIdentity{true, st.st_dev, st.st_ino, st.st_mode, st.st_size, st.st_mtim};
}

bool operator==(const FileIdentity& a, const FileIdentity& b)
{
    return a.exists == b.exists && a.dev == b.dev && a.ino == b.ino && a.mode == b.mode && a.size == b.size &&
           a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes, void (*on_signal)(int))
{
    handler = std::signal(SIGXFSZ, on_signal);
    got = getrlimit(RLIMIT_FSIZE, &before) == 0;
    rlimit lower = before;
    lower.rlim_cur = bytes;
    // If getrlimit fails, nothing is lowered and the destructor leaves the limit alone; set also
    // stays false when the new soft limit is refused.
    set = got && setrlimit(RLIMIT_FSIZE, &lower) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (got)
        setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);
}

int test_child_run(const std::function<void(int out)>& fn, std::string* said)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return -1;
    // Flushed before forking so stdio output buffered so far is not copied into the child and
    // written twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        fn(pipe_fds[1]);
        _exit(0);
    }
    // Closing the parent's write end lets read see end of file once the child exits.
    close(pipe_fds[1]);
    int status = -1;
    test_returns_promptly("the child", [&] {
        std::string got;
        char buffer[512];
        for (;;) {
            ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got.append(buffer, static_cast<size_t>(n));
        }
        if (said != nullptr)
            *said = got;
        // The pipe is drained before waiting so a child that writes more than the pipe holds
        // cannot block; a failed fork leaves pid at -1 and the status at -1.
        while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    });
    close(pipe_fds[0]);
    return status;
}
