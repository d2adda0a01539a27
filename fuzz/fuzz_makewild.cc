// Fuzzes the reader of MAKEWILD.DAT: the input is the board's MAKEWILD.DAT
// and the whole program runs on the board in this process. Whatever the
// bytes, the run ends through its own exit with its screen, never through a
// fault or an escaped exception.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  freshet::FuzzBoard& board = freshet::FuzzBoard::Instance();
  board.WriteConfiguration(board.StandardConfiguration());
  board.WriteAllfiles(board.standard_allfiles());
  board.WriteMakewild(std::string(reinterpret_cast<const char*>(data), size));
  board.RunAndCheck();
  return 0;
}
