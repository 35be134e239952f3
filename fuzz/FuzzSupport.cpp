/*
 * Gives the fuzz targets one private folder per process and writes an input to a path they name.
 * The folder is a function-local static, made at the first call and removed with its contents at
 * normal exit; an abort leaves it behind.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct ScratchFolder {
    fs::path path;
    ScratchFolder()
    {
        // memory-backed when the system has it: the targets write files per input
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "zarn-fuzz-XXXXXX").string();
        // mkdtemp fills in the Xs in place, so it needs a writable, zero-terminated copy.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (!mkdtemp(name.data()))
            std::abort();
        path = name.data();
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

} // namespace

const fs::path& fuzzScratchFolder()
{
    static ScratchFolder folder;
    return folder.path;
}

void writeFuzzInput(const fs::path& path, const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    // An empty input still leaves an empty file; data is not read then and may be null.
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
}
