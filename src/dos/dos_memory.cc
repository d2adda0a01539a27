/*
 * Keeps DOS memory as a count of free paragraphs that Allocate lowers and Release raises; a
 * refused call leaves it unchanged.
 */
#include "dos/dos_memory.h"

#include <limits>

namespace freshet {

bool DosMemory::Allocate(uint32_t paragraphs, uint32_t* largest_free) {
  if (paragraphs > free_paragraphs_) {
    if (largest_free != nullptr) *largest_free = free_paragraphs_;
    return false;
  }
  free_paragraphs_ -= paragraphs;
  return true;
}

bool DosMemory::Release(uint32_t paragraphs) {
  if (refuse_release_) return false;
  // Added in 64 bits so that an oversized sum is capped below instead of wrapping to a small
  // count.
  uint64_t total = static_cast<uint64_t>(free_paragraphs_) + paragraphs;
  constexpr uint64_t kMost = std::numeric_limits<uint32_t>::max();
  free_paragraphs_ = static_cast<uint32_t>(total > kMost ? kMost : total);
  return true;
}

}  // namespace freshet
