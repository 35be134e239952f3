/*
 * Routes mouse presses and the delete key to the window as commands, and after each command brings
 * the clipboard and the UV proxies back in step with the scene. The sync runs in a fixed order:
 * make missing proxies, drop surplus ones, rebuild outdated ones, add the new ones, then copy
 * selection flags from the sources. Revision stamps on the source shapes carry what is up to date
 * from one sync to the next, so an unchanged scene costs only the comparison.
 */
#include "scene/commands/SceneCommandManager.h"

#include <initializer_list>
#include <unordered_set>

#include "core/ElementFlags.h"
#include "mesh/Face.h"
#include "scene/commands/ComID.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "scene/ZarnWindow.h"
#include "shapes/Shape.h"
#include "shapes/TextureProxy.h"

namespace {

// The selected flag of to becomes that of from; never set on an element
// that cannot be selected.
void copySelectedFlag(Geometry* to, const Geometry* from)
{
    // An element that cannot be selected takes the else branch, so a selected flag left on it is
    // cleared, not kept.
    if ((from->flags & ElementFlags::Selected) && !(to->flags & ElementFlags::NotSelectable))
        to->flags |= ElementFlags::Selected;
    else
        to->flags &= uint16_t(~ElementFlags::Selected);
}

bool uvViewShown(const SceneDisplayManager& display)
{
    // Only the current layout counts; a UV camera in another layout does not make the view shown.
    const ViewportLayout* layout = display.currentLayout;
    for (int32_t i = 0; i < layout->viewports.count; ++i) {
        const ViewCamera* camera = layout->viewports[i]->camera;
        if (camera == display.uv2DCamera || camera == display.uv3DCamera)
            return true;
    }
    return false;
}

} // namespace

SceneCommandManager::SceneCommandManager(Scene* scene) : sceneRecord(scene) { installCommandCases(cases); }

SceneCommandManager::~SceneCommandManager() { clearClipboard(); }

bool SceneCommandManager::mousePress(int x, int y, int, int, int comID, bool handledSoFar)
{
    if (!handledSoFar)
        sceneRecord->applicationManager->appWindow->executeCommand(comID, "", CommandPhase::Press, x, y);
    return true;
}

bool SceneCommandManager::deleteKey()
{
    sceneRecord->applicationManager->appWindow->executeCommand(ComID::Delete, "", CommandPhase::Menu, 0, 0);
    return true;
}

void SceneCommandManager::commandExecuted(int, int)
{
    // Runs on every command, whereas the sync below returns early while no UV view is shown.
    dropStaleClipboardEntries();
    syncUVProxies(false);
}

void SceneCommandManager::clearClipboard()
{
    // The lists may point into the held copies, so they are emptied before those copies are
    // released.
    clipboardFaces.clear();
    clipboardShapes.clear();
    clipboardEdges.clear();
    clipboardVertices.clear();
    for (int32_t i = 0; i < clipboardHeld.count; ++i)
        clipboardHeld[i]->release();
    clipboardHeld.clear();
}

