/*
 * Turns a folder tree into the bytes of one archive in two passes. The first walks the tree
 * recursively and gathers name and content pairs, stopping at the first failure with its reason.
 * The second joins them into one buffer, which is written only once it is complete. All file
 * contents are therefore held in memory together, and a failed walk never touches the archive
 * path.
 */
#include "tools/FolderArchiveWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "core/AtomicFile.h"
#include "core/FolderArchive.h"

namespace fs = std::filesystem;

namespace {

struct Record {
    std::string name;
    std::string data;
};

// Appends n as four bytes, lowest first, whatever the host's byte order: 300 (0x12C) becomes 2C 01
// 00 00.
void putLength(std::string& out, uint32_t n)
{
    for (int k = 0; k < 4; ++k)
        out += char((n >> (8 * k)) & 0xFF);
}

// Collects the records of folder; prefix is its path inside the archive.
bool collect(const fs::path& folder, const std::string& prefix, std::vector<Record>& records, std::string* error)
{
    std::error_code ec;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind('.', 0) != 0)
            entries.push_back(it->path());
    }
    if (ec) {
        *error = folder.string() + ": " + ec.message();
        return false;
    }
    // Directory iteration order is unspecified, so the archive's record order rests on this sort.
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
        // The 4 spare characters leave room for the ".qar" that an empty folder's name gains
        // below. Backslashes are refused because "/" is the separator here.
        const std::string name = prefix + entry.filename().string();
        if (name.find('\\') != std::string::npos || name.size() + 4 > size_t(folderArchiveMaxName)) {
            *error = name + ": the name cannot be stored";
            return false;
        }
        if (fs::is_directory(entry, ec)) {
            const size_t before = records.size();
            if (!collect(entry, name + "/", records, error))
                return false;
            // An unchanged count means nothing below was packed, so a folder "a/b" holding only
            // dot files still leaves a record "a/b.qar".
            if (records.size() == before)
                records.push_back({name + ".qar", "EMTY"});
            continue;
        }
        if (!fs::is_regular_file(entry, ec))
            continue;
        std::ifstream in(entry, std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            *error = entry.string() + ": cannot be read";
            return false;
        }
        // Lengths are stored in 32 bits; a larger size would be cut by the cast when the record is
        // written.
        if (data.size() > UINT32_MAX) {
            *error = entry.string() + ": larger than 4 GB";
            return false;
        }
        records.push_back({name, std::move(data)});
    }
    return true;
}

} // namespace

bool writeFolderArchive(const std::string& folder, const std::string& archive, std::string* error)
{
    std::string reason;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        *error = folder + ": not a folder";
        return false;
    }
    std::vector<Record> records;
    if (!collect(folder, "", records, &reason)) {
        *error = reason;
        return false;
    }

    std::string bytes;
    if (records.empty())
        bytes = "EMTY";
    // A file "a.txt" containing "hi" takes 4 + 4 + 5 + 4 + 2 = 19 bytes.
    for (const Record& r : records) {
        bytes += "FILE";
        putLength(bytes, uint32_t(r.name.size()));
        bytes += r.name;
        putLength(bytes, uint32_t(r.data.size()));
        bytes += r.data;
    }
    String failure;
    const bool written = writeFileAtomically(
        String(archive.c_str()),
        [&](std::FILE* file) { return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(); }, &failure);
    if (!written)
        *error = archive + ": " + failure.text();
    return written;
}
