#include "run/web_output.h"

#include <algorithm>
#include <array>
#include <deque>

#include "bbs/day_number.h"
#include "common/blanks.h"
#include "common/upload_entry.h"
#include "listing/atom_feed.h"
#include "listing/web_page.h"
#include "platform/errno_map.h"
#include "platform/host_folder.h"
#include "platform/replacing_file.h"

namespace freshet {
namespace {

constexpr uint16_t kNoDate = 65535;
// How many uploads ahead List asks memory for an upload's entry and facts,
// and the processor's cache line.
constexpr size_t kListAhead = 16;
constexpr size_t kCacheLine = 64;

std::string_view Field(std::string_view entry, size_t at, size_t width) {
  if (at >= entry.size()) return {};
  return WithoutTrailingBlanks(entry.substr(at, width));
}

Problem WebProblem(std::string action, const std::string& what, const std::string& path,
                   HostError error, std::string reason = "") {
  return {std::move(action), what, "", path, error, std::move(reason)};
}

}  // namespace

WebListingHead WebOutput::Head(const std::string& board_name, const std::string& cutoff_date_text,
                               const LocalTime& run_time) const {
  WebListingHead head;
  head.board_name = board_name;
  head.cutoff_date_text = cutoff_date_text;
  head.run_time = run_time;
  head.feed_url = feed_url_;
  head.page_url = page_url_;
  return head;
}

WebEntries WebOutput::List(RecordStore& store, const UploadList& uploads) const {
  WebEntries entries;
  const int32_t stored = uploads.stored;
  entries.Reserve(static_cast<size_t>(std::max(stored, 0)));
  // The facts of the i-th upload in the sort's order; null for none.
  auto facts_of = [&](int32_t i) -> const UploadFacts* {
    const int32_t stored_as = static_cast<size_t>(i) <= order_.size() ? order_[i - 1] : 0;
    if (stored_as < 1 || static_cast<size_t>(stored_as) > uploads.facts.size()) return nullptr;
    return &uploads.facts[static_cast<size_t>(stored_as - 1)];
  };
  // By now the scan and the bulletins have pushed the store's entries and
  // the uploads' facts out of the processor's caches, and the listing's
  // order reaches them out of order: each upload's are asked of memory a
  // few uploads ahead, so that they arrive while the uploads before it are
  // listed.
  struct Ahead {
    std::string_view entry;
    int16_t code = 0;
  };
  std::array<Ahead, kListAhead> ahead;
  auto ask = [&](int32_t i) {
    Ahead& next = ahead[static_cast<size_t>(i) % kListAhead];
    int16_t which = kUploadStore;
    int32_t element = i;
    next.code = 0;
    next.entry = {};
    store.StoreView(which, element, next.entry, next.code);
    if (next.code == 0) {
      for (size_t at = 0; at < next.entry.size(); at += kCacheLine) {
        __builtin_prefetch(next.entry.data() + at);
      }
    }
    if (const UploadFacts* facts = facts_of(i)) __builtin_prefetch(facts);
  };
  for (int32_t i = 1; i <= std::min<int32_t>(stored, kListAhead); ++i) ask(i);
  for (int32_t i = 1; i <= stored; ++i) {
    const Ahead here = ahead[static_cast<size_t>(i) % kListAhead];
    if (i + static_cast<int32_t>(kListAhead) <= stored) ask(i + static_cast<int32_t>(kListAhead));
    if (here.code != 0) continue;
    const std::string_view entry = here.entry;
    UploadView upload;
    // As in the bulletins: an entry with a blank name is not listed.
    upload.name = Field(entry, kEntryNameAt, kEntryNameWidth);
    if (upload.name.empty()) continue;
    upload.upload_date_text = Field(entry, kEntryDateAt, kEntryDateWidth);
    upload.description = Field(entry, kEntryDescriptionAt, entry.size());
    if (const UploadFacts* facts = facts_of(i)) {
      upload.area = facts->area;
      upload.size = facts->size;
      upload.downloads = facts->downloads;
      const std::optional<CivilDate> date =
          facts->upload_day == kNoDate ? std::nullopt : DayNumberToCivilDate(facts->upload_day);
      upload.has_date = date.has_value();
      if (date) upload.upload_date = *date;
    } else {
      upload.has_date = false;
    }
    entries.Add(upload);
  }
  return entries;
}

HostError OpenWebFolder(DosMachine& machine, const std::string& path, HostFolder* folder,
                        std::string* name) {
  const size_t slash = path.find_last_of('/');
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string folder_path =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  if (name->empty() || *name == "." || *name == "..") return HostError::IsADirectory();
  WalkPlace place;
  HostError err = machine.WalkToHostFolder(folder_path, &place);
  if (err.ok()) *folder = place.folder().Shown(folder_path);
  return err;
}

Problem WebFileNotDurable(const RenamedWebFile& file, HostError error) {
  return WebProblem("cannot make durable", file.what, file.host_path, error);
}

namespace {

// One web file on its way to its place, through the one replace path, its
// folder found by OpenWebFolder.
class WebFile {
 public:
  WebFile(FileSystem& host, const std::string& path, const std::string& what)
      : host_(host), path_(path), what_(what), file_(host) {
    written_.dos_name = what;
    written_.host_path = path;
  }

