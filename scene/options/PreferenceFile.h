#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"
#include "scene/options/PrefGroup.h"

// The preference file ("zrp"): the option table, or part of it, as text.
//
//   <preffile>
//   <prefgrp name="<commandName of the comID>" id="<comID>">
//   \t<item type="<type word>" name="<item name>" val="<value>"></item>
//   </prefgrp>
//   </preffile>
//
// one line feed after each line. Type words: "int", "bool" ("%i" of 0 or 1),
// "float" ("%f"), "choice" (the index), "string", "color" and "point" (three
// "%f" parted by spaces). Command and sub-page items are not written; a group
// without items is left out. Names and values have "&", the double quote,
// "<" and ">" written as "&amp;", "&quot;", "&lt;" and "&gt;", so that no
// text can end its element; numbers use "." whatever the locale.

// Writes groups in list order through a temporary file that replaces path
// only when complete. Returns false, with the system's reason in error when
// given, when the file cannot be written; an earlier file is then kept.
bool writePreferenceFile(const Array<PrefGroup*>& groups, const String& path, String* error = nullptr);

// What the reader needs of the option table it fills.
class PrefGroupSource
{
public:
    virtual ~PrefGroupSource();
    // The group of comID, made and listed when missing; never null.
    virtual PrefGroup* prefGroup(int32_t comID) = 0;
    // Reading enters the Keyboard Settings group, before any of its items.
    virtual void keyboardGroupEntered(PrefGroup* group) = 0;
};

// Reads the file at path into the groups that source gives. An empty filter
// admits every group; otherwise the items of groups outside it are skipped
// (the groups are still made). Reading goes element by element ("<" to the
// next ">", quotes notwithstanding); attributes are taken by position (type,
// name, value), not by their names. An item is looked up by name in the
// current group; a missing one is made only in a group that creates items on
// reading. Every value goes through the item's own limits:
//   - numbers follow strtod (text that is no number reads 0) and reach int,
//     choice and float items through PrefItem::setClampedValue (truncated,
//     held to 32 bits, to a choice's list and to the item's minimum and
//     maximum; floats finite; NaN keeps the value), colours through
//     setClampedColour; points are held finite;
//   - "int", "bool", "float" and "choice" are stored into any int, bool,
//     float or choice item in that item's own form; "string" only into a
//     text or file path item, "color" into a colour, "point" into a point;
//     any other pairing, or an unknown type word, skips the element;
//   - an element over 1 MiB is skipped, one cut off by the end of the file
//     is dropped; items before the first group, elements other than "item"
//     and "prefgrp", an item without a value and a group without an id
//     (whose items then go nowhere) are ignored;
//   - entering the Keyboard Settings group empties it and tells source.
// Returns false when the file is not a regular file or cannot be opened;
// nothing changes then.
bool readPreferenceFile(const String& path, const Array<PrefGroup*>& filter, PrefGroupSource& source);

// The number strtod reads at the start of text (0 when it is none),
// truncated toward zero and held to the int32 range.
int32_t readPreferenceInt(const String& text);

// True when the file at path opens and holds a "preffile" element.
bool holdsPreferenceFile(const String& path);
