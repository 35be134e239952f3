/*
 * Gives a test its own temporary directory for as long as a ScratchFolder object lives, with
 * helpers that write, read back and list files there. Paths for the helpers come from path() or
 * the / operator, so they must not be used after the object is gone.
 */
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

// A fresh folder for one test, removed with everything in it at the end.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zarn-test-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        // mkdtemp replaces the X characters in place, so it needs a writable buffer ending in a
        // null; if it fails, path_ stays empty.
        name.push_back(0);
        if (mkdtemp(name.data()))
            path_ = name.data();
    }
    ~ScratchFolder()
    {
        // A failed removal is reported in ec rather than thrown out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline std::string readWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeWholeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Every path under root, relative to it, with "/" after folders, sorted.
inline std::vector<std::string> listTree(const std::filesystem::path& root)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::string name = it->path().lexically_relative(root).generic_string();
        if (it->is_directory())
            name += "/";
        names.push_back(name);
    }
    // Directory iteration has no fixed order; sorting lets a test compare the list with a literal
    // one.
    std::sort(names.begin(), names.end());
    return names;
}
