#pragma once

#include "scene/Tool.h"

// The manipulator family as far as the tool manager needs it: every
// manipulator is a Tool on the tool manager's TransformSet that answers as
// TestTool does; the five standard ones are persistent. Handles, drags and
// drawing come with each manipulator.
class Manipulator : public TestTool {
public:
    const char* label; // the name shown beside a value manipulator's pivot

    Manipulator(TransformSet* set, const char* manipulatorLabel = "") : label(manipulatorLabel) { transformSet = set; }
};

// A standard manipulator: it stays active when the tools end.
class StandardManipulator : public Manipulator {
public:
    using Manipulator::Manipulator;
    bool isPersistent() override { return true; }
};

class TranslateManipulator : public StandardManipulator {
public:
    bool handlesHidden; // the None manipulator: no handle drawn or picked

    explicit TranslateManipulator(TransformSet* set, bool hideHandles = false)
        : StandardManipulator(set),
          handlesHidden(hideHandles)
    {
    }
};

class ScaleManipulator : public StandardManipulator {
public:
    using StandardManipulator::StandardManipulator;
};

class RotateManipulator : public StandardManipulator {
public:
    using StandardManipulator::StandardManipulator;
};

// Builds a translate, a rotate and a scale manipulator of its own on the set.
class CompoundManipulator : public StandardManipulator {
public:
    TranslateManipulator move;
    RotateManipulator rotate;
    ScaleManipulator scale;

    explicit CompoundManipulator(TransformSet* set) : StandardManipulator(set), move(set), rotate(set), scale(set) { }
};

class UniversalManipulator : public CompoundManipulator {
public:
    using CompoundManipulator::CompoundManipulator;
};

class SnappingManipulator : public CompoundManipulator {
public:
    using CompoundManipulator::CompoundManipulator;
};

// Drives the amount of one mesh operation.
class ValueManipulator : public Manipulator {
public:
    using Manipulator::Manipulator;
};

class BevelManipulator : public ValueManipulator {
public:
    explicit BevelManipulator(TransformSet* set) : ValueManipulator(set, "Bevel") { }
};

class SlideManipulator : public ValueManipulator {
public:
    explicit SlideManipulator(TransformSet* set) : ValueManipulator(set, "Slide") { }
};

class InsetManipulator : public ValueManipulator {
public:
    explicit InsetManipulator(TransformSet* set) : ValueManipulator(set, "Inset Scale") { }
};

class NormalScaleManipulator : public ValueManipulator {
public:
    explicit NormalScaleManipulator(TransformSet* set) : ValueManipulator(set, "Local Scale") { }
};

class ShellManipulator : public ValueManipulator {
public:
    explicit ShellManipulator(TransformSet* set) : ValueManipulator(set, "Shell") { }
};

class NormalMoveManipulator : public ValueManipulator {
public:
    explicit NormalMoveManipulator(TransformSet* set) : ValueManipulator(set, "Local Move") { }
};

class LocalRotateManipulator : public ValueManipulator {
public:
    explicit LocalRotateManipulator(TransformSet* set) : ValueManipulator(set, "Local Rotate") { }
};

// Turns faces by dragging; keeps a second, empty TransformSet of its own.
class OrientManipulator : public Manipulator {
public:
    TransformSet* ownSet; // owned

    explicit OrientManipulator(TransformSet* set);
    ~OrientManipulator() override;
};

// Offers several manipulators at once.
class MultiManipulator : public Manipulator {
public:
    Array<Manipulator*> parts; // not owned

    explicit MultiManipulator(TransformSet* set) : Manipulator(set) { }
};
