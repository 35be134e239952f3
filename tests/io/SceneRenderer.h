/*
 * Starts POV-Ray as a child process, waits for it and turns the picture it wrote into pixels a
 * test can count. renderPov() gathers the program's printed output first and then hands the image
 * to readPpm(), so the log is there even when no picture is. The ok flag needs a zero exit code, a
 * readable image and the expected size together, and differingFrom() is meaningful once ok is
 * true.
 */
#pragma once

// POV-Ray run on a scene file (no shell: each path is one argument), 64 x 48
// without display, and the image it made.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zarn::test {

inline const char* const kPovRay = "/usr/bin/povray";

inline bool haveRenderer() { return access(kPovRay, X_OK) == 0; }

struct RenderedImage {
    bool ok = false;
    std::string log; // what POV-Ray printed
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;

    // The pixels that differ from (r, g, b) by more than 8 in a channel.
    int differingFrom(int r, int g, int b) const
    {
        // Bytes widen to int before the subtraction, so darker pixels give negative differences
        // that abs() folds: against black, (9, 0, 0) counts and (8, 8, 8) does not.
        int count = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            if (std::abs(rgb[i] - r) > 8 || std::abs(rgb[i + 1] - g) > 8 || std::abs(rgb[i + 2] - b) > 8)
                ++count;
        return count;
    }
};

// Reads a binary PPM (P6, 8 bits), skipping comment lines.
inline bool readPpm(const std::string& path, RenderedImage& image)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    if (magic != "P6")
        return false;
    int values[3] = {0, 0, 0};
    for (int k = 0; k < 3 && in;) {
        in >> std::ws;
        if (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            continue;
        }
        in >> values[k++];
    }
    // Exactly one whitespace byte separates the header from the pixels; skipping more could eat
    // pixel bytes such as 0x20.
    in.get();
    if (values[2] != 255 || values[0] <= 0 || values[1] <= 0)
        return false;
    image.width = values[0];
    image.height = values[1];
    image.rgb.resize(size_t(image.width) * size_t(image.height) * 3);
    in.read(reinterpret_cast<char*>(image.rgb.data()), std::streamsize(image.rgb.size()));
    return bool(in);
}

inline RenderedImage renderPov(const std::string& scenePath, const std::string& imagePath)
{
    RenderedImage image;
    std::error_code ignored;
    // Without this, an image left by an earlier run could pass for the result of a failed one.
    std::filesystem::remove(imagePath, ignored);
    const std::string logPath = imagePath + ".log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the open of descriptor 1, so that errors land in the same log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string program = kPovRay;
    std::string input = "+I" + scenePath;
    std::string output = "+O" + imagePath;
    std::string format = "+FP", width = "+W64", height = "+H48", display = "-D", pause = "-P";
    char* argv[] = {program.data(), input.data(),   output.data(), format.data(), width.data(),
                    height.data(),  display.data(), pause.data(),  nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // A failed spawn leaves no child, so the wait is skipped.
    const bool finished =
        spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::ifstream log(logPath, std::ios::binary);
    image.log.assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    image.ok = finished && readPpm(imagePath, image) && image.width == 64 && image.height == 48;
    return image;
}

} // namespace zarn::test
