// Rules on whom to trust, made on top of the walk (platform/folder_walk.h)
// from what it records of every folder and link it passes: their owners and
// modes.
//
// A process with more rights than the owners of the files it reads must not
// let one of those owners choose what it reaches. Two rules:
//
//  - A safe way (FindWayFault): a way from the root folder that no one but
//    root and the owner of its last folder could have changed. No folder on
//    it (before the last) may be written by its group or by others unless it
//    is sticky (a sticky folder's entries are changed only by their own
//    owners), and a folder or link that belongs to an account other than
//    root leads only to entries of that same account: from the link
//    /srv/bbs/c of the account bbs the walk may go on only to bbs's own
//    entries, never to "/" or to another account's folder.
//  - Links of one owner only (TrustedLinksOnly): a walk of a process that
//    stays root follows no link that another account made, since that
//    account could point it anywhere.
#ifndef FRESHET_PLATFORM_WALK_RULES_H_
#define FRESHET_PLATFORM_WALK_RULES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/accounts.h"
#include "platform/folder_walk.h"

namespace freshet {

// The first step of a way that breaks the safe-way rule.
struct WayFault {
  enum class Kind {
    kNone,
    // steps[step] is a folder that its group or others may write, and it is
    // not sticky; writable_bits are those of its mode (020, 002 or both).
    kWritable,
    // steps[step] belongs to an account other than root, and the way goes on
    // from it to steps[step + 1], which belongs to another.
    kHandsOver,
  };
  Kind kind = Kind::kNone;
  size_t step = 0;
  uint32_t writable_bits = 0;
  bool ok() const { return kind == Kind::kNone; }
};

// way: what a walk from the root folder passed (FolderWalk::steps()), its
// last step the folder it reached. The last folder's own mode is its
// owner's business: it decides what lies beneath it, not the way to it.
WayFault FindWayFault(const std::vector<WalkStep>& way);

// Refuses every link that does not belong to the trusted user, with
// HostError::UntrustedLink().
class TrustedLinksOnly : public WalkObserver {
 public:
  explicit TrustedLinksOnly(uint32_t trusted = kRootUser) : trusted_(trusted) {}
  HostError Passing(const WalkStep& step, const WalkPlace& in) override;

 private:
  uint32_t trusted_;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_WALK_RULES_H_
