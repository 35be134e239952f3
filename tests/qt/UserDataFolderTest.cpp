#include "InterfaceQt/QTZ_UserDataFolder.h"

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <string>

TEST(UserDataFolder, UnderTheGenericDataLocation)
{
    QStandardPaths::setTestModeEnabled(true);
    const std::string base =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    EXPECT_EQ(std::string(userDataFolderPath().text()), base + "/org.zarn/2.5/");
    QStandardPaths::setTestModeEnabled(false);
}
