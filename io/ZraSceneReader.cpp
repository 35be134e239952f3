// The ASCII scene reader: "zra" keyword records back into materials, shapes,
// UV proxies, displacements, instances, lights, groups and reference
// images, held apart from the scene.
#include "io/ZraSceneReader.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "io/Interchange.h"
#include "io/ZraFormat.h"
#include "io/ZrbLevelOrder.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "mesh/SelectionGroup.h"
#include "scene/Scene.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/display/ViewCamera.h"
#include "scene/ZarnWindow.h"
#include "shapes/Light.h"
#include "shapes/ShapeInstance.h"
#include "shapes/SubdivisionLevels.h"
#include "shapes/TextureProxy.h"

namespace {

// Upper bound for the number after "-shad": 0 to 4 reach setShadeMode, and any other number leaves
// the shape's mode as it was.
constexpr int kShadeModes = 5;

// Used by isCutKeyword alone. It must name the same keywords as the chain in topLevelRecord: a
// keyword missing here would let a file that stops in the middle of it pass as complete.
const char* const kTopLevelKeywords[] = {"-Version", "-camimg", "-Mat",  "-Shape", "-Texshape", "-Disp",
                                         "-Inst",    "-Light",  "-Vgrp", "-Egrp",  "-Fgrp",     "-Sgrp"};

// The characters are compared directly, so the answer does not depend on the locale, and bytes
// above 127 count as parts of a word even where char is signed.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Whitespace-separated words over the bytes, counting lines.
struct Words {
    // Borrowed, not copied: the words handed out by next are views into these bytes, which must
    // outlive them.
    const char* data = nullptr;
    size_t size = 0;
    // The next byte to read; it does not go past size.
    size_t pos = 0;
    int32_t line = 1;

    // The next word; false at the end of the input.
    bool next(std::string_view& word)
    {
        // Line breaks are counted when they are skipped before a word, not when they end one.
        // After next returns, line is therefore the line the word stands on, which begin relies
        // on.
        while (pos < size && isBlank(data[pos])) {
            if (data[pos] == '\n')
                ++line;
            ++pos;
        }
        if (pos >= size)
            return false;
        const size_t start = pos;
        while (pos < size && !isBlank(data[pos]))
            ++pos;
        word = std::string_view(data + start, pos - start);
        return true;
    }
    // Whether the input stops inside its last word, as a cut file does.
    bool endsInsideWord() const { return pos >= size && size > 0 && !isBlank(data[size - 1]); }

    // A quoted string: characters up to the opening quote (found within
    // kMaxWord + 1 characters) are skipped, then the text up to the closing
    // quote (at most kMaxWord characters) is taken; past either limit the
    // text is empty and reading goes on where it stopped. False when the
    // input ends first.
    bool quoted(String& text)
    {
        // Cleared first and filled only once the closing quote is found, so a text that is too
        // long or cut off comes back empty, not in part.
        text = String();
        for (int32_t read = 1;; ++read) {
            if (pos >= size)
                return false;
            const char c = data[pos++];
            line += c == '\n';
            if (c == '"')
                break;
            // Tested after the quote: a quote as character 2048 still opens the text, but 2048
            // characters without one end the search with true and an empty text.
            if (read > zra::kMaxWord)
                return true;
        }
        const size_t start = pos;
        for (;;) {
            if (pos >= size)
                return false;
            const char c = data[pos++];
            line += c == '\n';
            if (c == '"')
                break;
            // The closing quote was tested first, so 2047 characters and their quote pass, while a
            // 2048th character of text gives up.
            if (pos - start > size_t(zra::kMaxWord))
                return true;
        }
        // pos is already behind the closing quote, hence i + 1 < pos to leave the quote out.
        for (size_t i = start; i + 1 < pos; ++i)
            text += data[i];
        return true;
    }
};

bool parseInt(std::string_view word, int32_t& value)
{
    const char* first = word.data();
    const char* last = first + word.size();
    // std::from_chars takes a minus but no plus sign, so a leading plus is stepped over by hand.
    if (first < last && *first == '+')
        ++first;
    const auto result = std::from_chars(first, last, value);
    // The whole word has to be used up: "12" passes, "12x" fails, and so does a number beyond 32
    // bits. After a failure value may hold the leading digits, so callers must go by the result.
    return result.ec == std::errc() && result.ptr == last;
}

// Any real of the C conversions, "nan" and "inf" included.
bool parseReal(std::string_view word, double& value)
{
    const char* first = word.data();
    const char* last = first + word.size();
    if (first < last && *first == '+')
        ++first;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // A number beyond the range of double, such as 1e400, fails here and so damages the file. One
    // that fits double but not float, such as 1e39, passes and is turned into 0 by readReal.
    return result.ec == std::errc() && result.ptr == last;
}

// "-setmat" and finish must use the same test: "-setmat" gives faces the default material in place
// of one so named, and that is why finish can delete it without leaving a face pointing at it.
bool isDefaultName(const String& name) { return name == String("Default") || name == String("Material0"); }

// Keeps proxies, instances and lights from being the source of a UV proxy or the target of a
// displacement block.
bool isPlainShape(const Shape* object) { return object && object->shapeKind() == ShapeKind::Shape; }

// Drops partners that are not mutual.
template <class T>
void keepMutualPartners(const Array<T*>& list)
{
    for (int32_t i = 0; i < list.count; ++i) {
        T* e = list.data[i];
        // A pair takes two records, a to b and b to a; with just one of them the partner is
        // cleared. An element that is its own partner passes, as vertices on the mirror plane
        // need.
        if (e->mirror && e->mirror->mirror != e)
            e->mirror = nullptr;
    }
}

// Clears the bit as well as setting it. The operators work on int, hence the cast back to 16 bits.
void setBit(uint16_t& word, uint16_t bit, bool on) { word = uint16_t(on ? word | bit : word & ~bit); }

// The four reals of a colour, twelve of an axis frame and so on.
struct Reals {
    float values[20] = {};
};

// Reads one input from front to back into contents; the scene itself is used just to reach its
// window for a message. Records name earlier materials, objects and elements by number, so the
// order of reading gives the numbers their meaning. The value readers set damaged on bad input,
// and the loops stop at it, which is why many handlers ignore the readers' results. A reader
// serves for one read, as its lists and flags are not reset.
class ZraReader
{
public:
    ZraReader(const char* data, size_t size, const String& path, Scene& scene, SceneContents& contents)
        : scene(scene), contents(contents), path(path), folder(path.folderPath())
    {
        in.data = data;
        in.size = size;
    }

