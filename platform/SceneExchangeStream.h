#pragma once

// The exchange scene as a byte stream of Zarn's own: how the reader process
// hands a parsed FBX or COLLADA file back to the program. Every field of the
// exchange records goes in, in the order of the field lists in
// SceneExchangeStream.cpp (one list per record, shared by writing and
// reading; a new field is one line there). Little-endian numbers, strings
// and lists with their lengths first, material pointers as positions in the
// scene's list.
//
// The reading side trusts nothing: every length is checked against the bytes
// left, enumerations against their values, material positions against the
// list, polygon starts against the corners; node trees may nest no deeper
// than kMaxExchangeNodeDepth, and the scene read may take at most four times
// the answer's size.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/SceneExchange.h"

// The reader program's file name; it lies beside Zarn's own.
constexpr const char* kExchangeReaderProgram = "zarn_exchange_reader";

// The deepest node tree a file may give: deeper ones are refused by the
// reader, the stream and the file checks alike.
constexpr int kMaxExchangeNodeDepth = 1000;

// The answer of a reader: the scene read, or the reason the file was refused.
void encodeExchangeScene(const ExchangeScene& scene, std::vector<unsigned char>& bytes);
void encodeExchangeRefusal(const std::string& reason, std::vector<unsigned char>& bytes);

enum class ExchangeAnswer { Scene, Refused, Damaged };

// Reads an answer: Scene fills scene, Refused gives the reader's reason,
// Damaged (the stream is cut short, too long or inconsistent) gives what is
// wrong with it; scene is then left empty.
ExchangeAnswer decodeExchangeAnswer(const unsigned char* data, size_t size, ExchangeScene& scene, std::string& reason);
