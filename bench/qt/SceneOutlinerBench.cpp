// The scene outliner on 10,000 shapes in a shown main window: building the
// tree on the first open, a refresh with nothing changed, a refresh after
// one shape is added and one deleted, each against a plain QTreeWidget
// filled with the same names; and scrolling page by page through the list.

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <QApplication>
#include <QScrollBar>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include "InterfaceQt/QTZ_ApplicationWindow.h"
#include "InterfaceQt/QTZ_SceneWindow.h"
#include "bench/qt/BenchWindow.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "shapes/Shape.h"
#include "tests/support/scene/FakeApplicationWindow.h"

namespace {

// Times the scene outliner against a plain QTreeWidget, on one Fixture built at first use and
// shared by the benchmarks. The refresh and scroll runs go through openOutliner and work on a
// single outliner that stays open between them, while the first-open run makes and deletes windows
// of its own. The peer runs take nothing but the names from the fixture. A run that changes the
// scene must put the same 10,000 shapes back, since other runs use them too.
constexpr int kShapes = 10000;

// The outliner reads names, flags and shading only, so the shapes carry no
// mesh.
struct Fixture {
    FakeApplicationWindow fake;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<QTZ_ApplicationWindow> window;
    std::vector<std::unique_ptr<Shape>> shapes;
    QStringList names;

