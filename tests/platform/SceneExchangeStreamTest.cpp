// The exchange answer: every field of a scene through a round trip, and
// answers that are cut short, flipped, inconsistent or nested too deeply
// refused as damaged without a crash.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/SceneExchange.h"
#include "platform/SceneExchangeStream.h"

namespace {

// A scene that sets every field of every record to something other than
// its default.
ExchangeScene fullScene()
{
    ExchangeScene scene;
    ExchangeMaterial* red = scene.addMaterial("red", ExchangeMaterialKind::Lambert);
    red->diffuse = {0.1, 0.2, 0.3};
    red->ambient = {0.4, 0.5, 0.6};
    red->specular = {0.7, 0.8, 0.9};
    red->emissive = {1.0, 1.1, 1.2};
    red->shininess = 7.5;
    red->opacity = 0.25;
    red->channels.push_back({"DiffuseColor", {"a.png", "b \xc3\xa9.png"}});
    red->channels.push_back({"Bump", {}});
    // An empty name and a second position: references to materials travel as positions in this
    // list, so one entry would not tell them apart.
    scene.addMaterial("", ExchangeMaterialKind::Other);

    scene.root.name = "root";
    scene.root.children.push_back(std::make_unique<ExchangeNode>());
    ExchangeNode& group = *scene.root.children.back();
    group.name = "group";
    group.kind = ExchangeNodeKind::Camera;
    // The entries run from 0.5 to 15.5, all different, so a swapped or transposed element shows.
    // They are exact in binary and can be compared with ==.
    for (size_t k = 0; k < 16; ++k)
        group.globalMatrix[k] = double(k) + 0.5;
    group.children.push_back(std::make_unique<ExchangeNode>());
    ExchangeNode& node = *group.children.back();
    node.name = "mesh";
    node.kind = ExchangeNodeKind::Mesh;
    // The pointers do not own; the scene's list does. The null slot must come back as null and not
    // vanish, or the slots after it would shift.
    node.materials = {red, nullptr, scene.materials[1].get()};
    node.mesh = std::make_unique<ExchangeMesh>();
    ExchangeMesh& mesh = *node.mesh;
    // -1e300 lies far outside the range of float, so a coordinate narrowed on the way would not
    // survive.
    mesh.controlPoints = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, -1e300}};
    mesh.addPolygon({0, 1, 2, 3});
    // Corner 7 has no control point among the four. The round trip must still carry it, as the
    // stream does not check corners against the points.
    mesh.addPolygon({0, 2, 7});
    ExchangeElement<int32_t> materials;
    materials.mapping = ExchangeMapping::ByPolygon;
    materials.reference = ExchangeReference::IndexToDirect;
    materials.direct = {0, 2};
    materials.index = {1, -1};
    mesh.materials = materials;
    ExchangeElement<ExchangeVector2> uvs;
    uvs.mapping = ExchangeMapping::AllSame;
    uvs.reference = ExchangeReference::Index;
    uvs.direct = {{0.5, 0.25}, {1, 2}};
    mesh.uvSets.push_back(uvs);
    // An element left at its defaults, so that empty lists come back as well as filled ones.
    mesh.uvSets.push_back(ExchangeElement<ExchangeVector2>());
    ExchangeElement<ExchangeVector3> normals;
    normals.direct = {{0, 0, 1}};
    normals.index = {0, 0, 0};
    mesh.normals = normals;
    ExchangeElement<int32_t> smoothing;
    smoothing.mapping = ExchangeMapping::ByEdge;
    smoothing.direct = {0, 1, 1};
    mesh.smoothing = smoothing;
    mesh.edges = {{0, 1}, {1, 2}, {2, 3}};
    // A second child without a mesh or children, read after a deep sibling, shows that the reader
    // returns to the right level.
    scene.root.children.push_back(std::make_unique<ExchangeNode>());
    scene.root.children.back()->kind = ExchangeNodeKind::Skeleton;
    return scene;
}

template <typename T>
void expectSameElement(const ExchangeElement<T>& a, const ExchangeElement<T>& b)
{
    EXPECT_EQ(a.mapping, b.mapping);
    EXPECT_EQ(a.reference, b.reference);
    EXPECT_EQ(a.direct, b.direct);
    EXPECT_EQ(a.index, b.index);
}

