#pragma once

// Checks of an FBX or COLLADA file's own structure before assimp reads it.
// assimp trusts what a file states: counts it reserves room for, indices it
// reads through, lengths it jumps by, nesting it follows by recursion; a
// damaged file takes it into an assertion, a null read or a stack overflow.
// These walks refuse such files first, with a reason; the reader process
// catches what they miss.
//
// - Binary FBX: every record lies inside its parent, its name and property
//   list inside itself, every property inside the list, which it fills
//   exactly; arrays unpack into no more than their bytes could give; nested
//   lists end in their zero record; records nest at most 1000 deep.
// - ASCII FBX: stated array sizes fit the file; braces nest at most 1000
//   deep.
// - FBX in both encodings: no model is its own ancestor through the object
//   links; models nest at most 1000 deep and expand to at most a million;
//   no model holds a time value (KTime) among its own properties, which
//   assimp cannot convert.
// - COLLADA: elements nest at most 1000 deep; every value array holds as many
//   values as its count says, and every accessor reads inside its array;
//   index lists hold digits only, the vertex counts of a primitive and its
//   index list agree with each other and with its count, and every index
//   lies inside the source its input names; nodes, with the nodes they
//   instance, nest at most 1000 deep, never instance themselves and expand
//   to at most a million nodes.

#include <cstddef>
#include <string>

// format is "fbx" (binary or ASCII) or "dae". False with the reason when the
// file is refused.
bool checkExchangeFile(const unsigned char* data, size_t size, const char* format, std::string& reason);
