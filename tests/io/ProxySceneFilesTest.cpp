// A scene saved with the UV proxies the command manager keeps, and opened
// again: the proxies, their links, pins (binary format) and seams come
// back equal.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "tests/io/ZrbSceneFixture.h"

using namespace zarn::test;

namespace {

// What is compared: per proxy vertex its source vertex's index, position and
// pin; per link the source face's index; the seam edges of the source.
struct ProxyPicture {
    std::vector<int32_t> sourceOfVertex;
    std::vector<float> positions;
    std::vector<bool> pinned;
    std::vector<int32_t> linkedFaces;
    std::vector<int32_t> seams;
    int32_t edgeCount = 0;

    explicit ProxyPicture(const SceneObjectManager& objects)
    {
        if (objects.uvShapes.count != 1)
            return;
        const auto* proxy = static_cast<const TextureProxy*>(objects.uvShapes[0]);
        Shape* source = proxy->sourceShape;
        source->numberElements();
        for (int32_t i = 0; i < proxy->vertices.count; ++i) {
            const auto* v = static_cast<const ProxyVertex*>(proxy->vertices[i]);
            sourceOfVertex.push_back(v->source ? v->source->index : -1);
            positions.insert(positions.end(), {v->x, v->y, v->z});
            pinned.push_back((v->flags & ElementFlags::Pinned) != 0);
        }
        for (int32_t l = 0; l < proxy->faceLinks.count; ++l)
            linkedFaces.push_back(proxy->faceLinks[l].sourceFace->index);
        for (int32_t i = 0; i < source->edges.count; ++i)
            if (source->edges[i]->flags & ElementFlags::Seam)
                seams.push_back(i);
        edgeCount = proxy->edges.count;
    }
    bool operator==(const ProxyPicture& o) const
    {
        return sourceOfVertex == o.sourceOfVertex && positions == o.positions && pinned == o.pinned &&
               linkedFaces == o.linkedFaces && seams == o.seams && edgeCount == o.edgeCount;
    }
};

class ProxySceneFiles : public ZrbSceneTest
{
protected:
    // The text format has no record for pins.
    void saveAndOpen(const char* extension, bool keepsPins);
};

void ProxySceneFiles::saveAndOpen(const char* extension, bool keepsPins)
{
    Shape* cube = addCube();
    for (int32_t f = 0; f < cube->faces.count; ++f)
        for (int32_t k = 0; k < cube->faces[f]->corners.count; ++k) {
            FaceCorner& c = cube->faces[f]->corners[k];
            c.u = c.vertex->x * 0.25f + 0.5f;
            c.v = c.vertex->y * 0.25f + 0.5f;
            c.w = c.vertex->z * 0.25f;
        }
    // a seam loop around the first face cuts it off
    for (int32_t k = 0; k < cube->faces[0]->corners.count; ++k)
        cube->faces[0]->corners[k].edge->flags |= ElementFlags::Seam;
    scene->commandManager->syncUVProxies(true);
    SceneObjectManager& objects = *scene->objectManager;
    ASSERT_EQ(objects.uvShapes.count, 1);
    objects.uvShapes[0]->vertices[2]->flags |= ElementFlags::Pinned;
    const ProxyPicture saved(objects);
    ASSERT_EQ(saved.seams.size(), 4u);

    const std::string file = path(std::string("proxy.") + extension);
    ASSERT_TRUE(app->saveScene(String(file.c_str()), false, true, false, false, String("Scene")));
    undo->changeCount = 0;
    ASSERT_TRUE(app->openScene(String(file.c_str()), false));
    ProxyPicture opened(objects);
    if (!keepsPins)
        opened.pinned = saved.pinned;
    EXPECT_TRUE(opened == saved);
    EXPECT_EQ(opened.sourceOfVertex, saved.sourceOfVertex);
    EXPECT_EQ(opened.pinned, saved.pinned);
    EXPECT_EQ(opened.seams, saved.seams);
    EXPECT_EQ(opened.linkedFaces, saved.linkedFaces);
}

TEST_F(ProxySceneFiles, ProxiesLinksPinsAndSeamsComeBackFromZrb) { saveAndOpen("zrb", true); }

TEST_F(ProxySceneFiles, ProxiesLinksPinsAndSeamsComeBackFromZra) { saveAndOpen("zra", false); }

} // namespace
