#pragma once

// A drop-down list driven by mouse as a user drives it.

#include <functional>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

namespace zarn::test {

// Chooses entry index of box from its open list with the mouse: the list
// opened by a click and shown on screen, the entry laid out under the
// pointer, then clicked as a user would; again if the list ignored the
// click (it takes no release within a double-click time of opening) or
// closed without a choice. A list whose owner sets another entry after the
// choice tells by chosen when the choice was taken.
inline void chooseByMouse(QComboBox* box, int index, const std::function<bool()>& chosen = {})
{
    QAbstractItemView* view = box->view();
    const QModelIndex entry = view->model()->index(index, 0);
    const auto taken = [&] { return chosen ? chosen() : box->currentIndex() == index; };
    for (int attempt = 0; attempt < 10 && !taken(); ++attempt) {
        if (!view->isVisible())
            QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->width() / 2, box->height() / 2));
        ASSERT_TRUE(view->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window(), 30000)); // a shared display may be slow
        view->scrollTo(entry);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->indexAt(view->visualRect(entry).center()) == entry; }));
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(entry).center());
        (void)QTest::qWaitFor([&] { return !view->isVisible(); }, 100);
    }
    if (view->isVisible())
        box->hidePopup();
    if (chosen)
        ASSERT_TRUE(chosen());
    else
        ASSERT_EQ(box->currentIndex(), index);
}

} // namespace zarn::test