// Every field of the two trees alike; materials compared by position.
void expectSameNode(const ExchangeScene& sa, const ExchangeNode& a, const ExchangeScene& sb, const ExchangeNode& b)
{
    // The traces stack up through the recursion, so a failure prints the names from the root down
    // to the node concerned.
    SCOPED_TRACE(a.name);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.globalMatrix, b.globalMatrix);
    // The two scenes own separate materials, so pointers cannot be compared directly. A null slot,
    // like a pointer that is not in the list, gives -1.
    auto position = [](const ExchangeScene& scene, const ExchangeMaterial* material) {
        for (size_t m = 0; m < scene.materials.size(); ++m)
            if (scene.materials[m].get() == material)
                return int(m);
        return -1;
    };
    ASSERT_EQ(a.materials.size(), b.materials.size());
    for (size_t m = 0; m < a.materials.size(); ++m)
        EXPECT_EQ(position(sa, a.materials[m]), position(sb, b.materials[m]));
    // Presence is asserted before the contents, because an ASSERT returns from this function and
    // so keeps a missing mesh from being dereferenced.
    ASSERT_EQ(bool(a.mesh), bool(b.mesh));
    if (a.mesh) {
        const ExchangeMesh& ma = *a.mesh;
        const ExchangeMesh& mb = *b.mesh;
        EXPECT_EQ(ma.controlPoints, mb.controlPoints);
        EXPECT_EQ(ma.polygonStarts, mb.polygonStarts);
        EXPECT_EQ(ma.polygonVertices, mb.polygonVertices);
        ASSERT_EQ(bool(ma.materials), bool(mb.materials));
        if (ma.materials)
            expectSameElement(*ma.materials, *mb.materials);
        ASSERT_EQ(ma.uvSets.size(), mb.uvSets.size());
        for (size_t u = 0; u < ma.uvSets.size(); ++u)
            expectSameElement(ma.uvSets[u], mb.uvSets[u]);
        ASSERT_EQ(bool(ma.normals), bool(mb.normals));
        if (ma.normals)
            expectSameElement(*ma.normals, *mb.normals);
        ASSERT_EQ(bool(ma.smoothing), bool(mb.smoothing));
        if (ma.smoothing)
            expectSameElement(*ma.smoothing, *mb.smoothing);
        EXPECT_EQ(ma.edges, mb.edges);
    }
    ASSERT_EQ(a.children.size(), b.children.size());
    // Each side keeps its own scene through the recursion, since material positions are looked up
    // in the list that owns them.
    for (size_t c = 0; c < a.children.size(); ++c)
        expectSameNode(sa, *a.children[c], sb, *b.children[c]);
}

void expectSameScene(const ExchangeScene& a, const ExchangeScene& b)
{
    // The sizes are asserted first, as the loop indexes both lists with the same counter.
    ASSERT_EQ(a.materials.size(), b.materials.size());
    for (size_t m = 0; m < a.materials.size(); ++m) {
        const ExchangeMaterial& x = *a.materials[m];
        const ExchangeMaterial& y = *b.materials[m];
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.kind, y.kind);
        EXPECT_EQ(x.diffuse, y.diffuse);
        EXPECT_EQ(x.ambient, y.ambient);
        EXPECT_EQ(x.specular, y.specular);
        EXPECT_EQ(x.emissive, y.emissive);
        EXPECT_EQ(x.shininess, y.shininess);
        EXPECT_EQ(x.opacity, y.opacity);
        ASSERT_EQ(x.channels.size(), y.channels.size());
        for (size_t c = 0; c < x.channels.size(); ++c) {
            EXPECT_EQ(x.channels[c].name, y.channels[c].name);
            EXPECT_EQ(x.channels[c].textures, y.channels[c].textures);
        }
    }
    expectSameNode(a, a.root, b, b.root);
}

ExchangeAnswer decode(const std::vector<unsigned char>& bytes, ExchangeScene& scene, std::string& reason)
{
    return decodeExchangeAnswer(bytes.data(), bytes.size(), scene, reason);
}

