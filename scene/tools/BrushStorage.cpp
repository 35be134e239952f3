/*
 * Stores the tool's brushes as a flat run of named items in an option group and builds them again
 * from such a run. Writing and reading are tied by item order: a "Brush" item opens a brush, and
 * the items after it belong to that brush until the next one opens. The reader gathers the curve
 * points first and rebuilds the falloff tables once at the end, so each table is worked out from a
 * complete set of points.
 */
#include "scene/tools/BrushStorage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/PrefItem.h"
#include "scene/options/PrefGroup.h"
#include "scene/tools/BrushTool.h"
#include "shapes/FalloffCurve.h"

namespace {

String numbered(const char* keyWord, int n)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s %i", keyWord, n);
    return String(name);
}

bool finite(float v) { return std::isfinite(v); }

// Compares representations, so 0.0 and -0.0 differ and a NaN equals an identical NaN. Only an
// exact match may reuse the finished table.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

void refreshFalloffTable(FalloffCurve& curve)
{
    const Array<Point3D>& points = curve.controlPoints;
    const FalloffCurve standard;
    // the four points the table goes through, the last standing in for
    // missing ones; on the default curve's abscissas and values the table is
    // the one worked out once already
    bool standardPoints = true;
    // With no points the loop is skipped and standardPoints stays true, which leads to the default
    // curve below. Two points A and B are compared as A, B, B, B; points after the fourth are not
    // looked at.
    for (int32_t i = 0; i < 4 && points.count > 0; ++i) {
        const Point3D& p = points[i < points.count ? i : points.count - 1];
        const Point3D& q = standard.controlPoints[i];
        standardPoints = standardPoints && sameBits(p.x, q.x) && sameBits(p.y, q.y);
    }
    if (standardPoints) {
        if (points.count == 0)
            curve.controlPoints = standard.controlPoints;
        std::memcpy(curve.table, standard.table, sizeof curve.table);
        return;
    }
    if (points.count == 4) {
        curve.updateTable();
        return;
    }
    // A scratch curve takes the four points so that the curve's own list keeps its length: two
    // points stay two points, and only the table is copied back.
    FalloffCurve sampled;
    for (int32_t i = 0; i < 4; ++i)
        sampled.controlPoints[i] = points[i < points.count ? i : points.count - 1];
    sampled.updateTable();
    std::memcpy(curve.table, sampled.table, sizeof curve.table);
}

void writeBrushGroup(BrushTool& tool, PrefGroup& group)
{
    group.deleteItems();
    // Has to come before the loop, since currentBrush makes a first brush when the list is empty.
    const BrushSettings* active = tool.currentBrush();
    int n = 0;
    for (int32_t b = 0; b < tool.brushes.count; ++b) {
        const BrushSettings& brush = *tool.brushes[b];
        group.addItem(new PrefItem(brush.name, numbered("Brush", n), int32_t(PrefType::Text)));
        group.addItem(new PrefItem(brush.operation, numbered("Operation", n)));
        group.addItem(new PrefItem(brush.screenRadius, numbered("ScreenRadius", n)));
        group.addItem(new PrefItem(brush.worldRadius, numbered("WorldRadius", n)));
        // Must follow both radii, because reading a radius also sets the radius type. A screen
        // brush read back goes to Screen, then to World, and this item returns it to Screen.
        group.addItem(new PrefItem(brush.radiusType, numbered("RadiusType", n)));
        group.addItem(new PrefItem(brush.strength, numbered("Strength", n)));
        group.addItem(new PrefItem(brush.focus, numbered("Focus", n)));
        group.addItem(new PrefItem(brush.strengthFlag, numbered("StrengthFlag", n)));
        group.addItem(new PrefItem(brush.radiusFlag, numbered("RadiusFlag", n)));
        group.addItem(new PrefItem(brush.focusFlag, numbered("FocusFlag", n)));
        group.addItem(new PrefItem(brush.shortcutKey, numbered("ShortcutKey", n)));
        const Array<Point3D>& points = brush.curve->controlPoints;
        // With four points, the first brush takes Brush 0, CurvePoint 1 to 4 and ImageFile 5, and
        // the next one begins with Brush 5 and CurvePoint 6.
        for (int32_t j = 0; j < points.count; ++j)
            group.addItem(new PrefItem(points[j], numbered("CurvePoint", n + 1 + j)));
        if (&brush == active)
            group.addItem(new PrefItem(true, String("ActiveBrush")));
        if (brush.hasImage) {
            const String path = brush.image.pixels ? brush.image.path : String("");
            group.addItem(new PrefItem(path, numbered("ImageFile", n + 1 + points.count), int32_t(PrefType::Text)));
        }
        n += 1 + points.count;
    }
}

