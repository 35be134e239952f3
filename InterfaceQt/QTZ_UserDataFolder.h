#pragma once

#include "core/String.h"

// The maker's folder in the per-user data location.
extern const char* const makerFolderName; // "org.zarn"

// The folder of the program's own data: the desktop's writable generic data
// location (on Linux normally ~/.local/share) in UTF-8, "/", the maker's
// folder, "/", the version folder "2.5", "/". Empty when the desktop gives
// no absolute location or, for want of a home folder, one at the
// file-system root, so that nothing is ever put there.
// The previous version's data would be in "2.3-x64/" beside it (see
// core/UserDataInstall.h).
String userDataFolderPath();
