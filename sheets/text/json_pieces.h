// A long JSON array made a piece at a time on a few threads beside the
// caller's and written in order: formatting numbers and texts is most of
// the time a large dump takes, and each piece is independent of the others.
//
//   json.beginArray();
//   writePieces(json, pieces, [&](JsonWriter& piece, std::size_t i) {
//     ... the members of piece i, each after a comma but the array's first ...
//   });
//   json.endArray();
//
// Each piece is made into a writer that keeps its text (JsonWriter()) and
// handed to json.raw() in the order of i, so the bytes are the ones making
// the pieces in turn gives. The pieces are made by an ordered team
// (sheets/parallel/ordered_team.h) of up to three helpers as the thread
// budget gives them, and by the caller; at most two pieces a helper are made
// or wait at once, so the memory stays a few pieces' text whatever the
// array's length. Without helpers (one processor, one piece, none started)
// the caller makes them in turn. make runs on any of these threads, and
// must only read what they share. An exception from make is rethrown here
// once the pieces before it are written and every part running has ended.
#pragma once

#include <cstddef>
#include <functional>

#include "sheets/text/json_writer.h"

namespace ratedesk {

using MakePiece = std::function<void(JsonWriter& piece, std::size_t i)>;
void writePieces(JsonWriter& json, std::size_t pieces, const MakePiece& make);

}  // namespace ratedesk
