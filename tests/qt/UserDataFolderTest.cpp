/*
 * Checks the user data folder path against the generic data location in Qt's test mode, and
 * expects an empty path when no home folder can be found.
 */
#include "InterfaceQt/QTZ_UserDataFolder.h"

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <string>

TEST(UserDataFolder, UnderTheGenericDataLocation)
{
    QStandardPaths::setTestModeEnabled(true);
    const std::string base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    EXPECT_EQ(std::string(userDataFolderPath().text()), base + "/org.zarn/2.5/");
    QStandardPaths::setTestModeEnabled(false);
}

TEST(UserDataFolder, NoHomeFolderGivesNoFolder)
{
    const QByteArray home = qgetenv("HOME");
    const bool hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // XDG_DATA_HOME could supply a location by itself, so it goes too; both are restored before
    // the expectation.
    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", "");
    const String path = userDataFolderPath();
    qputenv("HOME", home);
    if (hadDataHome)
        qputenv("XDG_DATA_HOME", dataHome);
    EXPECT_STREQ(path.text(), "");
}
