#include "sheets/text/json_pieces.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "sheets/platform/processors.h"

namespace ratedesk {

namespace {

// Three threads make a dump's pieces faster than one can write them.
constexpr std::size_t kMostThreads = 3;

struct Slot {
  JsonWriter text;
  std::size_t piece = 0;
  bool ready = false;  // holds piece, made
  bool free = true;    // may be taken for the next piece
};

void writeInTurn(JsonWriter& json, std::size_t pieces, const MakePiece& make) {
  JsonWriter piece;
  for (std::size_t i = 0; i < pieces; ++i) {
    piece.clear();
    make(piece, i);
    json.raw(piece.text());
  }
}

}  // namespace

void writePieces(JsonWriter& json, std::size_t pieces, const MakePiece& make) {
  const std::size_t cores = usableProcessors();
  const std::size_t threads = std::min({kMostThreads, cores > 1 ? cores - 1 : 0, pieces > 1 ? pieces - 1 : 0});
  if (threads == 0) return writeInTurn(json, pieces, make);

  // Piece i is made into slot i % slotCount once the piece before it there is written.
  const std::size_t slotCount = 2 * threads;
  const std::unique_ptr<Slot[]> slots(new Slot[slotCount]);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;
  bool stop = false;
  std::exception_ptr failure;
  const auto work = [&] {
    for (;;) {
      Slot* slot = nullptr;
      std::size_t i = 0;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stop || next >= pieces || slots[next % slotCount].free; });
        if (stop || next >= pieces) return;
        i = next++;
        slot = &slots[i % slotCount];
        slot->free = false;
      }
      try {
        slot->text.clear();
        make(slot->text, i);
      } catch (...) {
        {
          const std::lock_guard<std::mutex> lock(mutex);
          if (!failure) failure = std::current_exception();
          stop = true;
        }
        changed.notify_all();
        return;
      }
      {
        const std::lock_guard<std::mutex> lock(mutex);
        slot->piece = i;
        slot->ready = true;
      }
      changed.notify_all();
    }
  };

  std::vector<std::thread> workers;
  const auto stopAll = [&] {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    changed.notify_all();
    for (std::thread& worker : workers) worker.join();
    workers.clear();
  };
  // The threads are stopped on every way out, a throwing write among them.
  struct StopAll {
    const decltype(stopAll)& fn;
    ~StopAll() { fn(); }
  } stopOnExit{stopAll};
  for (std::size_t t = 0; t < threads; ++t) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // as many as could be started
    }
  }
  if (workers.empty()) return writeInTurn(json, pieces, make);

  for (std::size_t i = 0; i < pieces; ++i) {
    Slot& slot = slots[i % slotCount];
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return failure || (slot.ready && slot.piece == i); });
      if (failure) break;
    }
    json.raw(slot.text.text());
    {
      const std::lock_guard<std::mutex> lock(mutex);
      slot.ready = false;
      slot.free = true;
    }
    changed.notify_all();
  }
  stopAll();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace ratedesk
