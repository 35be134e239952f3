/*
 * Fills a missing user data folder and returns which route was taken. A folder that already exists
 * is left as it is. Otherwise an earlier version's tree, if found, is copied in before the update
 * archive is unpacked; without one, only the other archive is.
 */
#include "core/UserDataInstall.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/FolderArchive.h"

namespace fs = std::filesystem;

const char* const userDataArchiveName = "User_Data_Folder.qar";
const char* const userDataUpdateArchiveName = "User_Data_Folder_Update_240.qar";
const char* const previousUserDataFolderName = "2.3-x64";

UserDataInstall installUserData(const String& userDataFolder, const String& resourcesFolder)
{
    std::error_code ec;
    const fs::path folder(userDataFolder.text());
    if (fs::is_directory(folder, ec))
        return UserDataInstall::Existing;
    makeDirectoryPath(userDataFolder);

    // the previous version's contents first, when it left any
    const fs::path previous = folder.parent_path().parent_path() / previousUserDataFolderName;
    bool copied = false;
    // With a trailing "/", the first parent_path only strips that slash: "/d/new/" gives "/d/new",
    // then "/d", so the folder tested is "/d/2.3-x64", a sibling.
    if (fs::is_directory(previous, ec)) {
        makeDirectoryPath(userDataFolder);
        const String from = String(previous.c_str()) + "/";
        std::printf("copying contents of %s into %s\n", from.text(), userDataFolder.text());
        std::fflush(stdout);
        fs::copy(previous, folder,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing,
                 ec);
        copied = true;
    }

    makeDirectoryPath(userDataFolder);
    const String archive = resourcesFolder + "/" + (copied ? userDataUpdateArchiveName : userDataArchiveName);
    unpackFolderArchive(archive, userDataFolder);
    return copied ? UserDataInstall::Updated : UserDataInstall::Unpacked;
}
