#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class Shape;

// Randomised sequences of topology edits on a Shape with its subdivision
// levels, each step checked for a sound mesh. A run is fixed by its seed, so a
// failing run can be replayed; the failure names the seed and every step.

namespace zarn::test {

// Whether a shape is sound after an edit: the base and every level pass
// checkTopology, no edge runs from a vertex to itself, the levels pass
// checkLevels (stencils summing to 1 among them), and the levels equal those
// of a fresh full build of a copy of the base. Recomputes the shape's level
// positions first.
::testing::AssertionResult checkSoundShape(Shape& shape);

// Gives the copy the symmetry bit and the mirror partners of its source,
// element by element (a copy takes neither), as the level build reads them.
void copySymmetry(const Shape& source, Shape& copy);

// The levels of the shape against those of a copy of its base subdivided
// afresh to the same number of levels: element counts per level, and for
// every base face, edge and vertex its children corner by corner: positions
// (within 1e-4, relative beyond 1), the crease and border bits of the child
// edges, and the vertex-point, crease and border bits of the child vertices;
// on the levels up to the shown one also the texture coordinates and
// materials of the child faces, and the hidden bits of the children (those
// of their base elements).
::testing::AssertionResult sameLevelsAsFreshBuild(const Shape& shape);

enum class EditBase { Cube, Torus, OpenGrid, OpenBox };
const char* editBaseName(EditBase base);

struct EditSequence {
    unsigned seed = 1;
    EditBase base = EditBase::Cube;
    int level = 0;         // subdivision level shown while editing
    bool symmetry = false; // symmetry on about the plane x = 0
    int steps = 6;
};

// Builds the base (each is mirror-symmetric about x = 0), shows the level,
// then runs `steps` edits chosen and aimed by a generator seeded with the
// seed, checking the shape with checkSoundShape after every step. Stops at
// the first unsound step; the failure names the sequence and lists every
// step so far with its arguments (element indices at the time of the step).
// afterStep, when given, runs on the shape before the first step and after
// each step that passed; its failure stops the run like an unsound step.
::testing::AssertionResult runEditSequence(const EditSequence& sequence,
                                           const std::function<::testing::AssertionResult(Shape&)>& afterStep = {});

// Sequences over every base, level (0 to 3) and symmetry setting, in that
// nesting, perLevel[level] of each with `steps` steps, the seeds numbered on
// from firstSeed + 1.
std::vector<EditSequence> editSequences(unsigned firstSeed, const int (&perLevel)[4], int steps);

// The sequence as text: "seed 12, torus, level 2, symmetry".
std::string describe(const EditSequence& sequence);

} // namespace zarn::test