    // On false, contents keeps what was appended before the failure, possibly with a half-read
    // shape in it; nothing is taken back here.
    bool read(String& reason)
    {
        std::string_view word;
        bool first = true;
        while (!damaged && in.next(word)) {
            // Only the very first word is held to this. Later unknown words are skipped by
            // topLevelRecord.
            if (first && word != "-Version") {
                reason = "Not a Zarn file";
                return false;
            }
            first = false;
            topLevelRecord(word);
        }
        // Still set when the input is empty or all blanks, since the loop body did not run.
        if (first) {
            reason = "Not a Zarn file";
            return false;
        }
        if (damaged) {
            reason = failure;
            return false;
        }
        // Runs only for a complete input, so after a failure the materials with default names are
        // still in contents.
        finish();
        return true;
    }

private:
    Words in;
    Scene& scene;
    SceneContents& contents;
    String path;
    String folder;
    // Also keeps the materials with default names, because they take up numbers that "-setmat"
    // counts.
    Array<Material*> materials; // by material number
    // Carries over from shape to shape: a "-setmat" holds until the next one, even past
    // "-endShape".
    Material* current = defaultMaterial;
    // Shapes, proxies, instances and lights share one numbering. A shape that closeShape drops and
    // an instance without a source get no number.
    std::vector<Shape*> objects; // by object number
    // Once set it stays set, and every block loop ends on it.
    bool damaged = false;
    // Keeps a second "-Version" record from showing the message again.
    bool warned = false;
    String failure;
    std::string record;
    int32_t recordLine = 0;

    // --- Records and the failure that names them

    void begin(std::string_view keyword)
    {
        // Must be called before the record's values are read: in.line is the keyword's line just
        // now and moves on with the values. The keyword is copied, so it can be named later.
        record.assign(keyword);
        recordLine = in.line;
    }
    bool fail()
    {
        // The first failure wins. The readers call fail again on the way out, as readInt does
        // after readWord has failed, and that must not change the message. The result is false in
        // all cases, so it can end an expression.
        if (!damaged) {
            damaged = true;
            failure = String("The file is damaged at line ") + std::to_string(recordLine).c_str() + ", in \"" +
                      record.c_str() + "\"";
        }
        return false;
    }
    // A block ended by the end of the input: the failure names its opening.
    bool failBlock(std::string_view opening, int32_t line)
    {
        // Without this the message would name the last record read in the block, which may be
        // whole, and not the block left open.
        record.assign(opening);
        recordLine = line;
        return fail();
    }
    // The next record of the block that opening began at line, up to
    // endWord: false at endWord, and when the file is damaged or ends first
    // (the block fails).
    bool nextInBlock(std::string_view& word, std::string_view opening, int32_t line, std::string_view endWord)
    {
        // Looked at before reading on, because handlers drop the results of readReals, readQuoted
        // and others; a bad value inside a record ends the block here.
        if (damaged)
            return false;
        if (!in.next(word))
            return failBlock(opening, line);
        // The same false as for damage, so a caller with work to do after its loop has to look at
        // damaged, as readShape does.
        if (word == endWord)
            return false;
        begin(word);
        return true;
    }
    bool readWord(std::string_view& word) { return in.next(word) || fail(); }
    bool readInt(int32_t& value)
    {
        std::string_view word;
        return (readWord(word) && parseInt(word, value)) || fail();
    }
    // Values that are not finite read as 0.
    bool readReal(float& value)
    {
        std::string_view word;
        double d = 0.0;
        if (!readWord(word) || !parseReal(word, d))
            return fail();
        // Tested as double and again as float: "nan", "inf" and 1e39 all read as 0, and the file
        // is not refused for them.
        value = std::isfinite(d) && std::isfinite(float(d)) ? float(d) : 0.0f;
        return true;
    }
    bool readReals(float* values, int count)
    {
        // Stops at the first bad value; the values before it are already stored.
        for (int i = 0; i < count; ++i)
            if (!readReal(values[i]))
                return false;
        return true;
    }
    bool readPoint(Point3D& p) { return readReal(p.x) && readReal(p.y) && readReal(p.z); }
    bool readQuoted(String& text) { return in.quoted(text) || fail(); }

