// Text put together from many short pieces, as the web page's rows and the
// feed's entries are: the pieces are counted first, so that the text grows
// once and each piece is copied into its place, instead of growing the text
// piece by piece. The same function gives the pieces both times, so the
// count and the copy cannot disagree.
#ifndef FRESHET_COMMON_PIECES_H_
#define FRESHET_COMMON_PIECES_H_

#include <cstring>
#include <string>
#include <string_view>

namespace freshet {

// Appends to out each piece that pieces(put) hands to put, in order. pieces
// is called twice and must hand on the same pieces both times.
template <typename Pieces>
void AppendPieces(std::string* out, const Pieces& pieces) {
  size_t length = 0;
  pieces([&length](std::string_view piece) { length += piece.size(); });
  const size_t start = out->size();
  out->resize(start + length);
  char* at = out->data() + start;
  pieces([&at](std::string_view piece) {
    std::memcpy(at, piece.data(), piece.size());
    at += piece.size();
  });
}

}  // namespace freshet

#endif  // FRESHET_COMMON_PIECES_H_
