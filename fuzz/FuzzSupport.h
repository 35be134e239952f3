#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

// A fresh folder in memory (/dev/shm) or else the system's temporary folder, made once per process
// and removed at exit.
const std::filesystem::path& fuzzScratchFolder();

// Writes the bytes to path, replacing what was there.
void writeFuzzInput(const std::filesystem::path& path, const uint8_t* data, size_t size);
