#pragma once

// A reader program run apart from Zarn, so that a library that crashes,
// hangs or eats memory on a damaged file takes down only that process. The
// program is started without a shell, with an argument list; it writes its
// answer on its standard output (which is a pipe) and ends. It runs under a
// time limit and a memory limit: the program is told the memory limit and
// applies it to itself with setrlimit where it can, and the caller watches
// its resident memory all the same (sanitizer builds reserve address space
// that RLIMIT_AS would count), ending it past either limit.

#include <cstdint>
#include <string>
#include <vector>

struct ReaderLimits {
    int64_t milliseconds = 60000;
    uint64_t memoryBytes = uint64_t(2) << 30;
};

// The limits for reading a file of size bytes: a minute and 1 GiB, and 2 s
// and 48 bytes more per MB of file.
ReaderLimits readerLimitsFor(uint64_t size);

// Runs program with arguments (program path first) and collects what it
// writes, at most limits.memoryBytes of it. True when it ended by itself with
// status 0; false with the reason (it could not start, ended on a signal or
// with another status, ran past a limit, answered too much) otherwise, the
// process gone either way.
bool runReaderProcess(const std::vector<std::string>& arguments, const ReaderLimits& limits,
                      std::vector<unsigned char>& answer, std::string& reason);

// What a reader program does first: asks to end with the program that
// started it; moves its answer off standard output (the descriptor returned)
// and points standard output at standard error, so that a library's prints
// cannot mix into the answer; and applies the memory limit in bytes to
// itself where the build allows it. -1 when standard
// output cannot be kept.
int beginReaderProcess(uint64_t memoryBytes);

// Writes the whole answer onto the descriptor; false when it cannot.
bool writeReaderAnswer(int descriptor, const std::vector<unsigned char>& answer);
