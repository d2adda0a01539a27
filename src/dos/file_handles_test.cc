// The handle table's read-ahead window: the same bytes and end as the host
// file, a chunk of it mapped at a time and a window of that held, or the file
// read where it cannot be mapped. The handles are opened through the
// machine, as the DOS services open them.
#include "dos/file_handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "dos/dos_machine.h"
#include "platform/file_system_wrapper.h"
#include "testing/memory_host.h"
#include "testing/test_host.h"

namespace freshet {
namespace {

// A little over 3 MiB of bytes that differ from their neighbours, so that a
// window read from the wrong place shows.
std::string PatternedBytes(int step) {
  std::string data;
  for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i) data.push_back(static_cast<char>(i * step));
  return data;
}

TEST(FileHandles, ReadAheadGivesTheSameBytesAndEnd) {
  MemoryHost files;
  const std::string data = PatternedBytes(7);
  files.WriteFile("/board/c/big.dat", data);
  TestHost host(&files);
  host.env["FRESHET_DRIVES"] = "C=/board/c";
  DosMachine machine(host, host);
  int16_t handle = 0;
  ResolvedName file;
  ASSERT_EQ(machine.Resolve("C:\\BIG.DAT", &file), DosError::kNone);
  ASSERT_EQ(machine.OpenHandle(file, "C:\\BIG.DAT", &handle), DosError::kNone);
  std::string back;
  std::vector<uint8_t> buffer(1000);
  for (;;) {
    size_t got = 0;
    ASSERT_EQ(machine.handles().Read(handle, nullptr, buffer.data(), buffer.size(), &got),
              DosError::kNone);
    back.append(reinterpret_cast<char*>(buffer.data()), got);
    if (got < buffer.size()) break;
  }
  EXPECT_EQ(back, data);
  // The file grows after the end was seen: the next read sees it.
  files.AppendFile("/board/c/big.dat", "tail");
  size_t got = 0;
  ASSERT_EQ(machine.handles().Read(handle, nullptr, buffer.data(), buffer.size(), &got),
            DosError::kNone);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), got), "tail");
}

// Records how many bytes of files are mapped at once, and of them how many
// are held (not let go), whether pages are let go in whole stretches of
// kMapWindow bytes of the file, and fails every mapping with map_error when
// it is set.
class MappingRecorder : public FileSystemWrapper {
 public:
  explicit MappingRecorder(FileSystem* target) : FileSystemWrapper(target) {}
  HostError MapForReading(int fd, uint64_t pos, size_t n, const uint8_t** data) override {
    ++maps;
    if (!map_error.ok()) return map_error;
    HostError err = FileSystemWrapper::MapForReading(fd, pos, n, data);
    if (err.ok()) {
      live[*data] = {n, 0, pos};
      Measure();
    }
    return err;
  }
  void ReleasePages(const uint8_t* data, size_t n) override {
    for (auto& [start, m] : live) {
      if (data >= start && data + n <= start + m.length) {
        m.released_to = std::max(m.released_to, static_cast<size_t>(data + n - start));
        const uint64_t from = m.file_offset + static_cast<uint64_t>(data - start);
        if (from % FileHandles::kMapWindow != 0 || n % FileHandles::kMapWindow != 0) {
          ++split_releases;
        }
      }
    }
    FileSystemWrapper::ReleasePages(data, n);
  }
  void Unmap(const uint8_t* data) override {
    live.erase(data);
    FileSystemWrapper::Unmap(data);
  }
  HostError ReadAt(int fd, uint64_t pos, void* buffer, size_t n, size_t* got) override {
    ++reads;
    return FileSystemWrapper::ReadAt(fd, pos, buffer, n, got);
  }
  // What a reader that looks at the n bytes at `at` in a mapping holds: from
  // where it let go to the end of what it looks at.
  void Looking(const uint8_t* at, size_t n) {
    for (auto& [start, m] : live) {
      if (at >= start && at < start + m.length) {
        most_held = std::max(most_held, static_cast<size_t>(at + n - start) - m.released_to);
      }
    }
  }
  void Measure() {
    size_t mapped = 0;
    for (const auto& [start, m] : live) mapped += m.length;
    most_mapped = std::max(most_mapped, mapped);
  }