  // Makes the temporary file, writes the document that render makes into it
  // and starts its writeback. In a check, makes the temporary file and
  // removes it again, and only measures the document. A file the run reads,
  // a folder, a FIFO, device or socket there is refused.
  Status Write(DosMachine& machine, const std::function<bool(const WebSink&)>& render,
               bool measure_only);
  // Makes it durable, its bytes and its attributes.
  Status Sync();
  // Puts it in the old file's place; its folder goes to renamed.
  Status Replace(std::vector<RenamedWebFile>* renamed);

  const WrittenBulletin& written() const { return written_; }
  const AttributeCopy& kept() const { return kept_; }

 private:
  // Drops the new file (the old one stays as it was) and returns the
  // failure.
  Status Fail(std::string action, HostError error) {
    Drop();
    return Status::Fatal(FailureNumberOf(error),
                         WebProblem(std::move(action), what_, path_, error));
  }
  Status Refuse(std::string reason) {
    Drop();
    return Status::Fatal(FailureNumber::kPermissionDenied,
                         WebProblem("cannot write", what_, path_, HostError(), std::move(reason)));
  }
  void Drop() {
    file_.Abandon();
    folder_.Close();
  }

  FileSystem& host_;
  const std::string path_;
  const std::string what_;
  HostFolder folder_;
  ReplacingFile file_;
  WrittenBulletin written_;
  AttributeCopy kept_;
};

Status WebFile::Write(DosMachine& machine, const std::function<bool(const WebSink&)>& render,
                      bool measure_only) {
  std::string name;
  HostError err = OpenWebFolder(machine, path_, &folder_, &name);
  if (!err.ok()) return Fail("cannot create", err);
  OldFile old;
  err = ReplacingFile::Inspect(host_, folder_.fd(), name, &old);
  if (!err.ok()) return Fail("cannot create", err);
  if (old.leads_to_file) {
    if (const std::string* read_as = machine.ReadAs(old.identity)) {
      return Refuse("it is " + *read_as + ", which this run reads");
    }
  }
  if (old.is_directory) return Fail("cannot create", HostError::IsADirectory());
  if (old.is_special) return Refuse("it is not a regular file");
  written_.replaces = old.exists;
  if (measure_only) {
    // The temporary file made as the run makes it, and removed at once.
    err = file_.Try(folder_.fd(), name, old, &kept_);
    if (!err.ok()) return Fail("cannot create", err);
    folder_.Close();
    uint64_t bytes = 0;
    render([&bytes](std::string_view piece) {
      bytes += piece.size();
      return true;
    });
    written_.bytes = bytes;
    return Status::Ok();
  }
  err = file_.Begin(folder_.fd(), name, old, &kept_);
  if (!err.ok()) return Fail("cannot create", err);
  uint64_t bytes = 0;
  HostError write_error;
  const bool whole = render([&](std::string_view piece) {
    write_error = file_.Write(piece.data(), piece.size());
    bytes += piece.size();
    return write_error.ok();
  });
  if (!whole || !write_error.ok()) return Fail("cannot write", write_error);
  written_.bytes = bytes;
  err = file_.StartWriteback();
  if (!err.ok()) return Fail("cannot write", err);
  return Status::Ok();
}

Status WebFile::Sync() {
  HostError err = file_.Sync();
  if (!err.ok()) return Fail("cannot write", err);
  return Status::Ok();
}

Status WebFile::Replace(std::vector<RenamedWebFile>* renamed) {
  HostError err = file_.Replace();
  if (!err.ok()) return Fail("cannot replace", err);
  renamed->push_back({std::move(folder_), what_, path_});
  return Status::Ok();
}

}  // namespace

void WebOutput::Write(FileSystem& host, DosMachine& machine, const WebListingHead& listing,
                      const WebEntries& entries, bool measure_only,
                      std::vector<WrittenBulletin>* written, std::vector<RenamedWebFile>* renamed,
                      std::vector<Problem>* failures, std::vector<std::string>* warnings) const {
  struct Target {
    const std::string& path;
    const char* what;
    std::function<bool(const WebSink&)> render;
  };
  const Target targets[] = {
      {html_, "web page",
       [&](const WebSink& sink) { return WriteWebPage(listing, entries, sink); }},
      {atom_, "Atom feed",
       [&](const WebSink& sink) { return WriteAtomFeed(listing, entries, sink); }},
  };
  // Each file written in its turn and its writeback started, so that the
  // disk writes the page while the feed is built; then those that got so
  // far made durable, then renamed. A file that fails drops out, with its
  // problem.
  std::deque<WebFile> files;
  std::vector<WebFile*> going;
  auto failed = [&](const Status& status) {
    if (!status.ok()) failures->push_back(status.problem());
    return !status.ok();
  };
  for (const Target& target : targets) {
    if (target.path.empty()) continue;
    WebFile& file = files.emplace_back(host, target.path, target.what);
    if (!failed(file.Write(machine, target.render, measure_only))) going.push_back(&file);
  }
  if (!measure_only) {
    std::erase_if(going, [&](WebFile* file) { return failed(file->Sync()); });
    std::erase_if(going, [&](WebFile* file) { return failed(file->Replace(renamed)); });
  }
  for (const WebFile* file : going) {
    WrittenBulletin done = file->written();
    done.uploads = static_cast<int64_t>(entries.size());
    const AttributeCopy& kept = file->kept();
    if (!kept.owner_kept || !kept.group_kept) {
      warnings->push_back(AttributesNotKept(done.dos_name, done.host_path, kept));
    }
    written->push_back(std::move(done));
  }
}

}  // namespace freshet