    // Tells the user of the first image file the scene names that is there
    // but is no file an image may be read from.
    void noteImageFile(const char* what, const String& located)
    {
        const String fault = imageFileFault(what, located);
        // contents.notice holds a single message, shared with the one about faces with too many
        // corners; whichever comes first stays.
        if (!fault.isEmpty() && contents.notice.isEmpty())
            contents.notice = path.fileName() + ": " + fault + ".";
    }

    // --- Top level

    void topLevelRecord(std::string_view word)
    {
        begin(word);
        // A word that matches nothing is passed over. Handlers depend on that when they return
        // early from a record they cannot use: the rest of its words come through here one by one.
        if (word == "-Version")
            readVersion();
        else if (word == "-camimg")
            readReferenceImage();
        else if (word == "-Mat")
            readMaterial();
        else if (word == "-Shape")
            readShape(false);
        else if (word == "-Texshape")
            readShape(true);
        else if (word == "-Disp")
            readDisplacements();
        else if (word == "-Inst")
            readInstance();
        else if (word == "-Light")
            readLight();
        else if (word == "-Vgrp")
            readGroup(SelectionGroup::VertexGroup);
        else if (word == "-Egrp")
            readGroup(SelectionGroup::EdgeGroup);
        else if (word == "-Fgrp")
            readGroup(SelectionGroup::FaceGroup);
        else if (word == "-Sgrp")
            readGroup(SelectionGroup::ObjectGroup);
        else if (in.endsInsideWord() && isCutKeyword(word))
            fail(); // the file stops inside a record's keyword
    }

    static bool isCutKeyword(std::string_view word)
    {
        for (const char* keyword : kTopLevelKeywords) {
            const std::string_view whole(keyword);
            // Only a strictly shorter word counts: "-Sha" at the very end of the input is a cut
            // "-Shape", while a whole keyword was handled before. With a blank after it, "-Sha" is
            // just an unknown word.
            if (word.size() < whole.size() && whole.compare(0, word.size(), word) == 0)
                return true;
        }
        return false;
    }

    void readVersion()
    {
        float version = 0.0f;
        // 2.0 passes silently and 2.5 warns. A value that cannot be parsed has set damaged, which
        // ends the loop in read.
        if (!readReal(version) || version <= zra::kNewestVersion || warned)
            return;
        warned = true;
        // Without a window the message is left out and reading goes on just the same.
        if (scene.window)
            scene.window->messageBox(String(zra::kNewerVersionWarning), true);
    }

    void readReferenceImage()
    {
        std::string_view word;
        if (!readWord(word))
            return;
        // A view has no terminating zero, so the word is copied for the C string comparison.
        const int32_t kind = zra::viewKindOfWord(std::string(word).c_str());
        if (kind < 0)
            return; // the rest is read as unknown words
        ReferenceImageRequest image;
        String stored;
        // The readers are chained in file order and stop at the first failure, so no image with
        // half its values is kept.
        if (!readQuoted(stored) || !readReals(image.corners, 12) || !readReals(image.textureCoordinates, 8))
            return;
        image.viewKind = kind;
        image.withPlane = kind != ViewKind::Perspective;
        image.path = locateFile(stored, folder);
        noteImageFile("the reference image", image.path);
        // An image whose file was not located is left out without refusing the scene.
        if (!image.path.isEmpty())
            contents.referenceImages.push_back(image);
    }

    void readMaterial()
    {
        // Saved now because begin moves recordLine with each record of the block; a missing end
        // word is reported at this line.
        const int32_t line = recordLine;
        Material* m = new Material();
        // Listed twice: contents holds it for the caller, materials gives it its number. Both
        // happen before the block is read, so the number follows the order of the "-Mat" records.
        contents.materials.append(m);
        materials.append(m);
        std::string_view word;
        while (nextInBlock(word, "-Mat", line, "-endMat")) {
            if (word == "-dif")
                readReals(m->diffuse, 4);
            else if (word == "-amb")
                readReals(m->ambient, 4);
            else if (word == "-spec")
                readReals(m->specular, 4);
            else if (word == "-emis")
                readReals(m->emission, 4);
            else if (word == "-shin")
                readReal(m->shininess);
            else if (word == "-name")
                readQuoted(m->name);
            else if (word == "-tex") {
                String stored;
                if (readQuoted(stored)) {
                    // An empty name skips the search and passes an empty path on to setTexture.
                    const String found = stored.isEmpty() ? String() : locateFile(stored, folder);
                    // The notice is considered only when the material refuses the file.
                    if (!m->setTexture(found))
                        noteImageFile("the texture", found);
                }
            }
        }
    }

    // --- Shape and UV proxy blocks

