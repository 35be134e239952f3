// The folder archive unpacker on arbitrary bytes: unpacks into a fresh
// folder and aborts when anything appears beside it.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/FolderArchive.h"
#include "fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // root/in.qar and root/target/ are all that may exist afterwards
    const fs::path root = fuzzScratchFolder() / "run";
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root / "target", ec);
    const fs::path archive = root / "in.qar";
    writeFuzzInput(archive, data, size);

    unpackFolderArchive(String(archive.c_str()), String((root / "target").c_str()));

    for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
        const fs::path name = entry.path().filename();
        if (name != "in.qar" && name != "target")
            std::abort();
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(fuzzScratchFolder())) {
        if (entry.path().filename() != "run")
            std::abort();
    }
    for (auto it = fs::recursive_directory_iterator(root / "target"); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_symlink())
            std::abort();
    }
    fs::remove_all(root, ec);
    return 0;
}
