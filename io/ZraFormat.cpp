/*
 * Translates view kinds to three-letter file words and back by scanning one table, so that both
 * directions agree.
 */
#include "io/ZraFormat.h"

#include <cstring>

#include "scene/display/ViewCamera.h"

namespace zra {

namespace {

struct ViewWord {
    const char* word;
    int32_t kind;
};

const ViewWord kViewWords[] = {
    {"lef", ViewKind::Left}, {"rig", ViewKind::Right},  {"fro", ViewKind::Front},       {"bac", ViewKind::Back},
    {"top", ViewKind::Top},  {"bot", ViewKind::Bottom}, {"per", ViewKind::Perspective},
};

} // namespace

const char* viewWord(int32_t viewKind)
{
    for (const ViewWord& v : kViewWords)
        if (v.kind == viewKind)
            return v.word;
    return "fro";
}

int32_t viewKindOfWord(const char* word)
{
    // Compares whole words with their case: "top" is found, while "Top" and "topx" give -1.
    for (const ViewWord& v : kViewWords)
        if (std::strcmp(v.word, word) == 0)
            return v.kind;
    return -1;
}

} // namespace zra
