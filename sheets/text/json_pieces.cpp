#include "sheets/text/json_pieces.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "sheets/parallel/ordered_team.h"
#include "sheets/parallel/thread_budget.h"

namespace ratedesk {

namespace {

// Three threads make a dump's pieces faster than one can write them.
constexpr std::size_t kMostHelpers = 3;

}  // namespace

void writePieces(JsonWriter& json, std::size_t pieces, const MakePiece& make) {
  OrderedTeam team(std::min(helperThreads(kMostHelpers), pieces > 1 ? pieces - 1 : 0));
  // Piece i is made into text i % slots once the piece before it there is written.
  const std::size_t slots = std::max<std::size_t>(1, 2 * team.helpers());
  const std::unique_ptr<JsonWriter[]> texts(new JsonWriter[slots]);
  team.run(
      pieces, slots,
      [&](std::size_t i) {
        JsonWriter& text = texts[i % slots];
        text.clear();
        make(text, i);
      },
      [&](std::size_t i, const std::exception_ptr& failure) {
        if (failure) std::rethrow_exception(failure);
        json.raw(texts[i % slots].text());
        return true;
      },
      OrderedTeam::Caller::Takes);
}

}  // namespace ratedesk
