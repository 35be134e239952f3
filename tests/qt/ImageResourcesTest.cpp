// The embedded interface pictures are registered before main.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

// Each path is checked both as an existing file and as a decodable image, so a picture missing
// from the resources can be told from one that is present but unreadable.
TEST(ImageResources, EveryNamedPathResolvesToAPicture)
{
    const char* const paths[] = {
        ":/img/hiding.png",
        ":/img/wire.png",
        ":/img/addline.png",
        ":/img/window_close_button.png",
        ":/img/locking.png",
        ":/img/shading.png",
        ":/img/locked.png",
        ":/img/flat.png",
        ":/img/window_float_button.png",
        ":/img/text_button_bg_down.png",
        ":/img/scroller_handle.png",
        ":/img/smooth.png",
        ":/img/ghost.png",
        ":/img/shown.png",
        ":/img/addpoly.png",
        ":/img/topology.png",
        ":/img/cut.png",
        ":/img/hidden.png",
        ":/img/unlocked.png",
        ":/img/text_button_bg_up.png",
        ":/img/dropdown_arrow.png",
        ":/img/layer.png",
    };
    for (const char* path : paths) {
        // Names the path in every failure below; the EXPECT checks do not stop the loop, so one
        // run reports all bad pictures.
        SCOPED_TRACE(path);
        EXPECT_TRUE(QFile::exists(path));
        const QImage image(path);
        EXPECT_FALSE(image.isNull());
        // the text-button backgrounds hold a caption at double resolution
        const bool textButton = QString::fromLatin1(path).startsWith(QLatin1String(":/img/text_button_bg"));
        // A null QImage measures 0 by 0, so an unreadable picture fails the size checks as well.
        EXPECT_EQ(image.width(), textButton ? 232 : 16);
        EXPECT_EQ(image.height(), textButton ? 48 : 16);
    }
}
