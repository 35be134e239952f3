// The scene exchange layer: what it refuses, and how it shapes a COLLADA file
// (meshes of one node joined, shared control points, materials per polygon,
// the file's own axes and node matrices); normals from edge smoothing, and
// what it writes read back by its reader.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "platform/SceneExchange.h"

namespace {

// Takes the file as a std::string and passes its length along, because the binary FBX inputs hold
// zero bytes that would end a C string early. The scene and the reason are filled in place, so the
// tests below start each file with fresh ones.
bool read(const std::string& bytes, ExchangeScene& scene, std::string& reason)
{
    return readExchangeScene(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), scene, reason);
}

// Two quads sharing an edge, each in its own material (two <polylist>s),
// in a Z-up file, on a node moved by (10, 0, 0).
const char* const kTwoMaterials = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><up_axis>Z_UP</up_axis></asset>
  <library_effects>
    <effect id="red-fx"><profile_COMMON><technique sid="t"><phong>
      <diffuse><color>1 0 0 1</color></diffuse><shininess><float>40</float></shininess>
    </phong></technique></profile_COMMON></effect>
    <effect id="grey-fx"><profile_COMMON><technique sid="t"><lambert>
      <diffuse><color>0.5 0.5 0.5 1</color></diffuse>
    </lambert></technique></profile_COMMON></effect>
  </library_effects>
  <library_materials>
    <material id="red" name="red"><instance_effect url="#red-fx"/></material>
    <material id="grey" name="grey"><instance_effect url="#grey-fx"/></material>
  </library_materials>
  <library_geometries>
    <geometry id="strip-mesh" name="strip">
      <mesh>
        <source id="strip-pos">
          <float_array id="strip-pos-array" count="18">0 0 0 1 0 0 2 0 0 0 1 0 1 1 0 2 1 0</float_array>
          <technique_common><accessor source="#strip-pos-array" count="6" stride="3">
            <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
          </accessor></technique_common>
        </source>
        <vertices id="strip-vtx"><input semantic="POSITION" source="#strip-pos"/></vertices>
        <polylist material="red" count="1"><input semantic="VERTEX" source="#strip-vtx" offset="0"/>
          <vcount>4</vcount><p>0 1 4 3</p></polylist>
        <polylist material="grey" count="1"><input semantic="VERTEX" source="#strip-vtx" offset="0"/>
          <vcount>4</vcount><p>1 2 5 4</p></polylist>
      </mesh>
    </geometry>
  </library_geometries>
  <library_visual_scenes>
    <visual_scene id="Scene" name="Scene">
      <node id="strip" name="strip" type="NODE">
        <matrix>1 0 0 10 0 1 0 0 0 0 1 0 0 0 0 1</matrix>
        <instance_geometry url="#strip-mesh"><bind_material><technique_common>
          <instance_material symbol="red" target="#red"/>
          <instance_material symbol="grey" target="#grey"/>
        </technique_common></bind_material></instance_geometry>
      </node>
    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#Scene"/></scene>
</COLLADA>
)";

// Covers inputs that are turned away on their first look: wrong kinds of file, and counts that
// could not fit in the bytes given. The rows compare the whole reason; the last case, a COLLADA
// file cut off after two opening tags, can only ask for some text, since its wording comes from
// assimp.
TEST(SceneExchange, RefusesWhatItCannotRead)
{
    // The length is spelled out because the literal holds zero bytes: 20 characters of text, then
    // 0, 0x1a and 0 make 23. With the 4 version bytes the head is 27 bytes long, so the first
    // record begins at byte 27.
    std::string binaryHead("Kaydara FBX Binary  \0\x1a\0", 23);
    binaryHead += std::string("\x4c\x1d\0\0", 4); // version 7500
    // a record "V" with one float array of 2^30 entries packed into 4 bytes
    std::string record;
    // Version 7500 uses wide record headers: end offset, property count and property byte length
    // take 8 bytes each, low byte first, followed by one byte for the length of the name. The end
    // offset counts from the start of the file and so has to wait until the record is complete.
    record += std::string("\0\0\0\0\0\0\0\0", 8);   // end offset, set below
    record += std::string("\1\0\0\0\0\0\0\0", 8);   // one property
    record += std::string("\x11\0\0\0\0\0\0\0", 8); // property bytes
    record += std::string("\1V", 2);
    // A float array property: the letter f, then four 4-byte fields. The count is 0x40000000,
    // which is 2^30, the encoding 0, the stored length 4, and then come 4 bytes of data. 1 + 4 * 4
    // gives the 17 (0x11) property bytes announced above.
    record += std::string("f\0\0\0\x40\0\0\0\0\4\0\0\0\0\0\0\0", 17);
    // The record has 8 + 8 + 8 + 2 + 17 = 43 bytes after the 27 of the head, so it ends at byte
    // 70. A wrong end offset would be damage of another sort and hide the array count this row is
    // about.
    const uint64_t end = 27 + record.size();
    for (int k = 0; k < 8; ++k)
        record[size_t(k)] = char((end >> (8 * k)) & 0xff);

    struct Row {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // The first four rows lack the marks of either format and share one reason, including the
    // empty file. The other four claim more than their few bytes can hold, such as 4000000000
    // floats in a file of under a hundred bytes, or have a letter among the indices, which gives
    // the same reason.
    const Row rows[] = {
        {"empty", "", "The file is neither FBX nor COLLADA"},
        {"Git-LFS pointer", "version https://git-lfs.github.com/spec/v1\noid sha256:bca9\nsize 5897\n",
         "The file is neither FBX nor COLLADA"},
        {"OBJ text", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "The file is neither FBX nor COLLADA"},
        {"COLLADA count past the file", "<COLLADA><float_array count=\"4000000000\">0</float_array></COLLADA>",
         "The file is damaged: a count is larger than the file could hold"},
        {"COLLADA index list with a letter", "<COLLADA><p>0 1 v 2</p></COLLADA>",
         "The file is damaged: a count is larger than the file could hold"},
        {"ASCII FBX array past the file", "; FBX 7.5.0 project file\nVertices: *900000000 {\n a: 0\n}\n",
         "The file is damaged: a count is larger than the file could hold"},
        {"binary FBX array unpacking past its bytes", binaryHead + record,
         "The file is damaged: a count is larger than the file could hold"},
    };
    // Scene and reason are made anew for each row, so a text left by an earlier row cannot satisfy
    // a later one. A refused file must also leave the root without children.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ExchangeScene scene;
        std::string reason;
        EXPECT_FALSE(read(r.bytes, scene, reason));
        EXPECT_EQ(reason, r.reason);
        EXPECT_TRUE(scene.root.children.empty());
    }
    // a COLLADA file that is not well formed: assimp's reason
    ExchangeScene scene;
    std::string reason;
    EXPECT_FALSE(read("<COLLADA><library_geometries>", scene, reason));
    EXPECT_FALSE(reason.empty());
}

