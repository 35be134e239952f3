// Build tool: packs a folder into a folder archive.
//   zarn_pack_archive <folder> <archive.qar>
#include <cstdio>
#include <string>

#include "tools/FolderArchiveWriter.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> <archive.qar>\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!writeFolderArchive(argv[1], argv[2], &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