    // The application object comes first, because Qt allows no widget without one. The names run
    // from Cube1 to Cube10000 in shape order, so names[i] belongs to shapes[i].
    Fixture()
    {
        zarn::bench::ensureWidgetApplication();
        scene.reset(new Scene(&fake));
        window = zarn::bench::mainWindowOn(*scene);
        window->resize(900, 700);
        window->show();
        Array<Shape*> list;
        for (int i = 0; i < kShapes; ++i) {
            shapes.emplace_back(new Shape());
            shapes.back()->name = String(("Cube" + std::to_string(i + 1)).c_str());
            names.append(QString::fromUtf8(shapes.back()->name.text()));
            list.append(shapes.back().get());
        }
        scene->objectManager->addShapes(list);
        QCoreApplication::processEvents();
    }
    ~Fixture()
    {
        Array<Shape*> list;
        for (auto& s : shapes)
            list.append(s.get());
        scene->objectManager->removeShapes(list, false);
    }
    QTZ_SceneWindow* outliner()
    {
        if (!shown)
            shown = new QTZ_SceneWindow(window.get(), scene.get());
        return shown;
    }
    QTZ_SceneWindow* shown = nullptr;
};

Fixture& fixture()
{
    static Fixture* f = new Fixture();
    return *f;
}

// Callers do this before their loop, which keeps the first build of the tree and its pending
// events out of the refresh and scroll times.
QTZ_SceneWindow* openOutliner()
{
    QTZ_SceneWindow* w = fixture().outliner();
    if (!w->isOpenFlag)
        w->open();
    QCoreApplication::processEvents();
    return w;
}

void BM_OutlinerFirstOpen(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        QTZ_SceneWindow* w = new QTZ_SceneWindow(f.window.get(), f.scene.get());
        w->resize(220, 600);
        w->show();
        w->onOpen();
        // Layout and paint events posted by the show count as part of opening, so they are handled
        // while the clock runs; those of the teardown below are not.
        QCoreApplication::processEvents();
        state.PauseTiming();
        delete w;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OutlinerFirstOpen)->Unit(benchmark::kMillisecond);

void BM_TreeWidgetPeerFill(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        (void)f;
        QTreeWidget* tree = new QTreeWidget();
        tree->resize(220, 600);
        tree->setColumnCount(2);
        QTreeWidgetItem* branch = new QTreeWidgetItem(QStringList(QStringLiteral("Scene")));
        tree->addTopLevelItem(branch);
        QList<QTreeWidgetItem*> rows;
        for (const QString& name : f.names)
            rows.append(new QTreeWidgetItem(QStringList(name)));
        branch->addChildren(rows);
        branch->setExpanded(true);
        tree->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        delete tree;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TreeWidgetPeerFill)->Unit(benchmark::kMillisecond);

void BM_OutlinerRefreshUnchanged(benchmark::State& state)
{
    QTZ_SceneWindow* w = openOutliner();
    // The event loop does not run here, so the time is that of refresh itself, without any repaint
    // it may queue.
    for (auto _ : state)
        w->refresh();
}
BENCHMARK(BM_OutlinerRefreshUnchanged)->Unit(benchmark::kMillisecond);

void BM_OutlinerRefreshAddDelete(benchmark::State& state)
{
    Fixture& f = fixture();
    QTZ_SceneWindow* w = openOutliner();
    // Lives on the stack, so it must be out of the scene again before the function returns; each
    // iteration removes it.
    Shape extra;
    extra.name = String("Extra");
    for (auto _ : state) {
        // the first shape leaves and comes back at the end, the extra one
        // comes and goes
        Shape* first = f.scene->objectManager->modelShapes[0];
        Array<Shape*> one;
        one.append(first);
        Array<Shape*> added;
        added.append(&extra);
        state.PauseTiming();
        f.scene->objectManager->removeShapes(one, false);
        f.scene->objectManager->addShapes(added);
        state.ResumeTiming();
        w->refresh();
        state.PauseTiming();
        f.scene->objectManager->removeShapes(added, false);
        // Cube1 goes to the end in the first iteration, so the second takes out Cube2; the count
        // stays at 10,000.
        f.scene->objectManager->addShapes(one);
        // Brings the outliner back in step with the scene, untimed; without it the next timed
        // refresh would also have to take in this iteration's restore.
        w->refresh();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OutlinerRefreshAddDelete)->Unit(benchmark::kMillisecond);

// The peer's refresh: the names given again, and for the change one row
// taken from the front and one appended.
void BM_TreeWidgetPeerRefresh(benchmark::State& state)
{
    Fixture& f = fixture();
    const bool change = state.range(0) != 0;
    QTreeWidget tree;
    tree.setColumnCount(2);
    QTreeWidgetItem* branch = new QTreeWidgetItem(QStringList(QStringLiteral("Scene")));
    tree.addTopLevelItem(branch);
    QList<QTreeWidgetItem*> rows;
    for (const QString& name : f.names)
        rows.append(new QTreeWidgetItem(QStringList(name)));
    branch->addChildren(rows);
    branch->setExpanded(true);
    tree.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        if (change) {
            // takeChild hands the item over to the caller, so it is deleted here. One row out and
            // one in keeps childCount at 10,000, within the range of names.
            delete branch->takeChild(0);
            branch->addChild(new QTreeWidgetItem(QStringList(QStringLiteral("Extra"))));
        }
        // After the change each row is off by one: row 0 holds Cube2 and is set to Cube1, and the
        // last row turns from Extra into Cube10000. The next iteration thus starts from the same
        // list.
        for (int i = 0; i < branch->childCount(); ++i)
            branch->child(i)->setText(0, f.names[i]);
    }
}
BENCHMARK(BM_TreeWidgetPeerRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every page of the whole list shown once; the slowest page is reported.
void BM_OutlinerScrollPages(benchmark::State& state)
{
    QTZ_SceneWindow* w = openOutliner();
    QScrollBar* bar = w->tree->verticalScrollBar();
    double slowest = 0.0;
    int pages = 0;
    for (auto _ : state) {
        bar->setValue(0);
        QCoreApplication::processEvents();
        // setValue clamps to the maximum, so the last step may be short: with a maximum of 95 and
        // a page step of 20, 80 goes to 95 and the loop ends.
        while (bar->value() < bar->maximum()) {
            const auto start = std::chrono::steady_clock::now();
            bar->setValue(bar->value() + bar->pageStep());
            // repaint draws at once, where update would only queue the paint, so the drawing of
            // the page falls between the two clock readings.
            w->tree->viewport()->repaint();
            QCoreApplication::processEvents();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            slowest = std::max(slowest, ms);
            ++pages;
        }
    }
    state.counters["slowest_page_ms"] = slowest;
    state.counters["pages"] = pages;
}
BENCHMARK(BM_OutlinerScrollPages)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
