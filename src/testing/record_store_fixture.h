// What the record store's tests share: a store over DOS memory, its entry
// points as calls that return their result code, and upload lines like the
// scan's.
#ifndef FRESHET_TESTING_RECORD_STORE_FIXTURE_H_
#define FRESHET_TESTING_RECORD_STORE_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "common/coding.h"
#include "dos/dos_memory.h"
#include "dos/record_store.h"

namespace freshet {

// A test only looks at and changes fields inside the store.
inline uint16_t U16(const ZeroedBytes& bytes, size_t at) {
  EXPECT_TRUE(FieldInside(bytes.size(), at, 2)) << "a field at " << at << " outside the store";
  return ReadFixed16(bytes, at);
}

inline void PutU16(ZeroedBytes& bytes, size_t at, uint16_t value) {
  EXPECT_TRUE(FieldInside(bytes.size(), at, 2)) << "a field at " << at << " outside the store";
  WriteFixed16(bytes, at, value);
}

// An upload line as the file database scan builds it: the name padded to 12,
// 9 characters of size, the 8-character date, 6 of downloads and a
// description of 0 to 75 characters (35 to 110 in all).
inline std::string UploadLine(std::mt19937& rng, const std::string& name) {
  static const char* const kWords[] = {"Utility", "for",    "DOS",  "shareware", "game",
                                       "v2.1",    "the",    "BBS",  "door",      "archive",
                                       "GIF",     "viewer", "with", "source",    "(C)"};
  char fixed[40];
  std::snprintf(fixed, sizeof fixed, "%-12s%9u%s%6u", name.c_str(),
                static_cast<unsigned>(rng() % 999999), "12/06/26",
                static_cast<unsigned>(rng() % 9999));
  std::string line = fixed;
  const size_t description = rng() % 76;
  std::string text;
  while (text.size() < description) {
    text += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
    text += ' ';
  }
  line += text.substr(0, description);
  return line;
}

inline std::string UploadName(std::mt19937& rng) {
  static const char* const kExtensions[] = {"ZIP", "ARJ", "LZH", "EXE", "TXT", "GIF"};
  static const char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";
  std::string name;
  const size_t length = 1 + rng() % 8;
  for (size_t i = 0; i < length; ++i) name += kCharacters[rng() % (sizeof kCharacters - 1)];
  return name + "." + kExtensions[rng() % 6];
}

class RecordStoreTest : public ::testing::Test {
 protected:
  int16_t Allocate(int16_t store, int32_t size, int32_t count, int32_t* size_out = nullptr) {
    int16_t code = 99;
    store_.StoreAllocate(store, size, count, code);
    if (size_out != nullptr) *size_out = size;
    return code;
  }
  int16_t Release(int16_t store) {
    int16_t code = 99;
    store_.StoreRelease(store, code);
    return code;
  }
  int16_t Put(int16_t store, int32_t element, const std::string& text) {
    int16_t code = 99;
    store_.StorePut(store, element, text, code);
    return code;
  }
  // The element's whole text (asked for its length with an empty buffer).
  std::string Text(int16_t store, int32_t element) {
    int16_t code = 99;
    int32_t length = -1;
    std::string empty;
    store_.StoreGet(length, store, element, empty, code);
    EXPECT_EQ(code, kStoreOk);
    if (length <= 0) return "";
    std::string buffer(static_cast<size_t>(length), '?');
    store_.StoreGet(length, store, element, buffer, code);
    EXPECT_EQ(code, kStoreOk);
    return buffer;
  }
  int16_t Sort(int32_t last, int16_t store, int16_t order, int16_t key_start, int16_t key_length) {
    int16_t code = 99;
    store_.StoreSort(last, store, order, key_start, key_length, code);
    return code;
  }
  const ZeroedBytes& Bytes(int store) {
    const ZeroedBytes* bytes = store_.StoreBytes(store);
    EXPECT_NE(bytes, nullptr);
    static const ZeroedBytes kNone;
    return bytes != nullptr ? *bytes : kNone;
  }

  // Every live record's link names the entry that points back at it.
  void ExpectLinksPointBack(int store, int32_t count) {
    const ZeroedBytes& bytes = Bytes(store);
    // The first block's place follows from the count.
    const uint32_t index = static_cast<uint32_t>(count + 1) * 5 + 256;
    const uint32_t first = ((index / 2 + 1) * 2 + 15) / 16 * 16;
    for (int32_t e = 0; e <= count; ++e) {
      const uint32_t entry = static_cast<uint32_t>(e) * 5;
      const uint16_t offset = U16(bytes, entry + store_layout::kEntryOffset);
      if (offset == 0) continue;
      const size_t record = first + bytes[entry] * 65536u + offset - 3;
      ASSERT_EQ(bytes.at(record + store_layout::kRecordState), store_layout::kRecordLive)
          << "element " << e;
      ASSERT_EQ(U16(bytes, record + store_layout::kRecordLink), entry) << "element " << e;
    }
  }

  DosMemory memory_{200000};
  RecordStore store_{memory_};
};

}  // namespace freshet

#endif  // FRESHET_TESTING_RECORD_STORE_FIXTURE_H_