// The importer catches a failed allocation itself and leaves only the
// exception's name as its error text.
TEST(SceneExchange, TheImportersErrorTextBecomesAReasonAUserReads)
{
    // Three outcomes: null and empty text get the general sentence, the names of the two
    // allocation exceptions get the one about memory, and other text comes through unchanged.
    const struct {
        const char* text;
        const char* reason;
    } rows[] = {
        {nullptr, "The file could not be read"},
        {"", "The file could not be read"},
        {"std::bad_alloc", "The file needs more memory than the reader may take"},
        {"std::bad_array_new_length", "The file needs more memory than the reader may take"},
        {"FBX-Tokenize: unexpected end of file", "FBX-Tokenize: unexpected end of file"},
    };
    for (const auto& r : rows) {
        // The null row has no text to label its trace with, so it gets a word of its own.
        SCOPED_TRACE(r.text ? r.text : "null");
        EXPECT_EQ(exchangeReaderReason(r.text), r.reason);
    }
}

// kTwoMaterials with the first text replaced by the second.
std::string twoMaterialsWith(const std::string& from, const std::string& to)
{
    std::string text = kTwoMaterials;
    const size_t at = text.find(from);
    // Replaces the first match alone, so an edit of "</polylist>" touches the red polylist and
    // leaves the grey one intact. When the text is not found the result is empty, which the table
    // test asserts against; an edit that no longer matches kTwoMaterials then fails there instead
    // of testing the unchanged file.
    return at == std::string::npos ? std::string() : text.replace(at, from.size(), to);
}

// A COLLADA scene of depth nested nodes, and of nodes named from the
// instances given ("a>b": node a instances node b).
std::string colladaNodes(int depth, const std::vector<std::string>& instances = {})
{
    std::string text = "<?xml version=\"1.0\"?><COLLADA version=\"1.4.1\"><library_visual_scenes>"
                       "<visual_scene id=\"S\">";
    // Opening all the tags first and closing them afterwards makes one chain, n0 outermost and
    // n(depth-1) innermost, not a row of siblings.
    for (int i = 0; i < depth; ++i)
        text += "<node id=\"n" + std::to_string(i) + "\">";
    for (int i = 0; i < depth; ++i)
        text += "</node>";
    // Each pair writes its instance twice, so a chain of pairs doubles the copies at each step:
    // with "a>b" and "b>c", node a holds 2 copies of b and 4 of c. These nodes stand beside the
    // nested chain, and may name one of its nodes, such as n0.
    for (const std::string& pair : instances) {
        const size_t bar = pair.find('>');
        text += "<node id=\"" + pair.substr(0, bar) + "\"><instance_node url=\"#" + pair.substr(bar + 1) +
                "\"/><instance_node url=\"#" + pair.substr(bar + 1) + "\"/></node>";
    }
    return text + "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#S\"/></scene>"
                  "</COLLADA>";
}

// A binary FBX file (7.5, wide headers) of the records given.
std::string binaryFbx(const std::string& records)
{
    // The records passed in carry absolute end offsets, so the first must have been built for byte
    // 27, right after this head. The 25 zero bytes behind them are an empty record header (3 * 8 +
    // 1), which closes the top-level list.
    std::string text("Kaydara FBX Binary  \0\x1a\0", 23);
    text += std::string("\x4c\x1d\0\0", 4);
    return text + records + std::string(25, '\0');
}

// Writes the 8 bytes low byte first by shifting, so the result does not depend on the byte order
// of the machine: 30 becomes 0x1e followed by seven zeros.
std::string little64(uint64_t value)
{
    std::string bytes;
    for (int k = 0; k < 8; ++k)
        bytes += char((value >> (8 * k)) & 0xff);
    return bytes;
}

