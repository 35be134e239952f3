#pragma once

class BrushTool;
class FalloffCurve;
class PrefGroup;

// The sculpting brushes as the items of one option group. Each brush is a
// run of items named by a key word, a blank and a number from one counter
// for the whole group, so no two items share a name; a reader goes by the
// key word alone.

// Replaces the group's items by the tool's brushes (a first brush is made
// when the tool has none).
void writeBrushGroup(BrushTool& tool, PrefGroup& group);

// Rebuilds brushes from the group: with replace the tool's brushes go
// first, otherwise the group's brushes are added after them. Items before
// the first "Brush", with unknown key words or with values no brush can
// take are skipped; numbers are held to their ranges (strength and world
// radius at least 0, focus 0 to 1, screen radius 0 to maxScreenRadius, curve
// points within the curve's pointLimit). Every brush's falloff table is
// rebuilt.
void readBrushGroup(const PrefGroup& group, BrushTool& tool, bool replace);

// Fills the table from the curve's control points without reading past
// them: fewer than four repeat the last; none gives the default curve.
void refreshFalloffTable(FalloffCurve& curve);