  struct Mapped {
    size_t length;
    size_t released_to;
    uint64_t file_offset;
  };
  HostError map_error;
  std::map<const uint8_t*, Mapped> live;
  size_t most_mapped = 0;
  size_t most_held = 0;
  int split_releases = 0;
  int maps = 0;
  int reads = 0;
};

// Record by record to the end of a 40 MB file: never more than a chunk of
// it is mapped (address space stays bounded as memory does), of that never
// more than a window is held, let go in whole stretches of the file (a huge
// page is never split), and nothing once the end is seen, so that the
// writing after the scan starts with nothing of the file held. With records
// of 300 bytes, views cross the borders of stretches and chunks.
TEST(FileHandles, ViewsMapAChunkAtATimeHoldAWindowAndNothingOnceTheEndIsSeen) {
  // 40 MB of bytes that tell their place apart far beyond a record.
  std::string data(40 * 1024 * 1024 + 100, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 ^ i >> 9 ^ i >> 17);
  for (size_t record : {256, 300}) {
    for (bool partial_last_record : {false, true}) {
      SCOPED_TRACE(std::to_string(record) + "-byte records, " +
                   (partial_last_record ? "a partial last record" : "whole records"));
      MemoryHost files;
      const size_t whole = data.size() / record * record;
      const std::string bytes = data.substr(0, partial_last_record ? whole + 100 : whole);
      files.WriteFile("/board/c/big.dat", bytes);
      TestHost test_host(&files);
      test_host.env["FRESHET_DRIVES"] = "C=/board/c";
      MappingRecorder host(&test_host);
      DosMachine machine(host, test_host);
      int16_t handle = 0;
      ResolvedName file;
      ASSERT_EQ(machine.Resolve("C:\\BIG.DAT", &file), DosError::kNone);
      ASSERT_EQ(machine.OpenHandle(file, "C:\\BIG.DAT", &handle), DosError::kNone);
      std::string back;
      for (uint64_t at = 0;; at += record) {
        const uint8_t* view = nullptr;
        size_t got = 0;
        ASSERT_EQ(machine.handles().View(handle, &at, record, &view, &got), DosError::kNone);
        back.append(reinterpret_cast<const char*>(view), got);
        if (got < record) break;
        host.Looking(view, got);
      }
      EXPECT_TRUE(back == bytes);
      EXPECT_LE(host.most_mapped, FileHandles::kMapChunk + record);
      EXPECT_LE(host.most_held, FileHandles::kMapWindow + record);
      EXPECT_EQ(host.split_releases, 0);
      EXPECT_GE(host.maps, 3);
      EXPECT_TRUE(host.live.empty());
    }
  }
}

// A file that cannot be mapped (no address space left, or a file system
// that cannot map) is read instead, a window at a time, with the same bytes
// and the same end.
TEST(FileHandles, AFileThatCannotBeMappedIsReadAWindowAtATime) {
  for (int err : {ENOMEM, ENODEV}) {
    SCOPED_TRACE(strerrorname_np(err));
    MemoryHost files;
    const std::string data = PatternedBytes(13);
    files.WriteFile("/board/c/big.dat", data);
    TestHost test_host(&files);
    test_host.env["FRESHET_DRIVES"] = "C=/board/c";
    MappingRecorder host(&test_host);
    host.map_error = HostError::FromErrno(err);
    DosMachine machine(host, test_host);
    int16_t handle = 0;
    ResolvedName file;
    ASSERT_EQ(machine.Resolve("C:\\BIG.DAT", &file), DosError::kNone);
    ASSERT_EQ(machine.OpenHandle(file, "C:\\BIG.DAT", &handle), DosError::kNone);
    std::string back;
    for (uint64_t at = 0;; at += 300) {
      const uint8_t* view = nullptr;
      size_t got = 0;
      ASSERT_EQ(machine.handles().View(handle, &at, 300, &view, &got), DosError::kNone);
      back.append(reinterpret_cast<const char*>(view), got);
      if (got < 300) break;
    }
    EXPECT_EQ(back, data);
    // Tried once; then read in windows, not record by record.
    EXPECT_EQ(host.maps, 1);
    EXPECT_LE(host.reads, 5);
  }
}

}  // namespace
}  // namespace freshet
