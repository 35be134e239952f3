#pragma once

#include <cstdint>

#include "core/String.h"

// Binary values in the preference file are stored as Z85 text (base 85, 5
// characters per 4-byte group, most significant digit first) of a block
// {little-endian uint32 length, data, zero padding to a multiple of 4}.
// Digits 73 and 74 are written "|" and "_"; reading also accepts Z85's own
// "<" and ">". A character outside the alphabet reads as digit 0.
//
// Reading a stored block: ask z85ReadLength; when it answers true the data
// size is the length, otherwise the whole decoded size (text length * 4 / 5)
// and the text is plain Z85 without a prefix. Then decode with withLength
// into a buffer of data size + 3 bytes and keep the first data-size bytes.

// The text of n data bytes, length prefix and padding included.
String z85Encode(const unsigned char* data, uint32_t n);

// Stores the length prefix of text (its first group, little-endian; 0 when
// the text is not a whole number of groups) in *length when length is given,
// and answers whether the text is exactly that prefix, that many data bytes
// and at most 4 zero padding bytes (the encoder writes at most 3). A text
// that is not a whole number of groups has no prefix.
bool z85ReadLength(const String& text, uint32_t* length = nullptr);

// Decodes whole groups into buffer, as many as fit in capacity bytes;
// returns the number of bytes written. With withLength and a valid prefix
// (z85ReadLength) the prefix is skipped; otherwise the whole text is data.
// Returns 0 and writes nothing when the text length is not a multiple of 5.
int32_t z85Decode(const String& text, unsigned char* buffer, int32_t capacity, bool withLength);
