/*
 * Runs a helper program as a child, gathers what it writes through a pipe until the pipe closes,
 * then collects its exit status. The parent waits in short slices so that it can compare the clock
 * and the child's resident memory with the limits between reads; a breach or a system error ends
 * with the child killed and reaped. The last two functions belong to the child's side:
 * beginReaderProcess has to run before anything prints, since it separates the answer's descriptor
 * from standard output, and writeReaderAnswer then sends the bytes to that descriptor.
 */
#include "platform/ReaderProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#if defined(__SANITIZE_ADDRESS__)
#define ZARN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARN_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

using Clock = std::chrono::steady_clock;

// How often the process's memory is looked at while it says nothing.
constexpr int kWatchMilliseconds = 20;

// Multiplies the second field of statm, the resident pages, by the page size: 25600 pages of 4096
// bytes are 104857600 bytes. When the file cannot be opened or parsed the result is 0, which the
// caller's comparison takes as under the limit.
uint64_t residentBytes(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", int(pid));
    std::FILE* file = std::fopen(path, "r");
    if (!file)
        return 0;
    unsigned long long size = 0, resident = 0;
    const int read = std::fscanf(file, "%llu %llu", &size, &resident);
    std::fclose(file);
    return read == 2 ? uint64_t(resident) * uint64_t(sysconf(_SC_PAGESIZE)) : 0;
}

std::string megabytes(uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// Rounds up, so 1500 ms reads as 2 seconds and a limit of 1 ms does not read as 0 seconds.
std::string seconds(int64_t milliseconds)
{
    const int64_t whole = (milliseconds + 999) / 1000;
    return std::to_string(whole) + (whole == 1 ? " second" : " seconds");
}

// The child is ended and waited for.
void endChild(pid_t pid)
{
    kill(pid, SIGKILL);
    int status = 0;
    // The wait reaps the killed child so that no zombie stays; an interrupted wait is repeated,
    // another error ends the loop.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

// Time grows by whole MiB and memory by the byte: a file of 100 MiB gets 260000 ms and 1024 + 4800
// = 5824 MiB, while one under 1 MiB gets exactly a minute.
ReaderLimits readerLimitsFor(uint64_t size)
{
    ReaderLimits limits;
    const uint64_t megabytesOfFile = size >> 20;
    limits.milliseconds = 60000 + int64_t(megabytesOfFile) * 2000;
    limits.memoryBytes = (uint64_t(1) << 30) + size * 48;
    return limits;
}

bool runReaderProcess(const std::vector<std::string>& arguments, const ReaderLimits& limits,
                      std::vector<unsigned char>& answer, std::string& reason)
{
    answer.clear();
    if (arguments.empty()) {
        reason = "No reader program was named";
        return false;
    }
    int pipeEnds[2];
    // Close-on-exec keeps both pipe ends out of the started program, except for the copy made on
    // its descriptor 1.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        reason = std::string("The reader could not be started: ") + std::strerror(errno);
        return false;
    }

    // no shell: the path goes to the program as one argument
    std::vector<char*> argv;
    // The pointers lead into the strings of arguments, which must stay unchanged until posix_spawn
    // returns.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno, and takes argv[0] as a path
    // without searching PATH.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end of its own, read could not report the end of the answer.
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        reason = "The reader " + arguments[0] + " could not be started: " + std::strerror(spawned);
        return false;
    }

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limits.milliseconds);
    std::string problem;
    bool open = true;
    int status = 0;
    bool ended = false;
    unsigned char buffer[65536];
    // Set one watch period back, so the first pass already looks at the memory.
    Clock::time_point watched = Clock::now() - std::chrono::milliseconds(kWatchMilliseconds);
    while (problem.empty() && !ended) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            problem = "The file could not be read within " + seconds(limits.milliseconds);
            break;
        }
        if (now - watched >= std::chrono::milliseconds(kWatchMilliseconds)) {
            watched = now;
            if (residentBytes(pid) > limits.memoryBytes) {
                problem = "The file could not be read within " + megabytes(limits.memoryBytes) + " of memory";
                break;
            }
        }
        // The cast drops the fraction, so 1 is added: with 0.4 ms left the poll waits 1 ms instead
        // of spinning on 0.
        const int64_t wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        if (open) {
            pollfd heard{pipeEnds[0], POLLIN, 0};
            const int ready = poll(&heard, 1, int(wait < kWatchMilliseconds ? wait : kWatchMilliseconds));
            if (ready < 0 && errno != EINTR) {
                problem = std::string("The reader could not be heard: ") + std::strerror(errno);
                break;
            }
            if (ready > 0) {
                const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
                if (got > 0) {
                    // Tested before the bytes are appended, so the answer does not grow past the
                    // limit.
                    if (answer.size() + size_t(got) > limits.memoryBytes) {
                        problem = "The reader answered more than " + megabytes(limits.memoryBytes);
                        break;
                    }
                    answer.insert(answer.end(), buffer, buffer + got);
                } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                    open = false;
                }
            }
            continue;
        }
        // the answer is complete: the process is ending
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            ended = true;
        } else if (done < 0 && errno != EINTR) {
            problem = std::string("The reader could not be waited for: ") + std::strerror(errno);
            break;
        } else {
            // A child that closed its output may still run on, so it is asked after once a
            // millisecond while the deadline and memory tests above continue.
            const timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
        }
    }
    close(pipeEnds[0]);
    if (!ended) {
        endChild(pid);
        answer.clear();
        reason = problem;
        return false;
    }
    if (WIFSIGNALED(status)) {
        answer.clear();
        reason = "The file could not be read: its reader stopped on signal " + std::to_string(WTERMSIG(status));
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        answer.clear();
        reason = "The file could not be read: its reader failed (status " + std::to_string(WEXITSTATUS(status)) + ")";
        return false;
    }
    return true;
}

int beginReaderProcess(uint64_t memoryBytes)
{
    // a reader outliving the program has no one to answer
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The copy has to be made before dup2 replaces descriptor 1, or the pipe would be lost. Asking
    // for 3 or higher keeps it off the standard descriptors.
    const int answer = fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (answer < 0 || dup2(2, 1) < 0)
        return -1;
#ifndef ZARN_ADDRESS_SANITIZER
    // (the sanitizer's shadow memory alone is larger than any such limit)
    rlimit limit{rlim_t(memoryBytes), rlim_t(memoryBytes)};
    setrlimit(RLIMIT_AS, &limit);
#else
    (void)memoryBytes;
#endif
    return answer;
}

bool writeReaderAnswer(int descriptor, const std::vector<unsigned char>& answer)
{
    // write may take fewer bytes than offered, so the loop goes on from where it stopped. An empty
    // answer succeeds without a write.
    size_t written = 0;
    while (written < answer.size()) {
        const ssize_t put = write(descriptor, answer.data() + written, answer.size() - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        written += size_t(put);
    }
    return true;
}