// A chain of depth nodes below the root.
ExchangeScene chain(int depth)
{
    ExchangeScene scene;
    // Each node lives in its own allocation, so the pointer stays good while the chain grows. A
    // depth of 0 gives the root alone.
    ExchangeNode* at = &scene.root;
    for (int i = 0; i < depth; ++i) {
        at->children.push_back(std::make_unique<ExchangeNode>());
        at = at->children.back().get();
    }
    return scene;
}

TEST(SceneExchangeStream, EveryFieldComesBack)
{
    const ExchangeScene scene = fullScene();
    std::vector<unsigned char> bytes;
    encodeExchangeScene(scene, bytes);
    ExchangeScene back;
    std::string reason;
    ASSERT_EQ(decode(bytes, back, reason), ExchangeAnswer::Scene) << reason;
    expectSameScene(scene, back);

    // The vector still holds the scene. The refusal has to replace it, since leftover bytes would
    // be read as part of the answer.
    encodeExchangeRefusal("The file is neither FBX nor COLLADA", bytes);
    EXPECT_EQ(decode(bytes, back, reason), ExchangeAnswer::Refused);
    EXPECT_EQ(reason, "The file is neither FBX nor COLLADA");
}

TEST(SceneExchangeStream, DamagedAnswersAreRefused)
{
    std::vector<unsigned char> good;
    encodeExchangeScene(fullScene(), good);
    ExchangeScene back;
    std::string reason;

    // every cut, and bytes after the end
    for (size_t cut = 0; cut < good.size(); ++cut) {
        const std::vector<unsigned char> part(good.begin(), good.begin() + long(cut));
        EXPECT_EQ(decode(part, back, reason), ExchangeAnswer::Damaged) << "cut at " << cut;
        // The scene is reused from cut to cut, so a failed decode must not leave half-read nodes
        // in it.
        EXPECT_TRUE(back.root.children.empty());
    }
    std::vector<unsigned char> longer = good;
    // A single surplus byte is enough to refuse: the answer has to end exactly where its contents
    // do.
    longer.push_back(0);
    EXPECT_EQ(decode(longer, back, reason), ExchangeAnswer::Damaged);

    // every byte flipped: a crash, or an inconsistent scene let through, fails
    for (size_t at = 0; at < good.size(); ++at) {
        // The lowest bit, the highest bit and all eight: small changes, sign or size changes, and
        // a full inversion of each byte.
        for (unsigned char flip : {0x01, 0x80, 0xFF}) {
            std::vector<unsigned char> bad = good;
            bad[at] ^= flip;
            // Some flips merely alter a colour or a letter and still decode. Those are not errors,
            // but the scene they give must hold together, which the walk below checks.
            if (decode(bad, back, reason) != ExchangeAnswer::Scene)
                continue;
            std::vector<const ExchangeNode*> nodes{&back.root};
            while (!nodes.empty()) {
                const ExchangeNode* node = nodes.back();
                nodes.pop_back();
                for (const auto& child : node->children)
                    nodes.push_back(child.get());
                for (const ExchangeMaterial* material : node->materials)
                    if (material) {
                        // A pointer that is not null must be one of the materials this scene owns,
                        // or it would dangle.
                        bool listed = false;
                        for (const auto& owned : back.materials)
                            listed = listed || owned.get() == material;
                        EXPECT_TRUE(listed) << "byte " << at;
                    }
                if (!node->mesh)
                    continue;
                // Starting at 0 makes the first comparison reject a negative start too. A start
                // equal to the number of corners is allowed and means an empty polygon.
                int32_t previous = 0;
                for (int32_t start : node->mesh->polygonStarts) {
                    EXPECT_GE(start, previous) << "byte " << at;
                    EXPECT_LE(size_t(start), node->mesh->polygonVertices.size()) << "byte " << at;
                    previous = start;
                }
            }
        }
    }
}

