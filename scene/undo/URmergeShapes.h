#pragma once

#include <cstdint>

#include "core/Array.h"
#include "scene/undo/UndoCommand.h"

class Geometry;
class Shape;

// The undo record of moving elements between shapes without copying them
// (combining shapes into the first listed one). It keeps shallow copies of
// every listed shape (element arrays, name, shading bits, axis frame) before
// and after, and the flag words of their elements (the refresh of the
// combined levels flags the elements it classifies) and level counts (the
// refresh trims the level cache above the displayed level); the element
// objects keep their identity and are never owned.
class URmergeShapes : public UndoCommand
{
public:
    struct FlagWord {
        Geometry* element;
        uint16_t flags;
    };

    Array<Shape*> shapes;       // target first, then the sources; not owned
    Array<Shape*> beforeCopies; // pooled, owned, sharing the elements
    Array<Shape*> afterCopies;
    Array<FlagWord> beforeFlags;
    Array<FlagWord> afterFlags;
    Array<int32_t> beforeLevels;
    Array<int32_t> afterLevels;

    explicit URmergeShapes(const Array<Shape*>& shapes);
    // Releases the copies and none of their elements.
    ~URmergeShapes() override;

    bool commit() override;
    // False, changing nothing, when the copies do not match the shape count.
    bool undo() override;
    bool redo() override;
};