    // n corners of (vertex, edge, u, v) into contour: a corner whose vertex
    // or edge names nothing read before is left out, and so is a corner on
    // the vertex of the corner before it (or, at the end, of the first).
    // More than maxFaceCorners corners are read past, none kept.
    bool readContour(Shape* shape, const std::vector<Edge*>& edges, Face& contour, int32_t& n)
    {
        // n goes back to the caller as the count the file states, not as the number of corners
        // kept.
        if (!readInt(n))
            return false;
        // The corners are still read one by one below; otherwise their numbers would be taken for
        // the next records.
        const bool tooMany = n > maxFaceCorners;
        if (tooMany && contents.notice.isEmpty())
            contents.notice = tooManyCornersNotice(path);
        for (int32_t k = 0; k < n; ++k) {
            int32_t v = 0;
            int32_t e = 0;
            FaceCorner corner;
            if (!readInt(v) || !readInt(e) || !readReal(corner.u) || !readReal(corner.v))
                return false;
            // The edge number only decides whether the corner counts; it is not stored, because
            // rebuildTopology finds the edges by the vertices later. The null test catches edges
            // whose record was dropped.
            if (tooMany || v < 0 || v >= shape->vertices.count || e < 0 || size_t(e) >= edges.size() ||
                !edges[size_t(e)])
                continue;
            corner.vertex = shape->vertices.data[v];
            const int32_t count = contour.corners.count;
            // Vertices 4 4 7 become 4 7, with the texture coordinates of the first 4.
            if (count > 0 && contour.corners.data[count - 1].vertex == corner.vertex)
                continue;
            contour.corners.append(corner);
        }
        Array<FaceCorner>& c = contour.corners;
        // Vertices 3 5 8 3 become 3 5 8. The test for more than one corner keeps a lone corner
        // from being compared with itself.
        while (c.count > 1 && c.data[c.count - 1].vertex == c.data[0].vertex)
            --c.count;
        return true;
    }

    // "-creas", "-tseam", "-psubf", "-psube": a count, then that many numbers.
    bool readMarks(Array<int32_t>& numbers)
    {
        int32_t n = 0;
        if (!readInt(n))
            return false;
        // A negative count reads nothing. The list grows with the numbers really read, so a huge
        // count in a short file fails at the end of the input without reserving space for it.
        // Callers check the range of each number.
        for (int32_t k = 0; k < n; ++k) {
            int32_t i = 0;
            if (!readInt(i))
                return false;
            numbers.append(i);
        }
        return true;
    }

