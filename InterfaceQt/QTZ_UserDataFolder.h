#pragma once

#include "core/String.h"

// The folder of the program's own data under the per-user data folder:
// the desktop's writable generic data location (on Linux normally
// ~/.local/share; the empty text when it gives none), "/Zarn/", the version
// folder "2.5", "/". The previous version's data would be in "2.3-x64/"
// beside it (see core/UserDataInstall.h).
String userDataFolderPath();
