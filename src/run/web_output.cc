#include "run/web_output.h"

#include <algorithm>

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
  for (int32_t i = 1; i <= stored; ++i) {
    int16_t which = kUploadStore, code = 0;
    int32_t element = i;
    std::string_view entry;
    store.StoreView(which, element, entry, code);
    if (code != 0) continue;
    UploadView upload;
    // As in the bulletins: an entry with a blank name is not listed.
    upload.name = Field(entry, kEntryNameAt, kEntryNameWidth);
    if (upload.name.empty()) continue;
    upload.upload_date_text = Field(entry, kEntryDateAt, kEntryDateWidth);
    upload.description = Field(entry, kEntryDescriptionAt, entry.size());
    const int32_t stored_as = static_cast<size_t>(i) <= order_.size() ? order_[i - 1] : 0;
    if (stored_as >= 1 && static_cast<size_t>(stored_as) <= uploads.facts.size()) {
      const UploadFacts& facts = uploads.facts[static_cast<size_t>(stored_as - 1)];
      upload.area = facts.area;
      upload.size = facts.size;
      upload.downloads = facts.downloads;
      std::optional<CivilDate> date =
          facts.upload_day == kNoDate ? std::nullopt : DayNumberToCivilDate(facts.upload_day);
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

Status WriteWebFile(FileSystem& host, DosMachine& machine, const std::string& path,
                    const std::string& what, const std::function<bool(const WebSink&)>& render,
                    bool measure_only, std::vector<HostFolder>* folders, WrittenBulletin* written,
                    AttributeCopy* kept) {
  *written = WrittenBulletin();
  written->dos_name = what;
  written->host_path = path;
  *kept = AttributeCopy();
  auto failed = [&](std::string action, HostError error, std::string reason = "") {
    return Status::Fatal(FailureNumberOf(error),
                         WebProblem(std::move(action), what, path, error, std::move(reason)));
  };
  HostFolder folder;
  std::string name;
  HostError err = OpenWebFolder(machine, path, &folder, &name);
  if (!err.ok()) return failed("cannot create", err);
  OldFile old;
  err = ReplacingFile::Inspect(host, folder.fd(), name, &old);
  if (!err.ok()) return failed("cannot create", err);
  if (old.leads_to_file) {
    if (const std::string* read_as = machine.ReadAs(old.identity)) {
      return Status::Fatal(FailureNumber::kPermissionDenied,
                           WebProblem("cannot write", what, path, HostError(),
                                      "it is " + *read_as + ", which this run reads"));
    }
  }
  if (old.is_directory) return failed("cannot create", HostError::IsADirectory());
  if (old.is_special) {
    return Status::Fatal(
        FailureNumber::kPermissionDenied,
        WebProblem("cannot write", what, path, HostError(), "it is not a regular file"));
  }
  written->replaces = old.exists;
  if (measure_only) {
    // The temporary file made as the run makes it, and removed at once.
    err = ReplacingFile(host).Try(folder.fd(), name, old, kept);
    if (!err.ok()) return failed("cannot create", err);
    uint64_t bytes = 0;
    render([&bytes](std::string_view piece) {
      bytes += piece.size();
      return true;
    });
    written->bytes = bytes;
    return Status::Ok();
  }
  ReplacingFile file(host);
  err = file.Begin(folder.fd(), name, old, kept);
  if (!err.ok()) return failed("cannot create", err);
  uint64_t bytes = 0;
  HostError write_error;
  const bool whole = render([&](std::string_view piece) {
    write_error = file.Write(piece.data(), piece.size());
    bytes += piece.size();
    return write_error.ok();
  });
  if (!whole || !write_error.ok()) return failed("cannot write", write_error);
  err = file.Sync();
  if (!err.ok()) return failed("cannot write", err);
  err = file.Replace();
  if (!err.ok()) return failed("cannot replace", err);
  written->bytes = bytes;
  folders->push_back(std::move(folder));
  return Status::Ok();
}

void WebOutput::Write(FileSystem& host, DosMachine& machine, const WebListingHead& listing,
                      const WebEntries& entries, bool measure_only,
                      std::vector<WrittenBulletin>* written, std::vector<Problem>* failures,
                      std::vector<std::string>* warnings) const {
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
  // The folders of the files written, each synced once at the end so that
  // the renames last; beside each, the file written in it.
  std::vector<HostFolder> folders;
  std::vector<const Target*> in_folder;
  for (const Target& target : targets) {
    if (target.path.empty()) continue;
    WrittenBulletin file;
    AttributeCopy kept;
    const size_t had = folders.size();
    Status status = WriteWebFile(host, machine, target.path, target.what, target.render,
                                 measure_only, &folders, &file, &kept);
    if (folders.size() > had) in_folder.push_back(&target);
    if (!status.ok()) {
      failures->push_back(status.problem());
      continue;
    }
    file.uploads = static_cast<int64_t>(entries.size());
    written->push_back(file);
    if (!kept.owner_kept || !kept.group_kept) {
      warnings->push_back(AttributesNotKept(target.what, target.path, kept));
    }
  }
  // A file whose folder could not be synced may yet lose its rename.
  const std::vector<HostError> synced = SyncEachFolder(host, folders);
  for (size_t i = 0; i < folders.size(); ++i) {
    if (synced[i].ok()) continue;
    const Target& target = *in_folder[i];
    failures->push_back(WebProblem("cannot make durable", target.what, target.path, synced[i]));
    std::erase_if(*written, [&](const WrittenBulletin& w) { return w.host_path == target.path; });
  }
}

}  // namespace freshet