void readBrushGroup(const PrefGroup& group, BrushTool& tool, bool replace)
{
    if (replace)
        tool.deleteBrushes();
    BrushSettings* brush = nullptr;
    bool curveFresh = false; // the curve still holds a new brush's default points
    for (int32_t i = 0; i < group.items.count; ++i) {
        const PrefItem& item = *group.items[i];
        // keyWord only views the characters held by firstToken, so this string has to live as long
        // as the comparisons below.
        const String firstToken = item.name.firstToken();
        const std::string_view keyWord(firstToken.text());
        if (keyWord == "Brush") {
            brush = new BrushSettings();
            if (const String* text = item.text())
                brush->name = *text;
            tool.addBrush(brush);
            curveFresh = true;
            continue;
        }
        if (!brush)
            continue;
        const uint8_t type = item.heldType();
        const bool isInt = type == PrefType::Int;
        // NaN has to be stopped here, as std::clamp and std::max would hand it through with the
        // arguments in this order; positive infinity would also pass std::max for the strength and
        // the world radius.
        const bool isFloat = type == PrefType::Float && finite(item.floatValue());
        const bool isBool = type == PrefType::Bool;
        if (keyWord == "Operation") {
            const int32_t operation = item.intValue();
            if (isInt && operation >= 0 && operation < BrushOperation::Count)
                brush->operation = operation;
        } else if (keyWord == "ScreenRadius") {
            if (isFloat) {
                brush->screenRadius = std::clamp(item.floatValue(), 0.0f, BrushSettings::maxScreenRadius);
                brush->radiusType = BrushRadiusType::Screen;
            }
        } else if (keyWord == "WorldRadius") {
            if (isFloat) {
                brush->worldRadius = std::max(item.floatValue(), 0.0f);
                brush->radiusType = BrushRadiusType::World;
            }
        } else if (keyWord == "RadiusType") {
            const int32_t radiusType = item.intValue();
            if (isInt && (radiusType == BrushRadiusType::World || radiusType == BrushRadiusType::Screen))
                brush->radiusType = radiusType;
        } else if (keyWord == "Strength") {
            if (isFloat)
                brush->strength = std::max(item.floatValue(), 0.0f);
        } else if (keyWord == "Focus") {
            if (isFloat)
                brush->focus = std::clamp(item.floatValue(), 0.0f, 1.0f);
        } else if (keyWord == "StrengthFlag") {
            if (isBool)
                brush->strengthFlag = item.boolValue();
        } else if (keyWord == "RadiusFlag") {
            if (isBool)
                brush->radiusFlag = item.boolValue();
        } else if (keyWord == "FocusFlag") {
            if (isBool)
                brush->focusFlag = item.boolValue();
        } else if (keyWord == "ImageFile") {
            if (const String* path = item.text())
                brush->loadImage(*path);
        } else if (keyWord == "ShortcutKey") {
            if (isInt)
                brush->shortcutKey = item.intValue();
        } else if (keyWord == "CurvePoint") {
            const Point3D* point = item.point();
            if (!point)
                continue;
            // The first valid point throws out the default ones and later points are appended. A
            // brush without a valid point therefore keeps the default curve.
            if (curveFresh) {
                brush->curve->controlPoints.clear();
                curveFresh = false;
            }
            brush->curve->controlPoints.append(FalloffCurve::clampedPoint(*point));
        } else if (keyWord == "ActiveBrush") {
            // The item's presence is what counts, as its value is not read; with several such
            // items the last one wins.
            tool.setCurrentBrush(brush);
        }
    }
    // Without replace this also covers the brushes that were in the tool before.
    for (int32_t i = 0; i < tool.brushes.count; ++i)
        refreshFalloffTable(*tool.brushes[i]->curve);
}