void SceneCommandManager::syncUVProxies(bool force)
{
    // Proxies may fall behind while no UV view is shown; the revision comparison below catches
    // them up at the next sync that runs.
    if (!force && !uvViewShown(*sceneRecord->displayManager))
        return;
    SceneObjectManager& objects = *sceneRecord->objectManager;
    const Array<Shape*> visibleProxies = objects.shapesOfKind(ShapeKind::TextureProxy, false);
    const Array<Shape*> proxies = objects.shapesOfKind(ShapeKind::TextureProxy, true);
    const Array<Shape*> sources = objects.shapesOfKind(ShapeKind::Shape, true);

    // which shapes have a proxy, hidden ones included; a proxy's source is
    // only touched when it is still in the scene
    const std::unordered_set<const Shape*> inScene(sources.data, sources.data + sources.count);
    // key is scratch space here and loses its earlier value: -1 means no proxy found, 1 means one
    // exists. A source with only a hidden proxy also gets 1, so no second one is made for it.
    for (int32_t i = 0; i < sources.count; ++i)
        sources[i]->key = -1;
    for (int32_t i = 0; i < proxies.count; ++i) {
        Shape* source = proxySource(proxies[i]);
        if (source && inScene.count(source))
            source->key = 1;
    }

    // a proxy for every shape without one, keeping its texture coordinates
    bool changed = false;
    Array<Shape*> madeProxies;
    for (int32_t i = 0; i < sources.count; ++i) {
        if (sources[i]->key != -1)
            continue;
        // New proxies wait in madeProxies until the passes over existing ones are done. Stamping
        // the source marks its current revision as already shown.
        madeProxies.append(makeTextureProxy(sources[i], 0, nullptr));
        sources[i]->stampRevision();
        changed = true;
    }

    // one visible proxy per source still in the scene; the rest go
    Array<Shape*> keptProxies;
    Array<Shape*> keptSources;
    std::unordered_set<const Shape*> kept;
    std::unordered_set<const Shape*> dropped;
    for (int32_t i = 0; i < visibleProxies.count; ++i) {
        Shape* source = proxySource(visibleProxies[i]);
        // The order of the tests matters: insert runs only for a source in the scene, and fails on
        // a repeat. With P1 and P2 both made from A, P1 is kept and P2 dropped.
        if (!source || !inScene.count(source) || !kept.insert(source).second) {
            dropped.insert(visibleProxies[i]);
            continue;
        }
        keptProxies.append(visibleProxies[i]);
        keptSources.append(source);
    }
    if (!dropped.empty()) {
        // each list holds a proxy once: one pass takes every dropped one out
        for (Array<Shape*>* list : {&objects.uvShapes, &objects.allShapes}) {
            // Compacts in place and keeps the order: from [A, B, C] with B dropped, A and C move
            // to places 0 and 1 and count becomes 2.
            int32_t left = 0;
            for (int32_t i = 0; i < list->count; ++i)
                if (!dropped.count((*list)[i]))
                    (*list)[left++] = (*list)[i];
            list->count = left;
        }
        // Released only after leaving both lists, so neither still points at a released proxy.
        for (int32_t i = 0; i < visibleProxies.count; ++i)
            if (dropped.count(visibleProxies[i]))
                visibleProxies[i]->release();
    }

    // rebuild the proxies whose source moved on since its stamp
    for (int32_t i = 0; i < keptProxies.count; ++i) {
        Shape* source = keptSources[i];
        const RevisionStamp* open = nullptr;
        // The first stamp with flag 0 decides. Stamped at 4 with the source now at 5, the proxy is
        // rebuilt; with no such stamp it is rebuilt too.
        for (int32_t s = 0; s < source->stamps.count && !open; ++s)
            if (source->stamps[s].flag == 0)
                open = &source->stamps[s];
        if (open && open->revision == source->revision)
            continue;
        if (TextureProxy* proxy = asTextureProxy(keptProxies[i]))
            proxy->rebuildFromSource(nullptr, true, false);
        source->stampRevision();
        changed = true;
    }

    if (madeProxies.count > 0)
        objects.addShapes(madeProxies);
    // Only making or rebuilding a proxy sets changed; otherwise the selection pass is skipped.
    if (!changed)
        return;

    // the proxies show the selection of their sources
    SceneSelectionManager& selection = *sceneRecord->selectionManager;
    for (int32_t i = 0; i < objects.uvShapes.count; ++i) {
        TextureProxy* proxy = asTextureProxy(objects.uvShapes[i]);
        const Shape* source = proxySource(proxy);
        if (!source)
            continue;
        // The shape's own flag is copied in every mode, component flags only for the current mode.
        copySelectedFlag(proxy, source);
        switch (selection.mode) {
        case SelectionMode::Vertex: proxy->copyVertexSelectionFromSource(); break;
        case SelectionMode::Edge: proxy->copyCornerSelectionFromSource(); break;
        case SelectionMode::Face:
            // A proxy face without a source face keeps its flag as it was.
            for (int32_t f = 0; f < proxy->faces.count; ++f)
                if (const Face* sourceFace = proxySourceFace(proxy, proxy->faces[f]))
                    copySelectedFlag(proxy->faces[f], sourceFace);
            break;
        default: break;
        }
    }
    selection.selectionChanged(true);
}