    void readShape(bool proxy)
    {
        const int32_t line = recordLine;
        const char* opening = proxy ? "-Texshape" : "-Shape";
        Shape* shape = proxy ? new (ObjectPool<TextureProxy>::allocate()) TextureProxy()
                             : new (ObjectPool<Shape>::allocate()) Shape();
        // Appended before its records are read, so a shape from a damaged file is still held by
        // contents; closeShape takes out the ones it drops.
        contents.shapes.append(shape);
        TextureProxy* texture = proxy ? static_cast<TextureProxy*>(shape) : nullptr;
        std::vector<Edge*> edges; // by edge number; null where the record was dropped
        // The face that "-hole" records belong to; null after a dropped face, so that its holes go
        // with it and do not land on an earlier face.
        Face* lastFace = nullptr;
        // Kept until closeShape, since subdividing needs the complete shape.
        int32_t requestedLevel = 0;
        // Set by "-psubf" and "-psube", even with an empty list; closeShape then does not
        // subdivide the whole shape.
        bool partialMarks = false;
        bool symmetry = false;
        int32_t mirrorType = -1;

        std::string_view word;
        while (nextInBlock(word, opening, line, "-endShape")) {
            if (word == "-vert") {
                Point3D p;
                if (!readPoint(p))
                    return;
                Vertex* v = nullptr;
                if (proxy) {
                    float uvw[3];
                    // The file holds proxy points in modelling space: (5, 0, -5) becomes u = 1, v
                    // = 1, w = 0, and the origin becomes (0.5, 0.5, 0).
                    zra::fileToProxy(p.x, p.y, p.z, uvw);
                    v = new (ObjectPool<ProxyVertex>::allocate()) ProxyVertex();
                    v->x = uvw[0];
                    v->y = uvw[1];
                    v->z = uvw[2];
                } else {
                    v = new (ObjectPool<Vertex>::allocate()) Vertex(p.x, p.y, p.z);
                }
                v->weight = 1.0f;
                shape->vertices.append(v);
            } else if (word == "-edge") {
                int32_t a = 0;
                int32_t b = 0;
                if (!readInt(a) || !readInt(b))
                    return;
                Edge* e = nullptr;
                // Both ends must be vertices already read, and two different ones.
                if (a >= 0 && a < shape->vertices.count && b >= 0 && b < shape->vertices.count && a != b) {
                    e = new (ObjectPool<Edge>::allocate()) Edge(shape->vertices.data[a], shape->vertices.data[b]);
                    shape->edges.append(e);
                }
                // Stored even when null, so that a dropped record still uses up its number: if
                // record 1 is dropped, edge 2 is still found at index 2.
                edges.push_back(e);
            } else if (word == "-face") {
                Face* f = new (ObjectPool<Face>::allocate()) Face();
                f->material = current;
                int32_t n = 0;
                // Covers a damaged record and a face left with fewer than three corners. Going on
                // with the loop is right for both, as nextInBlock stops by itself on damage.
                if (!readContour(shape, edges, *f, n) || f->corners.count < 3) {
                    // The face is not in the shape yet, so nothing else would release it.
                    f->release();
                    lastFace = nullptr;
                    continue;
                }
                shape->faces.append(f);
                lastFace = f;
            } else if (word == "-hole") {
                Face hole;
                int32_t n = 0;
                // The contour is read first and judged afterwards, so its words are used up even
                // when the face it belongs to was dropped.
                if (readContour(shape, edges, hole, n) && lastFace && n > 0 && hole.corners.count > 2)
                    lastFace->holes.append(hole);
            } else if (word == "-fhid") {
                if (shape->faces.count > 0)
                    shape->faces.data[shape->faces.count - 1]->flags |= ElementFlags::Hidden;
            } else if (word == "-setmat") {
                int32_t m = 0;
                // A number out of range, or a material with a default name, selects the default
                // material.
                if (readInt(m))
                    current = m >= 0 && m < materials.count && !isDefaultName(materials.data[m]->name)
                                  ? materials.data[m]
                                  : defaultMaterial;
            } else if (word == "-mvrt" || word == "-mfac") {
                const bool faces = word == "-mfac";
                int32_t a = 0;
                int32_t b = 0;
                if (!readInt(a) || !readInt(b))
                    return;
                if (faces) {
                    // Partner faces need equal corner counts; a pair that differs is skipped. Both
                    // faces must have been read before this record.
                    if (a >= 0 && a < shape->faces.count && b >= 0 && b < shape->faces.count &&
                        shape->faces.data[a]->corners.count == shape->faces.data[b]->corners.count)
                        shape->faces.data[a]->mirror = shape->faces.data[b];
                } else if (a >= 0 && a < shape->vertices.count && b >= 0 && b < shape->vertices.count) {
                    shape->vertices.data[a]->mirror = shape->vertices.data[b];
                    // A vertex paired with itself lies on the mirror plane.
                    if (a == b)
                        shape->vertices.data[a]->flags |= ElementFlags::OnMirrorPlane;
                }
            } else if (word == "-creas" || word == "-tseam" || word == "-psube") {
                Array<int32_t> numbers;
                const bool seam = word == "-tseam";
                const bool subdivided = word == "-psube";
                // The shape is marked as having seams by the record alone, even if its list is
                // empty.
                if (seam)
                    shape->flags |= ElementFlags::Seam;
                partialMarks = partialMarks || subdivided;
                if (!readMarks(numbers))
                    return;
                const uint16_t bit = seam         ? ElementFlags::Seam
                                     : subdivided ? ElementFlags::Subdivided
                                                  : ElementFlags::Crease;
                for (int32_t k = 0; k < numbers.count; ++k) {
                    const int32_t i = numbers.data[k];
                    // Looked up in edges, which counts by file number, and not in shape->edges,
                    // where dropped records leave no gap.
                    if (i >= 0 && size_t(i) < edges.size() && edges[size_t(i)])
                        edges[size_t(i)]->flags |= bit;
                }
            } else if (word == "-psubf") {
                Array<int32_t> numbers;
                partialMarks = true;
                if (!readMarks(numbers))
                    return;
                for (int32_t k = 0; k < numbers.count; ++k) {
                    const int32_t i = numbers.data[k];
                    if (i >= 0 && i < shape->faces.count)
                        shape->faces.data[i]->flags |= ElementFlags::Subdivided;
                }
            } else if (word == "-subl") {
                if (!readInt(requestedLevel))
                    return;
            } else if (word == "-snam") {
                readQuoted(shape->name);
            } else if (proxy && word == "-texp") {
                int32_t n = -1;
                // The source must be an earlier plain shape. Any other number is ignored, and a
                // proxy still without a source at its end is dropped by closeShape.
                if (readInt(n) && n >= 0 && size_t(n) < objects.size() && isPlainShape(objects[size_t(n)]))
                    texture->sourceShape = objects[size_t(n)];
            } else if (proxy && word == "-texf") {
                int32_t f = -1;
                int32_t g = -1;
                if (!readInt(f) || !readInt(g))
                    return;
                // Links count only after "-texp" has set the source and both faces exist; without
                // them the two numbers are read and nothing is linked.
                const Shape* source = texture->sourceShape;
                if (source && f >= 0 && f < shape->faces.count && g >= 0 && g < source->faces.count)
                    texture->addFaceLink(shape->faces.data[f], source->faces.data[g]);
            } else if (word == "-snorm") {
                shape->display |= DisplayFlags::FaceNormals;
            } else if (word == "-stexsm") {
                shape->display |= DisplayFlags::Seams;
            } else if (word == "-shidtex") {
                shape->setTextureDisplay(false);
            } else if (word == "-shid") {
                shape->flags |= ElementFlags::Hidden;
            } else if (word == "-shlok") {
                shape->display |= DisplayFlags::Locked;
            } else if (word == "-smir") {
                shape->display |= DisplayFlags::Symmetry;
                // Remembered apart from the display flag, since syncSymmetryToLevels has to wait
                // until closeShape has made the levels.
                symmetry = true;
            } else if (word == "-simir") {
                if (!readInt(mirrorType))
                    return;
            } else if (word == "-shad") {
                int32_t mode = 0;
                if (readInt(mode) && mode >= 0 && mode < kShadeModes)
                    shape->setShadeMode(mode);
            } else if (word == "-shadw") {
                int32_t on = 0;
                if (readInt(on))
                    setBit(shape->display, DisplayFlags::Wireframe, on != 0);
            } else if (word == "-axis") {
                float v[12];
                if (!readReals(v, 12))
                    return;
                // Values 0 to 2 are the origin, 6 to 8 and 9 to 11 the two directions, brought to
                // unit length. Values 3 to 5 are read but not used.
                shape->setAxisFrame(Point3D(v[0], v[1], v[2]), normalized(Point3D(v[6], v[7], v[8])),
                                    normalized(Point3D(v[9], v[10], v[11])));
            } else if (word == "-mirp") {
                MirrorPlane plane;
                if (!readPoint(plane.point) || !readPoint(plane.normal))
                    return;
                // Called after point and normal are both in, and before the plane is copied into
                // the shape.
                plane.updateMatrix();
                shape->mirrorPlane = plane;
            }
        }
        // The loop ends the same way for "-endShape" and for damage; a damaged shape must not be
        // closed or get a number.
        if (damaged)
            return;
        closeShape(shape, texture, requestedLevel, partialMarks, symmetry, mirrorType);
    }