// A record at offset at named name with the property bytes given (count
// properties) and the nested records given, closed by a zero record when
// there are any.
std::string binaryRecord(uint64_t at, const std::string& name, uint64_t count, const std::string& properties,
                         const std::string& nested = std::string(), bool zeroRecord = true)
{
    // With zeroRecord false a nested list is left without its closing 25 zero bytes; a record with
    // nothing nested gets none in either case.
    const std::string tail = nested.empty() ? std::string() : nested + (zeroRecord ? std::string(25, '\0') : "");
    // The end is an absolute file offset, so "at" must be the place where the record really lands.
    // A nested record is built first, for the parent's offset plus 25, the parent's name and its
    // properties. For example, P at 27 without properties puts its child at 27 + 25 + 1 = 53.
    const uint64_t end = at + 25 + name.size() + properties.size() + tail.size();
    return little64(end) + little64(count) + little64(properties.size()) + char(name.size()) + name + properties + tail;
}

// An ASCII FBX file of models with the given ids and object links
// ("7>8": model 7 is a child of model 8).
std::string asciiModels(const std::vector<int>& ids, const std::vector<std::string>& links)
{
    // Models are written under Objects and their parents under Connections, child first: "7>8"
    // becomes C: "OO",7,8. As the two lists are independent, a caller can make loops (7>8 and 8>7)
    // or a model that is its own parent.
    std::string text = "; FBX 7.4.0 project file\nObjects:  {\n";
    for (int id : ids)
        text += "\tModel: " + std::to_string(id) + ", \"Model::m\", \"Null\" {\n\t}\n";
    text += "}\nConnections:  {\n";
    for (const std::string& link : links) {
        const size_t bar = link.find('>');
        text += "\tC: \"OO\"," + link.substr(0, bar) + "," + link.substr(bar + 1) + "\n";
    }
    return text + "}\n";
}

