// Every output of a run, found on the host before a byte is written: the
// bulletins of the OUTFILE= lines, the web page and the feed.
//
// No two outputs of a run may be one file, or the later would take the
// earlier's place (a page written over the bulletin just written, a feed in
// place of the page). Two outputs are one file when their names end at the
// same entry of the same folder (folders compared by device and inode, so
// that another spelling, "..", a link to the folder or another drive letter
// counts the same), or when both lead to an existing file of the same device
// and inode (a symlink, a hard link). A page or a feed that is a bulletin, a
// file the run reads or the other web file is refused. Two OUTFILE= lines
// that name one file are the sysop's slip, not a danger: the file is written
// once, as the first of them asks, and a warning says so. Between bulletins
// only the entry counts: two names of one file through a hard link or a
// symlink are two bulletins, each replaced on its own.
//
// An output whose folder cannot be found is passed over here: its writing
// fails later with its own line.
#ifndef FRESHET_RUN_OUTPUT_FILES_H_
#define FRESHET_RUN_OUTPUT_FILES_H_

#include <cstddef>
#include <string>
#include <vector>

#include "common/output_spec.h"
#include "common/status.h"
#include "dos/dos_machine.h"

namespace freshet {

// The bulletins of the OUTFILE= lines as the host has them.
struct OutputFiles {
  // For each line, the first line that names its file: its own index when no
  // line before it does.
  std::vector<size_t> first_of;
  // For each line, the host path its bulletin's name led to ("" when it
  // could not be followed).
  std::vector<std::string> host_paths;

  // Whether an earlier line names the file of this line, and so writes it.
  bool WrittenBefore(size_t line) const { return line < first_of.size() && first_of[line] != line; }
};

// The web files that the command line names ("" for none).
struct WebFileNames {
  std::string html;
  std::string atom;
};

// Finds the bulletins of specs (through machine, as their writing finds
// them) and the web files (as their writing opens their folders) on the
// host, into *files. A line that names an earlier line's file adds a warning
// (shown_as names the configuration file). A page or feed that is one file
// with a bulletin, with a file the run has read so far (machine.ReadAs), or
// with each other is the refusal (Status::Refused) whose one line names
// both.
Status FindOutputFiles(DosMachine& machine, const std::vector<OutputSpec>& specs,
                       const std::string& shown_as, const WebFileNames& web, OutputFiles* files,
                       std::vector<std::string>* warnings);

}  // namespace freshet

#endif  // FRESHET_RUN_OUTPUT_FILES_H_