TEST(SceneExchangeStream, InconsistentAnswersAreRefused)
{
    struct Case {
        const char* name;
        void (*spoil)(ExchangeScene&);
    };
    const Case cases[] = {
        {"polygon starts that go back",
         [](ExchangeScene& s) {
             // The mesh has 4 + 3 = 7 corners, so 3 and 1 are both within range and only their
             // order is wrong.
             s.root.children[0]->children[0]->mesh->polygonStarts = {3, 1};
         }},
        {"a polygon start past the corners",
         [](ExchangeScene& s) { s.root.children[0]->children[0]->mesh->polygonStarts.push_back(100); }},
        {"a negative polygon start",
         [](ExchangeScene& s) { s.root.children[0]->children[0]->mesh->polygonStarts[0] = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeScene scene = fullScene();
        // The scene is spoiled before it is encoded, so lengths and counts in the bytes agree and
        // just the decoder's check of the starts can refuse it.
        c.spoil(scene);
        std::vector<unsigned char> bytes;
        encodeExchangeScene(scene, bytes);
        ExchangeScene back;
        std::string reason;
        EXPECT_EQ(decode(bytes, back, reason), ExchangeAnswer::Damaged);
        EXPECT_FALSE(reason.empty());
    }

    // a material position past the list, an unknown kind, a list count of
    // four billion: written over the numbers of a good answer
    std::vector<unsigned char> good;
    encodeExchangeScene(fullScene(), good);
    // Works on a copy, so each patch starts from the good answer. The four bytes are written in
    // the machine's own order.
    auto patched = [&](size_t at, int32_t value) {
        std::vector<unsigned char> bytes = good;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    // the first material's kind follows the header, the list count, its
    // presence flag and its name
    const size_t kind = 5 + 4 + 1 + 4 + 3;
    ExchangeScene back;
    std::string reason;
    EXPECT_EQ(decode(patched(kind, 3), back, reason), ExchangeAnswer::Damaged);
    // 2 is the highest kind that decodes, which shows that the patch hits the right place and that
    // 3 fails for its value alone.
    EXPECT_EQ(decode(patched(kind, 2), back, reason), ExchangeAnswer::Scene) << reason;
    // -1 has all bits set and reads as 4294967295 when unsigned. The count must be refused before
    // room is made for it.
    EXPECT_EQ(decode(patched(5, -1), back, reason), ExchangeAnswer::Damaged);
    // The list holds two materials, so a third would be read from bytes that belong to the nodes.
    EXPECT_EQ(decode(patched(5, 3), back, reason), ExchangeAnswer::Damaged);

    // a million empty children of one byte each would take 8 MB of pointers
    std::vector<unsigned char> empty;
    encodeExchangeScene(ExchangeScene(), empty);
    // the root's child count is followed by the up axis, its sign and the end
    const size_t afterChildCount = 12;
    // Cuts off the root's child count, 4 bytes, and the 12 behind it. A new count, a million zero
    // bytes and the same 12 bytes then make an answer whose lengths all agree.
    std::vector<unsigned char> wide(empty.begin(), empty.end() - 4 - afterChildCount);
    const uint32_t children = 1000000;
    wide.insert(wide.end(), reinterpret_cast<const unsigned char*>(&children),
                reinterpret_cast<const unsigned char*>(&children) + 4);
    wide.insert(wide.end(), children, 0);
    wide.insert(wide.end(), empty.end() - afterChildCount, empty.end());
    EXPECT_EQ(decode(wide, back, reason), ExchangeAnswer::Damaged);
    // The reason is checked as well, so that the refusal comes from the limit on room and not from
    // a slip in the hand-made bytes.
    EXPECT_EQ(reason, "the answer takes far more room than its size");
}

TEST(SceneExchangeStream, NodesNestAtMostTheDeepestAFileMayHold)
{
    // Tests both sides of the limit: a chain of exactly the allowed depth decodes, and one node
    // more is damaged. The root is not counted in the depth.
    for (const int depth : {kMaxExchangeNodeDepth, kMaxExchangeNodeDepth + 1}) {
        std::vector<unsigned char> bytes;
        // The encoder writes the chain that is too deep without complaint; the limit is kept on
        // the reading side.
        encodeExchangeScene(chain(depth), bytes);
        ExchangeScene back;
        std::string reason;
        EXPECT_EQ(decode(bytes, back, reason),
                  depth <= kMaxExchangeNodeDepth ? ExchangeAnswer::Scene : ExchangeAnswer::Damaged)
            << depth;
    }
}

} // namespace