// Each row damages one thing in an otherwise plausible file and expects the reason that names it.
// The binary inputs are put together by hand with offsets that must add up, or the reader would
// report broken offsets instead of the damage meant. The end of the test checks the other side:
// files just within the limits.
TEST(SceneExchange, DamagedStructureIsRefusedBeforeTheLibraryReadsIt)
{
    // Builds from the innermost record outwards, since a parent needs the finished bytes of its
    // child for its own end offset. The loop runs depth 1000 down to 0, which makes 1001 records.
    // Each header and one-letter name take 26 bytes, so the record at a given depth starts at 27 +
    // depth * 26.
    std::string deepRecords;
    for (int depth = 1001; depth-- > 0;)
        deepRecords = binaryRecord(27 + uint64_t(depth) * 26, "R", 0, "", deepRecords);
    // Objects { Model 5 } Connections { C "OO" 5 5 }: a binary model its own parent
    const std::string model = binaryRecord(59, "Model", 1, "L" + little64(5));
    // The offsets follow from the sizes: Objects at 27 has a 25-byte header and a 7-letter name,
    // so Model starts at 59. Model takes 25 + 5 + 9 = 39 bytes and ends at 98, the closing zero
    // record at 123. Connections starts there, and its child C at 123 + 25 + 11 = 159. Renaming a
    // record or changing a property moves everything behind it.
    const std::string link =
        binaryRecord(159, "C", 3, std::string("S\2\0\0\0OO", 7) + "L" + little64(5) + "L" + little64(5));
    const std::string binaryLoop =
        binaryFbx(binaryRecord(27, "Objects", 0, "", model) + binaryRecord(123, "Connections", 0, "", link));
    // the same through a connection type assimp also follows between objects
    std::string binaryLoopOtherType = binaryLoop;
    // Skips the letter S and the four length bytes to reach the two letters of the type. The new
    // type has the same length, so the end offsets still hold.
    binaryLoopOtherType.replace(binaryLoopOtherType.find(std::string("S\2\0\0\0OO", 7)) + 5, 2, "XY");
    // Searching from the back changes the second link alone. The loop then runs through one "OO"
    // link and one whose type holds a byte outside ASCII, and is found only if both are followed.
    std::string asciiLoopOtherType = asciiModels({7, 8}, {"7>8", "8>7"});
    asciiLoopOtherType.replace(asciiLoopOtherType.rfind("\"OO\""), 4, "\"O\xe7\"");
    // Objects { Model 5 { Properties70 { P "Start" KTime } } }
    const auto text = [](const std::string& t) {
        // A string property: the letter S, a 4-byte length with its low byte first, then the
        // characters. Just the low byte is filled in, so this works for texts shorter than 256
        // bytes.
        return "S" + std::string(1, char(t.size())) + std::string(3, '\0') + t;
    };
    // P lands at 135 because Model at 59 takes 25 + 5 + 9 bytes before its nested list, which puts
    // Properties70 at 98, and 98 + 25 + 12 is 135. The second of its five properties is the type,
    // KTime, which the refusal is about.
    const std::string timeProperty =
        binaryRecord(135, "P", 5, text("Start") + text("KTime") + text("Time") + text("") + "L" + little64(0));
    const std::string timedObjects = binaryRecord(
        27, "Objects", 0, "",
        binaryRecord(59, "Model", 1, "L" + little64(5), binaryRecord(98, "Properties70", 0, "", timeProperty)));
    // The offset of Connections is taken from the size of the finished Objects record, not written
    // as a number. The 36 added for its child is the 25-byte header and the 11 letters of the
    // name.
    const uint64_t connections = 27 + timedObjects.size();
    const std::string binaryTimed =
        binaryFbx(timedObjects + binaryRecord(connections, "Connections", 0, "",
                                              binaryRecord(connections + 36, "C", 3,
                                                           text("OO") + "L" + little64(5) + "L" + little64(0))));
    // the model hangs from the root, so assimp converts it
    const std::string asciiTimed = "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\n"
                                   "Objects:  {\n\tModel: 7, \"Model::m\", \"Null\" {\n\t\tProperties70:  {\n"
                                   "\t\t\tP: \"Start\", \"KTime\", \"Time\", \"\",0\n\t\t}\n\t}\n}\n"
                                   "Connections:  {\n\tC: \"OO\",7,0\n}\n";
    // Objects { Geometry 1 { Layer { Version 100 } } }: a layer without its number
    const std::string binaryLayer = binaryFbx(
        binaryRecord(27, "Objects", 0, "",
                     binaryRecord(59, "Geometry", 1, "L" + little64(1),
                                  binaryRecord(101, "Layer", 0, "",
                                               binaryRecord(131, "Version", 1, std::string("I\x64\0\0\0", 5))))));
    // Apart from its layer this is a complete file: one triangle over three points, hung on model
    // 7, which hangs from the root. The index -3 is how FBX marks the last corner of a polygon:
    // the index is stored as its bitwise complement, so -3 stands for point 2.
    const std::string asciiLayer = "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\n"
                                   "Objects:  {\n\tGeometry: 1, \"Geometry::g\", \"Mesh\" {\n"
                                   "\t\tVertices: *9 {\n\t\t\ta: 0,0,0,1,0,0,0,1,0\n\t\t}\n"
                                   "\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,1,-3\n\t\t}\n"
                                   "\t\tLayer:  {\n\t\t}\n\t}\n\tModel: 7, \"Model::m\", \"Mesh\" {\n\t}\n}\n"
                                   "Connections:  {\n\tC: \"OO\",1,7\n\tC: \"OO\",7,0\n}\n";
    // "Layer: 0 {" with the number run into a key: assimp reads the layer
    // as one without its number (and without its block)
    const auto asciiNumberGlued = [&asciiLayer](const std::string& rest) {
        // Works on a copy, so asciiLayer itself stays as the row without a number. The 9
        // characters replaced include the opening brace; the new text must therefore bring its own
        // brace, or the block would no longer be balanced.
        std::string t = asciiLayer;
        t.replace(t.find("Layer:  {"), 9, "Layer: " + rest);
        return t;
    };
    std::vector<int> chain;
    std::vector<std::string> chainLinks;
    // Makes 1001 models joined by 1000 links, 2>1 up to 1001>1000, so model 1 is at the top and
    // model 1001 lies one level too deep.
    for (int id = 1; id <= 1001; ++id) {
        chain.push_back(id);
        if (id > 1)
            chainLinks.push_back(std::to_string(id) + ">" + std::to_string(id - 1));
    }
    // The braces are opened and never closed. The reason expected is still the depth, so the
    // nesting has to be noticed while reading on, before the missing ends matter.
    std::string deepBraces = "; FBX 7.4.0 project file\n";
    for (int i = 0; i < 1001; ++i)
        deepBraces += "A: {\n";

    // A row fails if the bytes are accepted, if the reason begins differently, or if nodes are
    // left in the scene. Comparing the beginning lets a row leave off the rest of a long sentence.
    struct Row {
        const char* name;
        std::string bytes;
        const char* reason; // how the reason begins
    };
    // Some of the numbers: an accessor of 7 entries with stride 3 needs 21 floats where the array
    // has 18; index 6 is one past the six points 0 to 5. A record at 27 that ends at 30 stops
    // inside its 25-byte header, and one ending at 53 is cut when 40 bytes are kept. An "I"
    // property takes 5 bytes, not the 6 given. The 21 instance pairs from a to n0 double each
    // time, which makes 2^21 = 2097152 copies of n0, over the limit of a million.
    const Row rows[] = {
        {"an array holding more values than its count", twoMaterialsWith("count=\"18\">0 0 0", "count=\"17\">0 0 0"),
         "The COLLADA file is damaged: float_array strip-pos-array holds 18 values where its count says 17"},
        {"an array count that is no number", twoMaterialsWith("count=\"18\"", "count=\"d8\""),
         "The COLLADA file is damaged: float_array has no count"},
        {"an accessor reading past its array", twoMaterialsWith("count=\"6\" stride=\"3\"", "count=\"7\" stride=\"3\""),
         "The COLLADA file is damaged: the accessor of source strip-pos reads past its array"},
        {"an index past its source", twoMaterialsWith("<p>0 1 4 3</p>", "<p>0 1 6 3</p>"),
         "The COLLADA file is damaged: an index of polylist lies outside the source of its input"},
        {"an input naming no source", twoMaterialsWith("source=\"#strip-vtx\"", "source=\"#nothing\""),
         "The COLLADA file is damaged: an input of polylist names #nothing"},
        {"a skin's joints naming no source",
         "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
         "<library_controllers><controller id=\"skin\"><skin source=\"#mesh\"><joints>"
         "<input semantic=\"JOINT\" source=\"#gone\"/></joints></skin></controller></library_controllers></COLLADA>",
         "The COLLADA file is damaged: an input of joints names #gone, which the file does not hold"},
        {"skin weights without a count",
         "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
         "<library_controllers><controller id=\"skin\"><skin source=\"#mesh\"><vertex_weights>"
         "<vcount>1</vcount><v>0</v></vertex_weights></skin></controller></library_controllers></COLLADA>",
         "The COLLADA file is damaged: vertex_weights has no count"},
        {"skin weights listing fewer indices than their counts",
         "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
         "<library_controllers><controller id=\"skin\"><skin source=\"#mesh\"><vertex_weights count=\"2\">"
         "<vcount>1 2</vcount><v>0 0</v></vertex_weights></skin></controller></library_controllers></COLLADA>",
         "The COLLADA file is damaged: vertex_weights lists 2 indices where its counts say 0"},
        {"a vertex count past the index list",
         twoMaterialsWith("<vcount>4</vcount><p>0", "<vcount>4000000000</vcount><p>0"),
         "The COLLADA file is damaged: polylist has 4 indices for 4000000000 corners"},
        {"a polylist without vertex counts", twoMaterialsWith("<vcount>4</vcount><p>0", "<p>0"),
         "The COLLADA file is damaged: polylist counts 1 entries but lists 0 in vcount"},
        {"a closing tag that does not match", twoMaterialsWith("</polylist>", "</polygons>"),
         "The COLLADA file is damaged: the closing tag polygons does not match"},
        {"nodes nested 1001 deep", colladaNodes(1001), "The file nests its nodes more than 1000 levels deep"},
        {"a node instancing itself through another", colladaNodes(1, {"a>b", "b>a"}),
         "The COLLADA file is damaged: node a instances itself"},
        {"nodes instancing a million",
         colladaNodes(1, {"a>b", "b>c", "c>d", "d>e", "e>f", "f>g", "g>h", "h>i", "i>j", "j>k", "k>l",
                          "l>m", "m>n", "n>o", "o>p", "p>q", "q>r", "r>s", "s>t", "t>u", "u>n0"}),
         "The COLLADA file is damaged: its nodes instance more than a million nodes"},
        {"a binary record ending inside its header", binaryFbx(little64(30) + std::string(17, '\0')),
         "The binary FBX file is damaged: the record at byte 27 ends inside its own header"},
        {"a binary property list of another length", binaryFbx(binaryRecord(27, "V", 1, std::string("I\1\0\0\0\0", 6))),
         "The binary FBX file is damaged: the record at byte 27 has a property list of another length"},
        {"a binary nested list without its zero record",
         binaryFbx(binaryRecord(27, "P", 0, "", binaryRecord(53, "C", 0, ""), false)),
         "The binary FBX file is damaged: the record at byte 27 does not end its nested list"},
        {"a binary file cut short", binaryFbx(binaryRecord(27, "V", 0, "")).substr(0, 40),
         "The binary FBX file is damaged: the record at byte 27 is cut short"},
        {"binary records nested 1001 deep", binaryFbx(deepRecords), "The file nests its records more than 1000"},
        {"ASCII braces nested 1001 deep", deepBraces, "The file nests its braces more than 1000"},
        {"an ASCII model its own parent", asciiModels({7}, {"7>7"}),
         "The FBX file is damaged: model 7 is its own ancestor"},
        {"ASCII models in a loop", asciiModels({7, 8}, {"7>8", "8>7"}),
         "The FBX file is damaged: model 7 is its own ancestor"},
        {"a binary model its own parent", binaryLoop, "The FBX file is damaged: model 5 is its own ancestor"},
        {"ASCII models in a loop through a link of another type", asciiLoopOtherType,
         "The FBX file is damaged: model 7 is its own ancestor"},
        {"a binary model its own parent through a link of another type", binaryLoopOtherType,
         "The FBX file is damaged: model 5 is its own ancestor"},
        {"models nested 1001 deep", asciiModels(chain, chainLinks), "The file nests its models more than 1000"},
        {"an ASCII model with a time property", asciiTimed,
         "The FBX file cannot be read here: model 7 holds a time value (KTime) among its properties"},
        {"a binary model with a time property", binaryTimed,
         "The FBX file cannot be read here: model 5 holds a time value (KTime) among its properties"},
        {"an ASCII geometry layer without its number", asciiLayer,
         "The FBX file is damaged: geometry 1 holds a layer without its number"},
        {"a binary geometry layer without its number", binaryLayer,
         "The FBX file is damaged: geometry 1 holds a layer without its number"},
        {"an ASCII layer number glued to the next key", asciiNumberGlued("0Model: {"),
         "The FBX file is damaged: geometry 1 holds a layer without its number"},
        {"an ASCII layer number that is a key itself", asciiNumberGlued("0: {"),
         "The FBX file is damaged: geometry 1 holds a layer without its number"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Catches a twoMaterialsWith whose text was not found. Such a row would be refused as
        // well, but as an empty file of unknown kind.
        ASSERT_FALSE(r.bytes.empty());
        ExchangeScene scene;
        std::string reason;
        EXPECT_FALSE(read(r.bytes, scene, reason));
        // If the reason is shorter than expected, substr returns what there is and the comparison
        // fails, so an empty reason cannot pass.
        EXPECT_EQ(reason.substr(0, std::strlen(r.reason)), r.reason);
        EXPECT_TRUE(scene.root.children.empty());
    }

    // a time value elsewhere than among a model's own properties is read
    std::string timeElsewhere = asciiTimed;
    const std::string modelLine = "Model: 7, \"Model::m\", \"Null\"";
    // Turns the model into an animation stack and keeps its id and the KTime property inside it.
    // Only the kind of the object around the time value differs from the refused file.
    timeElsewhere.replace(timeElsewhere.find(modelLine), modelLine.size(), "AnimationStack: 7, \"A::s\", \"\"");
    std::string elsewhere;
    ExchangeScene stack;
    // The result is not checked, because such a file may be turned down for another reason. What
    // matters is that KTime is not the one given.
    read(timeElsewhere, stack, elsewhere);
    EXPECT_EQ(elsewhere.find("KTime"), std::string::npos) << elsewhere;

    // at the limits: a thousand nested nodes and records are read
    ExchangeScene scene;
    std::string reason;
    EXPECT_TRUE(read(colladaNodes(1000), scene, reason)) << reason;
    std::string records;
    // One level fewer than the refused file: depth 999 down to 0 makes 1000 records, placed by the
    // same sum. As these records hold no objects, the check is merely that the depth is not what
    // the reader complains about.
    for (int depth = 1000; depth-- > 0;)
        records = binaryRecord(27 + uint64_t(depth) * 26, "R", 0, "", records);
    std::string why;
    ExchangeScene binary;
    read(binaryFbx(records), binary, why);
    EXPECT_EQ(why.find("more than 1000"), std::string::npos) << why;
}

// Reads kTwoMaterials unchanged. Its two polylists must come back as one mesh with two polygons,
// although they use different materials.
TEST(SceneExchange, OneMeshPerNodeWithSharedControlPoints)
{
    ExchangeScene scene;
    std::string reason;
    // Asserted, not just expected, because the lines below reach into the first child and would
    // run past the end of an empty list.
    ASSERT_TRUE(read(kTwoMaterials, scene, reason)) << reason;
    ASSERT_EQ(scene.root.children.size(), 1u);
    const ExchangeNode& node = *scene.root.children[0];
    EXPECT_EQ(node.name, "strip");
    EXPECT_EQ(node.kind, ExchangeNodeKind::Mesh);
    // the file's own axes: the node matrix as written
    EXPECT_EQ(node.globalMatrix[3], 10.0);
    // (1, 1, 0) moved by (10, 0, 0) gives (11, 1, 0). The file is Z-up, so a turn to another up
    // axis would have taken the 1 out of y.
    const ExchangeVector3 moved = node.transform({1, 1, 0});
    EXPECT_EQ(moved, (ExchangeVector3{11, 1, 0}));

    ASSERT_TRUE(node.mesh);
    const ExchangeMesh& mesh = *node.mesh;
    // The two quads have 8 corners but the file lists six positions; a mesh with points split per
    // corner would show 8.
    EXPECT_EQ(mesh.controlPoints.size(), 6u);
    ASSERT_EQ(mesh.polygonCount(), 2);
    EXPECT_EQ(mesh.polygonSize(0), 4);
    // the corners at (1, 0, 0) and (1, 1, 0) are the same control points in both
    EXPECT_EQ(mesh.polygonVertex(0, 1), mesh.polygonVertex(1, 0));
    // The quads are 0 1 4 3 and 1 2 5 4, so point 4 is corner 2 of the first and corner 3 of the
    // second.
    EXPECT_EQ(mesh.polygonVertex(0, 2), mesh.polygonVertex(1, 3));

    // The slots follow the order of the polylists, red before grey. The kind comes from the
    // shading element of the effect, phong or lambert, and the shininess of 40 from the phong one.
    ASSERT_EQ(node.materials.size(), 2u);
    EXPECT_EQ(node.materials[0]->name, "red");
    EXPECT_EQ(node.materials[0]->kind, ExchangeMaterialKind::Phong);
    EXPECT_EQ(node.materials[0]->diffuse, (ExchangeVector3{1, 0, 0}));
    EXPECT_EQ(node.materials[0]->shininess, 40.0);
    EXPECT_EQ(node.materials[1]->name, "grey");
    EXPECT_EQ(node.materials[1]->kind, ExchangeMaterialKind::Lambert);
    ASSERT_TRUE(mesh.materials);
    // One entry per polygon, each a slot in the node's materials: polygon 0 uses red, polygon 1
    // uses grey.
    EXPECT_EQ(mesh.materials->index, (std::vector<int32_t>{0, 1}));
}

TEST(SceneExchange, EdgesAndTheirSmoothing)
{
    ExchangeMesh mesh;
    mesh.controlPoints = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
    mesh.addPolygon({0, 1, 4, 3});
    mesh.addPolygon({1, 2, 5, 4});
    // Point 9 does not exist, so the sides 5-9 and 9-4 make no edge. The side 4-5 was already met
    // as 5-4 in the second quad, so this triangle adds nothing to the list.
    mesh.addPolygon({4, 5, 9});
    mesh.buildEdgeArray();
    // each pair once, first met first; sides to a missing point make none
    const std::vector<std::array<int32_t, 2>> edges = {{0, 1}, {1, 4}, {4, 3}, {3, 0}, {1, 2}, {2, 5}, {5, 4}};
    EXPECT_EQ(mesh.edges, edges);

    // without the right elements nothing is computed
    EXPECT_FALSE(mesh.computeEdgeSmoothingFromNormals());
    // The mesh has neither normals nor smoothing at this point, so both ways of computing report
    // false.
    EXPECT_FALSE(mesh.computeEdgeSmoothingFromPolygonSmoothing());

    mesh.smoothing.emplace();
    mesh.smoothing->mapping = ExchangeMapping::ByPolygon;
    // One value per polygon. The edge 1-4 lies between polygons with 1 and 2 and becomes hard (0),
    // while 5-4 lies between two polygons with 2 and stays smooth (1). Edges with a single polygon
    // come out smooth too.
    mesh.smoothing->direct = {1, 2, 2};
    ASSERT_TRUE(mesh.computeEdgeSmoothingFromPolygonSmoothing());
    // The element is changed in place: the three values by polygon are replaced by seven by edge,
    // in the order of mesh.edges.
    EXPECT_EQ(mesh.smoothing->mapping, ExchangeMapping::ByEdge);
    EXPECT_EQ(mesh.smoothing->direct, (std::vector<int32_t>{1, 0, 1, 1, 1, 1, 1}));
}

// Two unit squares side by side sharing the edge 1-4, the second tilted up
// about it; a triangle beyond.
ExchangeMesh foldedStrip()
{
    ExchangeMesh mesh;
    // The second quad climbs from z 0 at x 1 to z 1 at x 2, and the triangle beyond is level again
    // at z 1. The faces on both sides of 1-4 and of 2-5 therefore point in different directions,
    // so the smoothing flag decides whether their normals are shared.
    mesh.controlPoints = {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {0, 1, 0}, {1, 1, 0}, {2, 1, 1}, {3, 0, 1}};
    mesh.addPolygon({0, 1, 4, 3});
    mesh.addPolygon({1, 2, 5, 4});
    mesh.addPolygon({2, 6, 5});
    mesh.buildEdgeArray(); // 0-1 1-4 4-3 3-0 1-2 2-5 5-4 2-6 6-5
    mesh.smoothing.emplace();
    mesh.smoothing->mapping = ExchangeMapping::ByEdge;
    // Runs parallel to the nine edges listed above, so it depends on the order in which
    // buildEdgeArray met them. The single 0 is at the second place, the edge 1-4.
    mesh.smoothing->direct = {1, 0, 1, 1, 1, 1, 1, 1, 1};
    return mesh;
}

TEST(SceneExchange, NormalsSplitAtHardEdges)
{
    ExchangeMesh mesh = foldedStrip();
    // A copy without smoothing shows that generateNormals declines when it has nothing to tell
    // hard edges from smooth ones.
    ExchangeMesh none = mesh;
    none.smoothing.reset();
    EXPECT_FALSE(none.generateNormals());
    ASSERT_TRUE(mesh.generateNormals());
    // One normal for each polygon corner, 4 + 4 + 3 = 11. Corners 0 to 3 belong to the first quad,
    // 4 to 7 to the second and 8 to 10 to the triangle, which is how the indices below are to be
    // read.
    ASSERT_EQ(mesh.normals->direct.size(), 11u);
    const std::vector<ExchangeVector3>& n = mesh.normals->direct;
    EXPECT_EQ(n[1], (ExchangeVector3{0, 0, 1})); // first square at 1
    EXPECT_NE(n[4], n[1]);                       // second square at 1, across the hard edge
    EXPECT_EQ(n[8], n[5]);                       // the triangle and the second square, at 2 (smooth)
    // With normals and smoothing both taken away there is nothing to compute from, and the call
    // must say so.
    mesh.normals.reset();
    mesh.smoothing.reset();
    EXPECT_TRUE(mesh.computeEdgeSmoothingFromNormals() == false);
    // the normals turn back into the same smoothing
    ExchangeMesh again = foldedStrip();
    // A round trip: smoothing gives normals, the smoothing is dropped, and the normals alone must
    // yield the same nine flags. At 1-4 the normals on the two sides differ, which gives 0; at 2-5
    // they agree, which gives 1.
    again.generateNormals();
    again.smoothing.reset();
    ASSERT_TRUE(again.computeEdgeSmoothingFromNormals());
    EXPECT_EQ(again.smoothing->direct, foldedStrip().smoothing->direct);
}

// Builds one scene by hand with a hard edge, a polygon without material, a texture and texture
// coordinates, then writes and reads it in both formats. Both passes compare against the same
// source scene.
TEST(SceneExchange, WrittenFilesReadBack)
{
    ExchangeScene scene;
    ExchangeMaterial* red = scene.addMaterial("red", ExchangeMaterialKind::Phong);
    red->diffuse = {1, 0, 0};
    red->channels.push_back({"DiffuseColor", {"red.png"}});
    scene.root.children.push_back(std::make_unique<ExchangeNode>());
    ExchangeNode& node = *scene.root.children.back();
    node.name = "strip";
    node.kind = ExchangeNodeKind::Mesh;
    node.materials = {red};
    node.mesh = std::make_unique<ExchangeMesh>(foldedStrip());
    // Has to happen before writing, since the hard edge is looked for in the normals of the mesh
    // that is read back.
    node.mesh->generateNormals();
    node.mesh->materials.emplace();
    node.mesh->materials->mapping = ExchangeMapping::ByPolygon;
    node.mesh->materials->reference = ExchangeReference::IndexToDirect;
    node.mesh->materials->direct = {0};
    // Slot 0 is the red material for the first quad and the triangle; -1 leaves the second quad
    // without one.
    node.mesh->materials->index = {0, -1, 0};
    ExchangeElement<ExchangeVector2> uvs;
    // One pair per corner, all different, so coordinates that end up at the wrong corner are
    // noticed. Corner 0 gets (0, 1) and corner 10 gets (1.25, 0.375).
    for (int32_t c = 0; c < 11; ++c)
        uvs.direct.push_back({c * 0.125, 1.0 - c * 0.0625});
    node.mesh->uvSets.push_back(uvs);

    for (const char* format : {"fbx", "dae"}) {
        SCOPED_TRACE(format);
        std::vector<unsigned char> bytes;
        std::string reason;
        ASSERT_TRUE(writeExchangeScene(scene, format, bytes, reason)) << reason;
        ExchangeScene back;
        ASSERT_TRUE(readExchangeScene(bytes.data(), bytes.size(), back, reason)) << reason;
        ASSERT_EQ(back.root.children.size(), 1u);
        // This local name hides the helper read() for the rest of the loop body. The bytes are
        // already unsigned char here, so the loop calls readExchangeScene directly.
        const ExchangeNode& read = *back.root.children[0];
        EXPECT_EQ(read.name, "strip");
        ASSERT_TRUE(read.mesh);
        ExchangeMesh& mesh = *read.mesh;
        // polygons in order, as they were
        ASSERT_EQ(mesh.polygonCount(), 3);
        // The 11 corners must join into the seven points of the strip again, even though their
        // normals and texture coordinates differ.
        EXPECT_EQ(mesh.controlPoints.size(), 7u);
        // Compares the positions reached through the corners, not the point indices, so the points
        // may come back in another order as long as each polygon keeps its corners.
        for (int32_t p = 0; p < 3; ++p) {
            ASSERT_EQ(mesh.polygonSize(p), node.mesh->polygonSize(p));
            for (int32_t c = 0; c < mesh.polygonSize(p); ++c)
                EXPECT_EQ(mesh.controlPoints[size_t(mesh.polygonVertex(p, c))],
                          node.mesh->controlPoints[size_t(node.mesh->polygonVertex(p, c))]);
        }
        ASSERT_EQ(mesh.uvSets.size(), 1u);
        for (size_t c = 0; c < 11; ++c) {
            EXPECT_NEAR(mesh.uvSets[0].direct[c][0], uvs.direct[c][0], 1e-6);
            EXPECT_NEAR(mesh.uvSets[0].direct[c][1], uvs.direct[c][1], 1e-6);
        }
        // the red polygons keep their material; the other has none
        ASSERT_EQ(read.materials.size(), 1u);
        EXPECT_EQ(read.materials[0]->name, "red");
        // COLLADA gives the diffuse either a colour or a texture
        if (std::string(format) == "fbx") {
            EXPECT_EQ(read.materials[0]->diffuse, (ExchangeVector3{1, 0, 0}));
        }
        ASSERT_TRUE(read.materials[0]->channel("DiffuseColor"));
        EXPECT_EQ(read.materials[0]->channel("DiffuseColor")->textures, std::vector<std::string>{"red.png"});
        EXPECT_EQ(mesh.materials->index, (std::vector<int32_t>{0, -1, 0}));
        // the hard edge comes back from the normals
        ASSERT_TRUE(mesh.computeEdgeSmoothingFromNormals());
        std::vector<std::array<ExchangeVector3, 2>> hard;
        // Edges and smoothing values share their index. As the edges may come back in another
        // order or direction, they are compared by the positions of their ends, with the smaller
        // end first.
        for (size_t e = 0; e < mesh.edges.size(); ++e)
            if (mesh.smoothing->direct[e] == 0) {
                std::array<ExchangeVector3, 2> ends{mesh.controlPoints[size_t(mesh.edges[e][0])],
                                                    mesh.controlPoints[size_t(mesh.edges[e][1])]};
                if (ends[1] < ends[0])
                    std::swap(ends[0], ends[1]);
                hard.push_back(ends);
            }
        const std::array<ExchangeVector3, 2> shared{ExchangeVector3{1, 0, 0}, ExchangeVector3{1, 1, 0}};
        // Comparing the whole list checks two things: the fold at 1-4 is still hard, and no other
        // edge has become hard on the way through the file.
        EXPECT_EQ(hard, (std::vector<std::array<ExchangeVector3, 2>>{shared}));
    }

    std::vector<unsigned char> bytes;
    std::string reason;
    // A format other than the two above is refused with a reason, although the scene itself has
    // just been written twice.
    EXPECT_FALSE(writeExchangeScene(scene, "obj", bytes, reason));
    EXPECT_FALSE(reason.empty());
}

} // namespace
