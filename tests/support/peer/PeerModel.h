#pragma once

// The peer reader (tests/support/peer, built on assimp) run on a file: what
// it saw, for the round-trip and peer checks of the interchange formats.

#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef ZARN_PEER_PROGRAM
#error "ZARN_PEER_PROGRAM names the peer reader program"
#endif

extern char** environ;

namespace zarn::test {

struct PeerModel {
    bool loaded = false;
    std::string error; // the peer's standard output when it failed
    int meshes = 0;
    std::map<int, int> facesBySize; // corner count -> faces
    std::vector<std::vector<std::array<float, 3>>> faces;
    // per face of a mesh with texture coordinates (index into faces), its
    // corners' (u, v)
    std::map<size_t, std::vector<std::array<float, 2>>> texcoords;
    std::vector<std::string> materials;
    std::vector<int> faceMaterials; // per face, its mesh's index into materials
    int upAxis = -1;                // the axis the file states as up (0 X, 1 Y, 2 Z), -1 none
    int upSign = 1;

    int faceCount() const
    {
        int total = 0;
        for (const auto& entry : facesBySize)
            total += entry.second;
        return total;
    }
};

// The area of a flat polygon given by its corners (arrays of three
// coordinates), in any plane.
template <class Point>
double polygonArea(const std::vector<Point>& corners)
{
    double n[3] = {0.0, 0.0, 0.0};
    for (size_t i = 0; i < corners.size(); ++i) {
        const Point& a = corners[i];
        const Point& b = corners[(i + 1) % corners.size()];
        n[0] += (double(a[1]) - double(b[1])) * (double(a[2]) + double(b[2]));
        n[1] += (double(a[2]) - double(b[2])) * (double(a[0]) + double(b[0]));
        n[2] += (double(a[0]) - double(b[0])) * (double(a[1]) + double(b[1]));
    }
    return 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

// Runs a peer program with the arguments (no shell: each is one argument)
// and parses what it printed in the form of the peer reader.
inline PeerModel runPeer(std::vector<std::string> arguments)
{
    PeerModel model;
    int pipeEnds[2];
    if (arguments.empty() || pipe(pipeEnds) != 0)
        return model;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, arguments[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string output;
    char buffer[65536];
    ssize_t got = 0;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        model.error = output;
        return model;
    }
    model.loaded = true;

    int meshMaterial = -1;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        std::vector<std::string> words;
        size_t w = 0;
        while (w < line.size()) {
            const size_t space = line.find(' ', w);
            const size_t stop = space == std::string::npos ? line.size() : space;
            words.push_back(line.substr(w, stop - w));
            w = stop + 1;
        }
        if (words.empty())
            continue;
        if (words[0] == "meshes" && words.size() == 2) {
            model.meshes = std::stoi(words[1]);
        } else if (words[0] == "sizes") {
            for (size_t i = 1; i < words.size(); ++i) {
                const size_t colon = words[i].find(':');
                model.facesBySize[std::stoi(words[i].substr(0, colon))] = std::stoi(words[i].substr(colon + 1));
            }
        } else if (words[0] == "material" && line.size() >= 9) {
            model.materials.push_back(line.substr(9));
        } else if (words[0] == "mesh" && words.size() == 2) {
            meshMaterial = std::stoi(words[1]);
        } else if (words[0] == "up" && words.size() == 3) {
            model.upAxis = std::stoi(words[1]);
            model.upSign = std::stoi(words[2]);
        } else if (words[0] == "uv" && !model.faces.empty()) {
            std::vector<std::array<float, 2>> corners;
            for (size_t i = 1; i + 1 < words.size(); i += 2) {
                std::array<float, 2> t{};
                for (int k = 0; k < 2; ++k)
                    std::from_chars(words[i + size_t(k)].data(),
                                    words[i + size_t(k)].data() + words[i + size_t(k)].size(), t[size_t(k)]);
                corners.push_back(t);
            }
            model.texcoords[model.faces.size() - 1] = corners;
        } else if (words[0] == "face") {
            std::vector<std::array<float, 3>> face;
            for (size_t i = 1; i + 2 < words.size(); i += 3) {
                std::array<float, 3> p{};
                for (int k = 0; k < 3; ++k) {
                    const std::string& word = words[i + size_t(k)];
                    std::from_chars(word.data(), word.data() + word.size(), p[size_t(k)]);
                }
                face.push_back(p);
            }
            model.faces.push_back(face);
            model.faceMaterials.push_back(meshMaterial);
        }
    }
    return model;
}

// The peer reader (assimp) on path.
inline PeerModel readWithPeer(const std::string& path) { return runPeer({ZARN_PEER_PROGRAM, path}); }

} // namespace zarn::test