    void closeShape(Shape* shape, TextureProxy* texture, int32_t requestedLevel, bool partialMarks, bool symmetry,
                    int32_t mirrorType)
    {
        // a proxy shows the texture coordinates of its source or nothing
        if (texture && !texture->sourceShape) {
            // Taken out of contents before the release, so no pointer to it stays there. It gets
            // no object number either.
            contents.shapes.removeValue(shape);
            shape->release();
            return;
        }
        // Has to wait for the end of the block, because the second record of a pair may come much
        // later than the first.
        keepMutualPartners(shape->vertices);
        keepMutualPartners(shape->faces);
        // corners find their edges by their vertices; the file's edges stay
        // first, in file order
        shape->rebuildTopology(true);
        shape->recompute(true, true, -1);
        for (int i = 0; i < shape->faces.count; ++i)
            HoleCells::keepDivision(*shape->faces.data[i]);
        if (texture)
            texture->writeTexCoords();
        // With "-subl 3" and no partial marks subdivide runs three times; higher requests stop at
        // maxSubdivisionLevel.
        if (requestedLevel > 0 && !partialMarks)
            for (int32_t level = 0; level < requestedLevel && level < maxSubdivisionLevel; ++level)
                shape->subdivide();
        // With no faces there is nothing to shade, so this overrides a mode set by "-shad".
        if (shape->faces.count == 0)
            shape->setShadeMode(ShadeMode::Wireframe);
        // A shape with nothing in it is dropped like a proxy without a source, and later objects
        // move up one number.
        if (shape->faces.count == 0 && shape->edges.count == 0 && shape->vertices.count == 0) {
            contents.shapes.removeValue(shape);
            shape->release();
            return;
        }
        if (symmetry)
            shape->syncSymmetryToLevels();
        // Types outside 0 to 5 are ignored, and proxies do not take part.
        if (!texture && mirrorType >= 0 && mirrorType <= 5)
            shape->setMirroredInstance(true, mirrorType);
        // The object number is given here, at the end of the block, so a shape cannot refer to
        // itself.
        objects.push_back(shape);
    }

    // --- Displacements

    void readDisplacements()
    {
        const int32_t line = recordLine;
        int32_t n = 0;
        if (!readInt(n))
            return;
        if (n < 0 || size_t(n) >= objects.size() || !isPlainShape(objects[size_t(n)]))
            return; // the block's records are read as unknown words
        Shape* shape = objects[size_t(n)];
        // Starting at 0 makes 1 the lowest level taken. With entries for levels 1, 3, 2 the last
        // is skipped, as 2 is not above 3.
        int32_t lastLevel = 0;
        std::string_view word;
        for (;;) {
            if (damaged)
                return;
            if (!in.next(word)) {
                failBlock("-Disp", line);
                return;
            }
            if (word == "-endDisp")
                break;
            begin(word);
            // Words of unknown records are passed over one at a time until the next "-disl" or the
            // end word.
            if (word != "-disl")
                continue;
            int32_t level = 0;
            int32_t count = 0;
            if (!readInt(level) || !readInt(count))
                return;
            // levels rise from 1 to the maximum; any other entries are skipped
            const bool taken = level > lastLevel && level <= maxSubdivisionLevel;
            Array<Array<Vertex*>> order;
            if (taken) {
                lastLevel = level;
                // The shape must stand at the level and its elements be numbered before the
                // vertices are listed; the vertex numbers in the file are positions in that list.
                shape->setSubdivisionLevel(level);
                shape->numberElements();
                levelVerticesInBuildOrder(shape, order);
            }
            // Null for a skipped entry. The loop below still reads all its vertices, so the next
            // record is found in the right place.
            const Array<Vertex*>* vertices = taken && level < order.count ? &order.data[level] : nullptr;
            for (int32_t k = 0; k < count; ++k) {
                int32_t v = 0;
                Point3D d;
                if (!readInt(v) || !readPoint(d))
                    return;
                if (vertices && v >= 0 && v < vertices->count)
                    vertices->data[v]->setDisplacement(d);
            }
        }
        // Done once, after the last displacement of all levels.
        shape->recompute(true, true, -1);
    }

