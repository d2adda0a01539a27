// A document written in pieces: the renderers append to text() and call
// Pass() after each part, and the text goes on to the sink whenever it holds
// a piece's worth, so a document of any length never lies whole in memory.
// Once the sink refuses a piece (a failed write), nothing more goes to it
// and ok() is false.
#ifndef FRESHET_LISTING_CHUNKED_OUTPUT_H_
#define FRESHET_LISTING_CHUNKED_OUTPUT_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace freshet {

// Takes the next piece of a document; false: stop, the piece was not taken.
using WebSink = std::function<bool(std::string_view piece)>;

class ChunkedOutput {
 public:
  // The size from which the text is handed on.
  static constexpr size_t kPieceSize = 64 * 1024;

  explicit ChunkedOutput(const WebSink& sink) : sink_(sink) { text_.reserve(2 * kPieceSize); }

  std::string& text() { return text_; }
  bool ok() const { return ok_; }

  // Hands the text on when it holds a piece's worth.
  void Pass() {
    if (text_.size() >= kPieceSize) Flush();
  }
  // Hands on the rest; whether the sink took every piece.
  bool Finish() {
    if (!text_.empty()) Flush();
    return ok_;
  }

 private:
  void Flush() {
    if (ok_) ok_ = sink_(text_);
    text_.clear();
  }

  const WebSink& sink_;
  std::string text_;
  bool ok_ = true;
};

}  // namespace freshet

#endif  // FRESHET_LISTING_CHUNKED_OUTPUT_H_
