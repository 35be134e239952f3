/*
 * Builds the path of the per-user data folder, or an empty string when the desktop offers no
 * usable place.
 */
#include "InterfaceQt/QTZ_UserDataFolder.h"

#include <QDir>
#include <QStandardPaths>

#include "core/ProcessGlobals.h"

const char* const makerFolderName = "org.zarn";

String userDataFolderPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // A relative path would depend on the working directory, so it counts as no location.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        return String();
    // without a home folder the desktop puts the location at the root
    if (QDir::homePath() == QDir::rootPath() && QDir::cleanPath(base).startsWith(QStringLiteral("/.local")))
        return String();
    const QByteArray bytes = base.toUtf8();
    return String(bytes.constData()) + "/" + makerFolderName + "/" + shortVersionString + "/";
}