    // --- Instances and lights

    void readInstance()
    {
        const int32_t line = recordLine;
        const size_t known = objects.size();
        // The values are gathered in locals because the instance needs its source when it is
        // constructed, and "-snum" may stand anywhere in the block.
        Shape* source = nullptr;
        String name;
        bool hidden = false;
        bool textured = true;
        bool normals = false;
        bool seams = false;
        float matrix[16];
        auto identity = [&] {
            // Every fifth of the sixteen values, 0, 5, 10 and 15, is on the diagonal.
            for (int i = 0; i < 16; ++i)
                matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
        };
        identity();
        Point3D origin;
        Point3D yAxis(0.0f, 1.0f, 0.0f);
        Point3D zAxis(0.0f, 0.0f, 1.0f);

        std::string_view word;
        for (;;) {
            if (damaged)
                return;
            if (!in.next(word)) {
                failBlock("-Inst", line);
                return;
            }
            if (word == "-endInst")
                break;
            begin(word);
            if (word == "-ihid") {
                hidden = true;
            } else if (word == "-snam") {
                readQuoted(name);
            } else if (word == "-inorm") {
                normals = true;
            } else if (word == "-itexsm") {
                seams = true;
            } else if (word == "-ihidtex") {
                textured = false;
            } else if (word == "-snum") {
                int32_t n = -1;
                if (readInt(n) && n >= 0 && size_t(n) < known) {
                    Shape* object = objects[size_t(n)];
                    const int kind = object->shapeKind();
                    // An instance may stand for a shape or for another instance. Lights and
                    // proxies are ignored, which leaves a source named earlier in place.
                    if (kind == ShapeKind::Shape || kind == ShapeKind::Instance)
                        source = object;
                }
            } else if (word == "-mtx") {
                readMatrix(matrix);
                if (damaged)
                    return;
                // A matrix of zeros would flatten the instance to a point, so it is replaced by
                // the identity.
                bool allZero = true;
                for (float value : matrix)
                    allZero = allZero && value == 0.0f;
                if (allZero)
                    identity();
            } else if (word == "-axis") {
                float v[12];
                if (!readReals(v, 12))
                    return;
                origin = Point3D(v[0], v[1], v[2]);
                yAxis = normalized(Point3D(v[6], v[7], v[8]));
                const Point3D z = normalized(Point3D(v[9], v[10], v[11]));
                // Makes z perpendicular to y while keeping it on the same side: with y = (0, 1, 0)
                // and z = (0, 0.6, 0.8) the first cross product gives (1, 0, 0) and the second (0,
                // 0, 1).
                zAxis = normalized(cross(normalized(cross(yAxis, z)), yAxis));
            } else if (word == "-sca" || word == "-rev") {
                // The number is read so that it is not taken for a record, and then dropped; a
                // word that is no integer still damages the file.
                int32_t unused = 0;
                if (!readInt(unused))
                    return;
            }
        }
        // Nothing has been allocated yet, so there is nothing to release, and no object number is
        // used up.
        if (!source)
            return;

        ShapeInstance* instance = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(source, false);
        instance->setAxisFrame(origin, yAxis, zAxis);
        // Both matrices start out equal to the one in the file.
        for (int i = 0; i < 16; ++i)
            instance->scaleMatrix[i] = instance->scaleStart[i] = matrix[i];
        // Looks at the diagonal alone; a matrix with 1 in these three places counts as not scaled.
        instance->scaled = matrix[0] != 1.0f || matrix[5] != 1.0f || matrix[10] != 1.0f;
        // Comes after the axis frame and the scale matrix are set, so that both are in place for
        // it.
        instance->updateMatrix(true);
        // The file decides either way: without "-ihid" the bit is cleared, whatever the
        // constructor left.
        setBit(instance->flags, ElementFlags::Hidden, hidden);
        instance->setTextureDisplay(textured);
        setBit(instance->display, DisplayFlags::FaceNormals, normals);
        setBit(instance->display, DisplayFlags::Seams, seams);
        // Without "-snam" the instance keeps the name it has from its construction.
        if (!name.isEmpty())
            instance->name = name;
        contents.shapes.append(instance);
        objects.push_back(instance);
    }

    // Sixteen values; one that is NaN ends the record at once and leaves
    // the identity (the words after it are read as unknown words).
    void readMatrix(float matrix[16])
    {
        // Collected apart and copied at the end, so a record that stops early leaves the caller's
        // matrix as it was.
        float values[16];
        for (int i = 0; i < 16; ++i) {
            std::string_view word;
            double d = 0.0;
            if (!readWord(word) || !parseReal(word, d)) {
                fail();
                return;
            }
            if (std::isnan(d))
                return;
            // Infinite values become 0 as in readReal; only NaN gets the special treatment above.
            values[i] = std::isfinite(float(d)) ? float(d) : 0.0f;
        }
        for (int i = 0; i < 16; ++i)
            matrix[i] = values[i];
    }

