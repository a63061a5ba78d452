// Tables of platform objects behind 32-bit handles. A handle packs a kind
// tag, a generation and a slot; a freed slot comes back with the next
// generation, and a slot whose generations are used up is retired, so no
// handle is ever handed out twice and lookups stay O(1).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "platform/types.h"


// Two bits of tag, so a handle of one kind never names an object of another.
enum class HandleKind : std::uint32_t { Sprite = 0, Quad = 1, Window = 2, File = 3 };

template <typename T>
class HandleTable {
 public:
  explicit HandleTable(HandleKind kind) : kind_(static_cast<std::uint32_t>(kind)) {}

  // 0 when the table is full.
  s3d::Handle add(std::unique_ptr<T> object) {
    std::uint32_t slot;
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
      slots_[slot].generation++;
    } else {
      if (slots_.size() >= kSlotCount) return 0;
      slot = static_cast<std::uint32_t>(slots_.size());
      slots_.push_back(Slot{});
    }
    Slot& s = slots_[slot];
    s.object = std::move(object);
    ++live_;
    return handleOf(slot);
  }

  T* get(s3d::Handle h) const {
    if ((h >> 30) != kind_) return nullptr;
    const std::uint32_t slot = h & (kSlotCount - 1);
    if (slot >= slots_.size()) return nullptr;
    const Slot& s = slots_[slot];
    if (!s.object || s.generation != ((h >> kSlotBits) & kGenerationMask)) return nullptr;
    return s.object.get();
  }

  bool remove(s3d::Handle h) {
    if (!get(h)) return false;
    const std::uint32_t slot = h & (kSlotCount - 1);
    slots_[slot].object.reset();
    // A slot whose generations are used up is retired for good.
    if (slots_[slot].generation < kGenerationMask) free_.push_back(slot);
    --live_;
    return true;
  }

  // Calls f(handle, object) for every live object.
  template <typename F>
  void forEach(F&& f) const {
    for (std::uint32_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].object) f(handleOf(i), slots_[i].object.get());
  }

  void clear() {
    for (std::uint32_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].object) remove(handleOf(i));
  }

  int live() const { return live_; }

 private:
  static constexpr std::uint32_t kSlotBits = 20;
  static constexpr std::uint32_t kSlotCount = 1u << kSlotBits;
  static constexpr std::uint32_t kGenerationMask = (1u << 10) - 1;

  struct Slot {
    std::uint32_t generation = 1;  // 1..1023, so a handle is never 0
    std::unique_ptr<T> object;
  };

  s3d::Handle handleOf(std::uint32_t slot) const {
    return (kind_ << 30) | (slots_[slot].generation << kSlotBits) | slot;
  }

  std::uint32_t kind_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  int live_ = 0;
};
