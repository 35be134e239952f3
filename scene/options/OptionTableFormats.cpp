/*
 * Builds one option group per interchange format, then the window that collects them as pages and
 * the group for external rendering. The items hold their own values, so the defaults written here
 * are the starting settings. Names such as "Export Scale Factor" recur from group to group, so an
 * item is identified by its group and its name together. Renaming either one affects whatever
 * looks it up by that text.
 */
#include "core/PrefItem.h"
#include "scene/commands/ComID.h"
#include "scene/application/FileTypes.h"
#include "scene/options/OptionTable.h"

namespace {

// The default of 1 leaves sizes unchanged. There is no upper limit.
PrefItem* scaleFactor(const char* name) { return (new PrefItem(1.0f, name))->withMinimum(0.0f)->withStep(0.05f); }

// The explicit type makes the text a path; "Command Line Options" below starts from the same kind
// of value but is plain text.
PrefItem* filePath(const char* name) { return new PrefItem(String(), name, PrefType::FilePath); }

} // namespace

// Nothing here is bound: the readers and writers look their options up on
// every import and export.
void addFileFormatGroups(Array<PrefGroup*>& groups)
{
    PrefGroup* g = appendGroup(groups, "Obj Options", ComID::ObjOptions);
    g->addItem(scaleFactor("Import Scale Factor"));
    g->addItem(scaleFactor("Export Scale Factor"));
    g->addItem(new PrefItem(true, "Import UVs"));
    g->addItem(new PrefItem(true, "Export UVs"));
    g->addItem(new PrefItem(true, "Import Groups As Objects"));
    g->addItem(new PrefItem(true, "Export Objects As Groups"));
    // This default differs by format: off for Obj, 3ds, Fact and Rib, on for Dxf, Stl and Pov. The
    // FBX/DAE group has no such item.
    g->addItem(new PrefItem(false, "Export Subdivision Mesh"));

    g = appendGroup(groups, "Dxf Options", ComID::DxfOptions);
    g->addItem(scaleFactor("Import Scale Factor"));
    g->addItem(scaleFactor("Export Scale Factor"));
    g->addItem(new PrefItem(0, choiceList({"Polygon Mesh", "Face"}), "Face Export"));
    g->addItem(new PrefItem(true, "Export Subdivision Mesh"));

    g = appendGroup(groups, "3ds Options", ComID::ThreeDsOptions);
    g->addItem(scaleFactor("Import Scale Factor"));
    g->addItem(scaleFactor("Export Scale Factor"));
    g->addItem(new PrefItem(true, "Convert To Y Up"));
    g->addItem(new PrefItem(true, "De-Triangulate On Import"));
    g->addItem(new PrefItem(false, "Export Subdivision Mesh"));

    g = appendGroup(groups, "FBX/DAE Options", ComID::FbxDaeOptions);
    g->addItem(scaleFactor("Import Scale Factor"));
    g->addItem(scaleFactor("Export Scale Factor"));
    g->addItem(new PrefItem(true, "Convert To Y Up"));

    g = appendGroup(groups, "Fact Options", ComID::FactOptions);
    g->addItem(scaleFactor("Import Scale Factor"));
    g->addItem(scaleFactor("Export Scale Factor"));
    g->addItem(new PrefItem(false, "Export Subdivision Mesh"));

    g = appendGroup(groups, "Rib Options", ComID::RibOptions);
    // Rib and Pov have an export scale but no import scale.
    g->addItem(scaleFactor("Export Scale Factor"));
    g->addItem((new PrefItem(800, "Render Width"))->withMinimum(0.0f)->withStep(10.0f));
    g->addItem((new PrefItem(600, "Render Height"))->withMinimum(0.0f)->withStep(10.0f));
    g->addItem(filePath("Header File"));
    g->addItem(filePath("Footer File"));
    g->addItem(new PrefItem(true, "Include Camera"));
    g->addItem(new PrefItem(true, "Include Lights"));
    g->addItem(new PrefItem(false, "Export Subdivision Mesh"));

    g = appendGroup(groups, "Stl Options", ComID::StlOptions);
    g->addItem(scaleFactor("Export Scale Factor"));
    g->addItem(new PrefItem(true, "Export Subdivision Mesh"));
    g->addItem(new PrefItem(true, "Export Binary"));
    g->addItem(scaleFactor("Import Scale Factor"));
    // STL stores the corners of each triangle separately, so shared vertices have to be found
    // again by distance. The default equals one step, so a single step down gives 0.
    g->addItem((new PrefItem(0.0001f, "Import Vertex Merge Tolerance"))->withMinimum(0.0f)->withStep(0.0001f));

    g = appendGroup(groups, "Pov Options", ComID::PovOptions);
    g->addItem(scaleFactor("Export Scale Factor"));
    g->addItem(filePath("Header File"));
    g->addItem(filePath("Footer File"));
    g->addItem(new PrefItem(true, "Include Camera"));
    g->addItem(new PrefItem(true, "Include Lights"));
    g->addItem(new PrefItem(true, "Include Materials"));
    g->addItem(new PrefItem(true, "Export Subdivision Mesh"));

    // The format groups are the pages of one window; its choice lists them
    // by command name, FBX/COLLADA first.
    g = appendGroup(groups, "File Format Settings", ComID::FileFormatSettings);
    // Made as a number item at position 0, the first page, and then turned into a page choice by
    // replacing its type.
    PrefItem* pages = new PrefItem(0, "File Format");
    pages->type = PrefType::SubPage;
    for (int32_t page : {100147, 100000, 100001, 100002, 100003, 100005, 100004, 100006})
        pages->pageComIDs.append(page);
    g->addItem(pages);

    // the writable formats, in the order of the export list
    Array<String> exportTypes;
    exportFileTypes(exportTypes);
    Array<String> extensions;
    // exportFileTypes fills the list in pairs and the first text of each pair is taken: six texts
    // give the three choices at 0, 2 and 4. The item below stores a position in this list, so its
    // meaning depends on the order of the pairs.
    for (int32_t i = 0; i < exportTypes.count; i += 2)
        extensions.append(exportTypes[i]);
    g = appendGroup(groups, "Render External Options", ComID::RenderExternalOptions);
    g->addItem(new PrefItem(0, extensions, "File Format"));
    g->addItem(filePath("Render Command"));
    g->addItem(new PrefItem(String(), "Command Line Options", PrefType::Text));
    g->addItem(new PrefItem(190, "Render", "Render"));
}