    void readLight()
    {
        const int32_t line = recordLine;
        Light* light = new (ObjectPool<Light>::allocate()) Light();
        contents.shapes.append(light);
        // Unlike a shape, a light gets its number at the start of its block. It has no case in
        // which it is dropped, so the order of the numbers is the same.
        objects.push_back(light);
        std::string_view word;
        for (;;) {
            if (damaged)
                return;
            if (!in.next(word)) {
                failBlock("-Light", line);
                return;
            }
            if (word == "-endLight")
                return;
            begin(word);
            if (word == "-ltyp") {
                int32_t type = -1;
                if (!readInt(type))
                    return;
                // An unknown type is ignored and the light stays as it was constructed.
                if (type == LightType::Directional)
                    light->setDirectional();
                else if (type == LightType::Spot)
                    light->setSpot();
                else if (type == LightType::Point)
                    light->setPoint();
            } else if (word == "-snam") {
                readQuoted(light->name);
            } else if (word == "-lpos") {
                Point3D p;
                // The position is replaced only when all three values were read.
                if (readPoint(p))
                    light->axisOrigin = p;
            } else if (word == "-ldir") {
                Point3D p;
                if (readPoint(p))
                    light->target = p;
            } else if (word == "-ldif") {
                // The result can be ignored here and in the records below, because the loop looks
                // at damaged before it reads on.
                readReals(light->diffuse, 4);
            } else if (word == "-lamb") {
                readReals(light->ambient, 4);
            } else if (word == "-lspec") {
                readReals(light->specular, 4);
            } else if (word == "-sptex") {
                readReal(light->spotExponent);
            } else if (word == "-sptcut") {
                readReal(light->spotCutoff);
            } else if (word == "-catt") {
                readReal(light->constantAttenuation);
            } else if (word == "-latt") {
                readReal(light->linearAttenuation);
            } else if (word == "-qatt") {
                readReal(light->quadraticAttenuation);
            }
        }
    }

    // --- Groups

    void readGroup(int32_t kind)
    {
        const int32_t line = recordLine;
        // A copy, because begin overwrites record with each word of the block, while a missing
        // "-endGrp" must be reported under the group's own keyword.
        const std::string opening = record;
        SelectionGroup* group = new SelectionGroup();
        group->kind = kind;
        contents.selectionGroups.append(group);
        const size_t known = objects.size();
        std::string_view word;
        while (nextInBlock(word, opening, line, "-endGrp")) {
            if (word == "-name") {
                readQuoted(group->name);
                continue;
            }
            if (word != "-mem")
                continue;
            int32_t o = -1;
            int32_t e = -1;
            // Object groups have one number per member, "-mem 3", the others two, "-mem 3 12". The
            // test of the kind comes first, so that the second number is not read for an object
            // group.
            if (!readInt(o) || (kind != SelectionGroup::ObjectGroup && !readInt(e)))
                return;
            // An unknown object skips this member; the group stays, and may end up empty.
            if (o < 0 || size_t(o) >= known)
                continue;
            Shape* object = objects[size_t(o)];
            Geometry* member = nullptr;
            // The number is a position in the object's present list, so it is checked against the
            // count after closeShape has finished the shape.
            if (kind == SelectionGroup::VertexGroup && e >= 0 && e < object->vertices.count)
                member = object->vertices.data[e];
            else if (kind == SelectionGroup::EdgeGroup && e >= 0 && e < object->edges.count)
                member = object->edges.data[e];
            else if (kind == SelectionGroup::FaceGroup && e >= 0 && e < object->faces.count)
                member = object->faces.data[e];
            else if (kind == SelectionGroup::ObjectGroup)
                member = object;
            if (!member)
                continue;
            group->addMember(member);
            // Lists each object that owns members once, however many it has. In an object group
            // the objects are the members themselves.
            if (kind != SelectionGroup::ObjectGroup)
                group->shapes.appendUnique(object);
        }
    }

    // --- End of input: materials that stand for the default one go; the
    // faces that named them hold the default material already.
    void finish()
    {
        // Walks the reader's own list, so removing from contents does not disturb the loop. The
        // deleted pointers stay in materials, which must not be used after this.
        for (int32_t i = 0; i < materials.count; ++i) {
            Material* m = materials.data[i];
            if (!isDefaultName(m->name))
                continue;
            contents.materials.removeValue(m);
            delete m;
        }
    }
};

} // namespace

bool readZraSceneBytes(const char* data, size_t size, const String& path, Scene& scene, SceneContents& contents,
                       String& reason)
{
    // The reader refers to data without copying it, so the bytes have to stay in place until read
    // returns.
    ZraReader reader(data, size, path, scene, contents);
    return reader.read(reason);
}

bool readZraScene(const String& path, Scene& scene, SceneContents& contents, String& reason)
{
    std::vector<unsigned char> bytes;
    // On failure the reason comes from readFileBytes, and contents has not been touched.
    if (!readFileBytes(path, bytes, reason))
        return false;
    return readZraSceneBytes(reinterpret_cast<const char*>(bytes.data()), bytes.size(), path, scene, contents, reason);
}
