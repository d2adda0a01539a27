// The web page and the Atom feed of the new uploads (--html FILE, --atom
// FILE): the uploads that the bulletins list, in their order, from the same
// scan and the same store, written after the bulletins to host paths that
// the sysop names. Each file is written as a bulletin is, through the one
// replace path (platform/replacing_file.h): a temporary file beside it, the
// old file's mode, owner and group kept, made durable, renamed over the old
// one, its folder synced; never a file that the run reads.
#ifndef FRESHET_RUN_WEB_OUTPUT_H_
#define FRESHET_RUN_WEB_OUTPUT_H_

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/run_state.h"
#include "common/status.h"
#include "dos/dos_machine.h"
#include "dos/record_store.h"
#include "listing/chunked_output.h"
#include "listing/web_entries.h"
#include "listing/web_listing.h"
#include "platform/file_system.h"
#include "platform/host_folder.h"
#include "run/messages.h"

namespace freshet {

class WebOutput {
 public:
  WebOutput(std::string html, std::string atom, std::string feed_url, std::string page_url = "")
      : html_(std::move(html)),
        atom_(std::move(atom)),
        feed_url_(std::move(feed_url)),
        page_url_(std::move(page_url)) {}

  // Whether a page or a feed is asked for (the scan then keeps each upload's
  // facts).
  bool wanted() const { return !html_.empty() || !atom_.empty(); }
  // Their host paths ("" for the one not asked for).
  const std::string& html() const { return html_; }
  const std::string& atom() const { return atom_; }

  // The store is sorted: the uploads can be listed. order is the sort's
  // (RecordStore::last_sort_order): at k - 1, the element that the upload
  // now at k was stored as, which numbers its facts.
  void set_sorted(std::vector<uint16_t> order) {
    order_ = std::move(order);
    sorted_ = true;
  }
  bool ready() const { return wanted() && sorted_; }

  // What the page and the feed say besides the uploads.
  WebListingHead Head(const std::string& board_name, const std::string& cutoff_date_text,
                      const LocalTime& run_time) const;
  // The uploads for the page and the feed, from the sorted store, each text
  // made ready once for both.
  WebEntries List(RecordStore& store, const UploadList& uploads) const;

  // Writes the page and then the feed (in a check, measures them): each
  // file written, or what would be, goes to written; what failed goes to
  // failures, one problem each, and the other file is written all the same;
  // what the sysop should know, to warnings.
  void Write(FileSystem& host, DosMachine& machine, const WebListingHead& listing,
             const WebEntries& entries, bool measure_only, std::vector<WrittenBulletin>* written,
             std::vector<Problem>* failures, std::vector<std::string>* warnings) const;

 private:
  std::string html_;
  std::string atom_;
  std::string feed_url_;
  std::string page_url_;
  bool sorted_ = false;
  std::vector<uint16_t> order_;
};

// The folder that a web file's host path names, opened: the one way the
// page's and the feed's folders are found, for their writing and for the
// check that no two outputs are one file. *name is the file's name in it. A
// path that ends in no file's name ("/", "x/..") is a folder
// (HostError::IsADirectory()).
// Found by the machine's walk (DosMachine::WalkToHostFolder), as the board's
// names are: a run that stays root follows no link of another account's on
// the way.
HostError OpenWebFolder(DosMachine& machine, const std::string& path, HostFolder* folder,
                        std::string* name);

// Writes the document that render makes to the host path (what: "web page")
// through the one replace path, its folder found by OpenWebFolder; in a
// check, makes its temporary file and removes it again, and only measures
// the document. A file the run
// reads, a folder, a FIFO, device or socket there is refused. The folder of
// a file that took its place goes to folders: its rename lasts once that
// folder is synced (SyncFolders).
Status WriteWebFile(FileSystem& host, DosMachine& machine, const std::string& path,
                    const std::string& what, const std::function<bool(const WebSink&)>& render,
                    bool measure_only, std::vector<HostFolder>* folders, WrittenBulletin* written,
                    AttributeCopy* kept);

}  // namespace freshet

#endif  // FRESHET_RUN_WEB_OUTPUT_H_
