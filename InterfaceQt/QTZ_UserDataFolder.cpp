#include "InterfaceQt/QTZ_UserDataFolder.h"

#include <QFile>
#include <QStandardPaths>

#include "core/ProcessGlobals.h"

String userDataFolderPath()
{
    const QByteArray base = QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return String(base.constData()) + "/Zarn/" + shortVersionString + "/";
}
