#pragma once

#include "core/String.h"

// What installUserData found and did.
enum class UserDataInstall {
    Existing, // the folder was there: nothing done
    Updated,  // the previous version's folder copied, the update archive unpacked
    Unpacked, // the full archive unpacked
};

// File names of the shipped archives in the resources folder.
extern const char* const userDataArchiveName;       // "User_Data_Folder.qar"
extern const char* const userDataUpdateArchiveName; // "User_Data_Folder_Update_240.qar"
// The previous version's folder beside the user data folder.
extern const char* const previousUserDataFolderName; // "2.3-x64"

// First start of a version: when the user data folder (a path ending in
// "/") does not exist, makes it and fills it, either with a copy of the
// previous version's folder beside it followed by the update archive, or,
// without one, with the full archive, both from resourcesFolder. The copy
// keeps links as links and overwrites nothing it cannot; outcomes are not
// reported. Prints the copy to standard output.
UserDataInstall installUserData(const String& userDataFolder, const String& resourcesFolder);
