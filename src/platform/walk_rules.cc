/*
 * Judges the owners and modes that a walk records: FindWayFault once the walk is done,
 * TrustedLinksOnly while it is under way.
 */
#include "platform/walk_rules.h"

namespace freshet {
namespace {

constexpr uint32_t kGroupAndOthersWrite = 022;
constexpr uint32_t kSticky = 01000;

}  // namespace

WayFault FindWayFault(const std::vector<WalkStep>& way) {
  WayFault fault;
  for (size_t i = 0; i < way.size(); ++i) {
    const WalkStep& step = way[i];
    const bool last = i + 1 == way.size();
    const uint32_t writable = step.info.mode & kGroupAndOthersWrite;
    // Only a folder's mode counts, not a link's. 0775 leaves 020 and is a fault; 01777 leaves 022
    // but passes as sticky.
    if (!last && step.kind == WalkStep::Kind::kFolder && writable != 0 &&
        (step.info.mode & kSticky) == 0) {
      fault.kind = WayFault::Kind::kWritable;
      fault.step = i;
      fault.writable_bits = writable;
      return fault;
    }
    // Testing last first keeps way[i + 1] within the vector.
    if (!last && step.info.owner != kRootUser && way[i + 1].info.owner != step.info.owner) {
      fault.kind = WayFault::Kind::kHandsOver;
      fault.step = i;
      return fault;
    }
  }
  return fault;
}

HostError TrustedLinksOnly::Passing(const WalkStep& step, const WalkPlace&) {
  if (step.kind == WalkStep::Kind::kLink && step.info.owner != trusted_) {
    return HostError::UntrustedLink();
  }
  return HostError();
}

}  // namespace freshet
