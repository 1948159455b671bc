#pragma once
// Rollback journals and WALs laid out as SQLite lays them out, every field given, so that a test
// can make the file's own ones and forge every field of them: the journal's segments (each header's
// magic number, record count, checksum start, size of the file before the transaction, sector and
// page size, and its records), the super-journal's name at its end; the WAL's header (magic number
// of either byte order, format, page size, salts, checksum) and frames (page, commit size, salts,
// checksums).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nativeIoTests {

// Pages by number, with their bytes.
using PageRecords = std::vector<std::pair<std::uint32_t, std::string>>;

inline std::uint32_t bigEndianWord(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

inline std::string bigEndian4(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16 & 0xff), static_cast<char>(value >> 8 & 0xff),
          static_cast<char>(value & 0xff)};
}

inline const std::string journalMagic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);

inline std::uint32_t recordChecksum(std::uint32_t start, const std::string& page) {
  std::uint32_t sum = start;
  for (auto i = static_cast<std::int64_t>(page.size()) - 200; i > 0; i -= 200) {
    sum += static_cast<unsigned char>(page[static_cast<std::size_t>(i)]);
  }
  return sum;
}

// One segment of a journal: its header's fields (each as SQLite writes it unless given) and its
// records.
struct JournalSegment {
  PageRecords records;
  std::optional<std::uint32_t> count;  // the record count; else the records'
  std::uint32_t checksumStart = 0x5eed1234;
  std::optional<std::uint32_t> checksumsFrom;  // the start the records' checksums are made with; else the header's
  std::optional<std::uint32_t> pages;          // the file's size before the transaction; else the journal's
  std::optional<std::uint32_t> sector, pageSize;
  bool magic = true;
};

inline JournalSegment journalSegment(PageRecords records) {
  JournalSegment segment;
  segment.records = std::move(records);
  return segment;
}

// A journal of segments laid out as SQLite lays them out with `sector` and `pageSize` (each header
// at a multiple of the sector, its records one sector on), restoring the file to `pages` pages, and
// naming `superJournal` at its end when given.
inline std::string journalOfSegments(std::uint32_t sector, std::uint32_t pageSize, std::uint32_t pages,
                              const std::vector<JournalSegment>& segments, const std::string& superJournal = {}) {
  std::string journal;
  for (const JournalSegment& segment : segments) {
    journal.resize((journal.size() + sector - 1) / sector * sector, '\0');
    const std::size_t start = journal.size();
    journal += (segment.magic ? journalMagic : std::string(8, 'x')) +
               bigEndian4(segment.count.value_or(static_cast<std::uint32_t>(segment.records.size()))) +
               bigEndian4(segment.checksumStart) + bigEndian4(segment.pages.value_or(pages)) +
               bigEndian4(segment.sector.value_or(sector)) + bigEndian4(segment.pageSize.value_or(pageSize));
    journal.resize(start + sector, '\0');
    for (const auto& [page, bytes] : segment.records) {
      const std::uint32_t start = segment.checksumsFrom.value_or(segment.checksumStart);
      journal += bigEndian4(page) + bytes + bigEndian4(recordChecksum(start, bytes));
    }
  }
  if (!superJournal.empty()) {
    std::uint32_t sum = 0;
    for (const char c : superJournal) sum += static_cast<std::uint32_t>(static_cast<int>(static_cast<signed char>(c)));
    journal += bigEndian4(0x40000000 / pageSize + 1) + superJournal +
               bigEndian4(static_cast<std::uint32_t>(superJournal.size())) + bigEndian4(sum) + journalMagic;
  }
  return journal;
}

// One frame of a WAL, with what may be false in it.
struct WalFrame {
  std::uint32_t page = 0;
  std::string bytes;
  std::uint32_t commit = 0;  // the file's size in pages after a commit; 0: none
  bool otherSalts = false;
  bool falseChecksum = false;
};

// A WAL's header: each field as SQLite writes it unless changed.
struct WalHeader {
  std::uint32_t magic = 0x377f0683;  // big-endian checksums; 0x377f0682: the machine's order
  std::uint32_t format = 3007000;
  std::optional<std::uint32_t> pageSize;  // else the file's
  std::uint32_t salt1 = 0x11223344, salt2 = 0x55667788;
  bool falseChecksum = false;
};

// A header as SQLite writes one, but for the fields changed by `change`.
inline WalHeader walHeader(const std::function<void(WalHeader&)>& change = {}) {
  WalHeader header;
  if (change) change(header);
  return header;
}

// A WAL as SQLite lays it out: its header, then its frames, each with the running checksums.
inline std::string walOfFrames(std::uint32_t pageSize, const WalHeader& header, const std::vector<WalFrame>& frames) {
  const bool bigEndian = (header.magic & 1) != 0;
  std::uint32_t sums[2] = {0, 0};
  const auto add = [&](const std::string& bytes) {
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      const auto value = [&](std::size_t at) {
        return bigEndian ? bigEndianWord(bytes, at)
                         : static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
      };
      sums[0] += value(i) + sums[1];
      sums[1] += value(i + 4) + sums[0];
    }
  };
  std::string wal = bigEndian4(header.magic) + bigEndian4(header.format) + bigEndian4(header.pageSize.value_or(pageSize)) +
                    bigEndian4(0) + bigEndian4(header.salt1) + bigEndian4(header.salt2);
  add(wal);
  wal += bigEndian4(sums[0] + (header.falseChecksum ? 1 : 0)) + bigEndian4(sums[1]);
  for (const WalFrame& frame : frames) {
    const std::string head = bigEndian4(frame.page) + bigEndian4(frame.commit);
    add(head);
    add(frame.bytes);
    wal += head + bigEndian4(header.salt1 + (frame.otherSalts ? 1 : 0)) + bigEndian4(header.salt2) +
           bigEndian4(sums[0] + (frame.falseChecksum ? 1 : 0)) + bigEndian4(sums[1]) + frame.bytes;
  }
  return wal;
}

// Frames of the pages given, the last one committing `pages`.
inline std::vector<WalFrame> committingFrames(const PageRecords& records, std::uint32_t pages) {
  std::vector<WalFrame> frames;
  for (const auto& [page, bytes] : records) frames.push_back({page, bytes});
  if (!frames.empty()) frames.back().commit = pages;
  return frames;
}

} // namespace nativeIoTests
