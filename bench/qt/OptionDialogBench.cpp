// Opening the option dialog of the option table's largest group (clear,
// build, refresh, old widgets deleted) in a shown main window, against
// building the same labels and plain line edits in a form layout.

#include <memory>

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include "InterfaceQt/QTZ_ApplicationWindow.h"
#include "InterfaceQt/QTZ_DynamicDialog.h"
#include "bench/qt/BenchWindow.h"
#include "core/PrefItem.h"
#include "scene/options/PrefGroup.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "tests/support/scene/FakeApplicationWindow.h"

namespace {

// Measures how long it takes to rebuild an option dialog's widgets, and sets beside it a hand-made
// form with one row per shown item. Both benchmarks construct a Fixture, which shows the main
// window, picks the group with the most shown items and opens its dialog before timing starts.
// Each timed pass replaces the previous widgets, then flushes deferred deletions and pending
// events, so the cleanup is part of the cost.
int shownItems(const PrefGroup* group)
{
    int count = 0;
    for (int32_t i = 0; i < group->items.count; ++i)
        count += (group->items[i]->flags & PrefItem::Shown) ? 1 : 0;
    return count;
}

struct Fixture {
    // Declaration order matters: members are destroyed in reverse, so the dialog adapter goes
    // before the window, the window before the scene, and the scene before the fake it was given.
    FakeApplicationWindow fake;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<QTZ_ApplicationWindow> window;
    std::unique_ptr<ZarnDialog> adapter;
    QTZ_DynamicDialog* dialog = nullptr;
    PrefGroup* largest = nullptr;

    Fixture()
    {
        zarn::bench::ensureWidgetApplication();
        scene.reset(new Scene(&fake));
        window = zarn::bench::mainWindowOn(*scene);
        window->resize(900, 700);
        window->show();
        const Array<PrefGroup*>& groups = scene->applicationManager->prefGroups;
        // The strict comparison keeps the earlier group on a tie: with counts 5, 9, 9 the second
        // one stays.
        for (int32_t i = 0; i < groups.count; ++i)
            if (!largest || shownItems(groups[i]) > shownItems(largest))
                largest = groups[i];
        adapter.reset(window->createPrefDialog(largest->comID, false));
        dialog = static_cast<QTZ_DynamicDialogZarnDialog*>(adapter.get())->dialog;
        adapter->open();
        QCoreApplication::processEvents();
    }
};

void BM_OptionDialogOpen(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state) {
        f.dialog->buildFromGroup(f.largest, true);
        f.dialog->refresh();
        // With no event loop running, processEvents leaves deferred deletions queued, so they are
        // sent explicitly; otherwise discarded widgets would pile up from pass to pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = double(f.dialog->createdWidgets.count);
    state.SetLabel(f.largest->name.text());
}
BENCHMARK(BM_OptionDialogOpen)->Unit(benchmark::kMillisecond);

// The peer: a label and a plain line edit per shown item in a form layout.
void BM_FormLayoutPeer(benchmark::State& state)
{
    Fixture f;
    // A stack object with a parent: declared after the fixture, it is destroyed first and leaves
    // the window's child list before the window deletes its children.
    QWidget page(f.window.get());
    page.resize(300, 600);
    page.show();
    for (auto _ : state) {
        // A widget accepts a new layout only once the old one is gone. Deleting the layout leaves
        // its labels and edits alive, hence the loop over the children; on the first pass both
        // steps find nothing.
        delete page.layout();
        for (QWidget* child : page.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            child->deleteLater();
        QFormLayout* form = new QFormLayout(&page);
        for (int32_t i = 0; i < f.largest->items.count; ++i) {
            const PrefItem* item = f.largest->items[i];
            if (!(item->flags & PrefItem::Shown))
                continue;
            QLineEdit* line = new QLineEdit(&page);
            line->setText(QStringLiteral("1"));
            form->addRow(new QLabel(QString::fromUtf8(item->name.text()), &page), line);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_FormLayoutPeer)->Unit(benchmark::kMillisecond);

} // namespace
