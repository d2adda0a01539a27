// The MS-DOS conventional-memory allocator, counted in paragraphs (16-byte
// units).
//
// It only keeps the account: how many paragraphs are free, which requests it
// grants and which it refuses. Whoever is granted paragraphs keeps the bytes
// that stand for them itself (the record store holds each store's bytes in
// host memory).
#ifndef FRESHET_DOS_DOS_MEMORY_H_
#define FRESHET_DOS_DOS_MEMORY_H_

#include <cstdint>

namespace freshet {

constexpr uint32_t kParagraphBytes = 16;

class DosMemory {
 public:
  explicit DosMemory(uint32_t free_paragraphs) : free_paragraphs_(free_paragraphs) {}

  // Grants a block of that many paragraphs. When fewer are free it refuses,
  // changes nothing and reports in *largest_free the largest block that it
  // could give (largest_free may be null).
  bool Allocate(uint32_t paragraphs, uint32_t* largest_free);

  // Takes a block back. Refuses (and changes nothing) while refusals are
  // switched on.
  bool Release(uint32_t paragraphs);

  uint32_t free_paragraphs() const { return free_paragraphs_; }

  // For tests: makes every Release refuse, as DOS does with a damaged memory
  // chain.
  void set_refuse_release(bool refuse) { refuse_release_ = refuse; }

 private:
  uint32_t free_paragraphs_;
  bool refuse_release_ = false;
};

}  // namespace freshet

#endif  // FRESHET_DOS_DOS_MEMORY_H_
