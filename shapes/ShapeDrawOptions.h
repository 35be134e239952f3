#pragma once

// Live values of the "Color Settings" and "Display Settings" items that the
// shape and instance drawing read at every draw; the option table binds its
// items to these fields. Colours are RGB in 0..1. "Selected Vertex Size",
// "Selected Edge Width", "Face Alpha" and "Selection Highlighting" are the
// mesh layer's variables (mesh/InnerShape.h).
struct ShapeDrawOptions {
    float shapeWireframe[3] = {0.01f, 0.1f, 0.1f};                                        // "Shape Wireframe"
    float selectedShapeWireframe[3] = {87.0f / 255.0f, 158.0f / 255.0f, 230.0f / 255.0f}; // "Selected Shape Wireframe"
    float selectedInstanceWireframe[3] = {0.7f, 0.2f, 0.3f};                        // "Selected Instance Wireframe"
    float vertexModeWireframe[3] = {0.1f, 0.0f, 0.3f};                              // "Vertex Mode Wireframe"
    float faceModeWireframe[3] = {0.01f, 0.1f, 0.1f};                               // "Face Mode Wireframe"
    float multiModeWireframe[3] = {0.2f, 0.3f, 0.4f};                               // "Multi Mode Wireframe"
    float unselectedVertices[3] = {0.1f, 0.0f, 0.6f};                               // "Unselected Vertices"
    float selectedVertices[3] = {0.8f, 0.0f, 0.0f};                                 // "Selected Vertices"
    float unselectedEdges[3] = {87.0f / 255.0f, 158.0f / 255.0f, 230.0f / 255.0f};  // "Unselected Edges"
    float unselectedCreasedEdges[3] = {0.0f, 0.7f, 0.9f};                           // "Unselected Creased Edges"
    float selectedEdges[3] = {0.75f, 0.25f, 0.0f};                                  // "Selected Edges"
    float selectedCreasedEdges[3] = {0.9f, 0.7f, 0.2f};                             // "Selected Creased Edges"
    float selectedFaces[3] = {0.67f, 0.75f, 0.1f};                                  // "Selected Faces"
    float uvSeamEdges[3] = {87.0f / 255.0f, 158.0f / 255.0f, 230.0f / 255.0f};      // "UV Seam Edges"
    float uvPinnedVertices[3] = {87.0f / 255.0f, 158.0f / 255.0f, 230.0f / 255.0f}; // "UV Pinned Vertices"
    float edgeWidth = 1.0f;                                                         // "Edge Width"
    float vertexSize = 3.0f;                                                        // "Vertex Size"
    float edgeAlpha = 0.25f;                                                        // "Edge Alpha"
    bool showSubdivisionCages = false;                                              // "Show Subdivision Cages"
    bool showSelectionSubdivisionCages = false; // "Show Selection Subdivision Cages"
};
extern ShapeDrawOptions shapeDrawOptions;
