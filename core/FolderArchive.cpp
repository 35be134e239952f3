#include "core/FolderArchive.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A sequential reader of the archive that knows how many bytes are left.
class ArchiveReader
{
public:
    explicit ArchiveReader(const fs::path& path)
    {
        std::error_code ec;
        if (!fs::is_regular_file(path, ec))
            return;
        file_ = std::fopen(path.c_str(), "rb");
        if (file_)
            left_ = fs::file_size(path, ec);
        if (ec)
            left_ = 0;
    }
    ~ArchiveReader()
    {
        if (file_)
            std::fclose(file_);
    }
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    uint64_t left() const { return left_; }

    bool read(void* out, size_t n)
    {
        if (!file_ || n > left_ || std::fread(out, 1, n, file_) != n) {
            left_ = 0;
            return false;
        }
        left_ -= n;
        return true;
    }

    bool readLength(uint32_t& n)
    {
        unsigned char b[4];
        if (!read(b, 4))
            return false;
        n = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }

    // Copies n bytes (at most the bytes left) to out, or drops them when out
    // is null; false when fewer than n were left.
    bool copy(uint64_t n, std::FILE* out)
    {
        const bool whole = n <= left_;
        uint64_t todo = whole ? n : left_;
        char buffer[65536];
        while (todo > 0) {
            const size_t chunk = todo < sizeof buffer ? size_t(todo) : sizeof buffer;
            if (!read(buffer, chunk))
                return false;
            if (out)
                std::fwrite(buffer, 1, chunk, out);
            todo -= chunk;
        }
        return whole;
    }

private:
    std::FILE* file_ = nullptr;
    uint64_t left_ = 0;
};

// True when path lies in folder or is folder (both resolved as far as they
// exist).
bool isInside(const fs::path& path, const fs::path& folder)
{
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(path, ec);
    if (ec)
        return false;
    const fs::path f = fs::weakly_canonical(folder, ec);
    if (ec)
        return false;
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty()) // trailing "/" of the folder
            continue;
        if (pi == p.end() || *pi != *fi)
            return false;
    }
    return true;
}

// The full path of a record name under base, or an empty path when the name
// is refused.
fs::path recordPath(const std::string& name, const fs::path& base)
{
    if (name.empty() || name.size() > size_t(folderArchiveMaxName) || name[0] == '/' ||
        name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return fs::path();
    const fs::path relative(name);
    for (const fs::path& part : relative) {
        if (part == "..")
            return fs::path();
    }
    const fs::path full = base / relative;
    if (!full.has_filename() || !isInside(full, base))
        return fs::path();
    return full;
}

// Reads one archive into target; returns the nested archives it wrote.
std::vector<fs::path> unpackRecords(const fs::path& archive, const fs::path& target)
{
    std::vector<fs::path> nested;
    ArchiveReader reader(archive);
    char tag[4];
    while (reader.read(tag, 4)) {
        if (std::memcmp(tag, "EMTY", 4) == 0) {
            makeDirectoryPath(String(target.c_str()));
            continue;
        }
        if (std::memcmp(tag, "FILE", 4) != 0)
            continue;

        // name
        uint32_t nameLength = 0;
        if (!reader.readLength(nameLength) || nameLength > reader.left())
            break;
        fs::path full;
        if (nameLength <= uint32_t(folderArchiveMaxName)) {
            std::string name(nameLength, '\0');
            if (!reader.read(name.data(), nameLength))
                break;
            full = recordPath(name, target);
        } else if (!reader.copy(nameLength, nullptr)) {
            break;
        }

        // data
        uint32_t dataLength = 0;
        if (!reader.readLength(dataLength))
            break;
        std::FILE* out = nullptr;
        if (!full.empty()) {
            std::error_code ec;
            fs::create_directories(full.parent_path(), ec);
            if (!fs::is_directory(full, ec))
                out = std::fopen(full.c_str(), "wb");
        }
        const bool whole = reader.copy(dataLength, out);
        if (out) {
            std::fclose(out);
            if (full.extension() == ".qar")
                nested.push_back(full);
        }
        if (!whole)
            break;
    }
    return nested;
}

} // namespace

void unpackFolderArchive(const String& archive, const String& target)
{
    // Depth first, as if each nested archive were unpacked by a call of its
    // own right after its parent, but without recursion: each level is a
    // list of archives still to unpack.
    struct Level {
        std::vector<fs::path> archives;
        size_t next;
    };
    std::vector<Level> levels;
    levels.push_back({unpackRecords(fs::path(archive.text()), fs::path(target.text())), 0});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.archives.size()) {
            levels.pop_back();
            continue;
        }
        const fs::path inner = level.archives[level.next++];
        if (levels.size() > size_t(folderArchiveMaxNesting))
            continue;
        fs::path folder = inner;
        folder.replace_extension();
        std::vector<fs::path> found = unpackRecords(inner, folder);
        std::error_code ec;
        fs::remove(inner, ec);
        levels.push_back({std::move(found), 0});
    }
}

void makeDirectoryPath(const String& path)
{
    std::error_code ec;
    const fs::path folder(path.text());
    if (folder.empty() || fs::is_directory(folder, ec))
        return;
    fs::create_directories(folder, ec);
}

String uniqueTempFileName(const String& folder, const String& extension)
{
    String base(folder);
    base.terminate();
    const int32_t n = base.length();
    if (n == 0 || (base[n - 1] != '/' && base[n - 1] != '\\'))
        base += "/";
    for (;;) {
        String name = base + "TEMP_";
        for (int k = 0; k < 10; ++k)
            name += char('a' + std::rand() % 26);
        name += ".";
        name += extension;
        std::error_code ec;
        const fs::file_status status = fs::status(fs::path(name.text()), ec);
        if (!fs::exists(status) || fs::is_directory(status))
            return name;
    }
}
