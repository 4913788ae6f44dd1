// The rollback journal of a writing session on a block-layout POI file.
//
// A session keeps, in a file beside the POI file (its name followed by
// ".journal"), the bytes of every part of the data area it changes, as they
// were before its first change, and makes them reach the disk before it
// overwrites them. A session that closes cleanly removes the journal once the
// file, its block map and its cleared writer flag have reached the disk. A
// session that dies leaves the journal and the writer flag: the next open
// writes the saved bytes back, cuts the file to its old length, restores the
// old header and removes the journal, so the file holds what it held before
// the session. A reader that knows nothing of journals still refuses the
// flagged file. The file's own format does not change.
//
// Journal layout (little-endian):
//
//   header, 64 bytes
//     0  u8[8]  "PPIJRNL1"
//     8  u32    block size of the file
//     12 u32    salt: a number chosen for the session
//     16 u64    length of the data area when the session began
//     24 u8[16] the file's header then (writer flag 0)
//     40 u32    CRC-32 of bytes 0 .. 39
//     44 u8[20] zero
//   records, one after another
//     0  u64    data position of the saved bytes
//     8  u32    count n
//     12 u8[n]  the bytes as they were
//     12+n u32  CRC-32 of the salt (4 bytes) followed by bytes 0 .. 12+n-1
//
// A record reaches the disk before the bytes it keeps are overwritten, so a
// record cut short by a crash, and everything after it, keeps bytes that were
// never changed: the rollback stops at the first record whose CRC-32 does
// not match.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/status.h"

namespace poi {

inline constexpr char kJournalSuffix[] = ".journal";
inline constexpr uint32_t kJournalHeaderSize = 64;

// The journal of the POI file at `path`.
std::string JournalPath(const std::string& path);
// The folder holding `path` ("." when it names none).
std::string FolderOf(const std::string& path);

class CRollbackJournal {
 public:
  CRollbackJournal() = default;
  ~CRollbackJournal() { Abandon(); }
  CRollbackJournal(const CRollbackJournal&) = delete;
  CRollbackJournal& operator=(const CRollbackJournal&) = delete;

  // Starts the journal of a session on the file at `path` (replacing a stale
  // one): writes its header and makes it, and its name, reach the disk.
  // Raises a storage error on failure.
  void Begin(const std::string& path, const uint8_t file_header[16], uint64_t data_length,
             uint32_t block_size);
  // Keeps `count` bytes at data position `position` as they are now. They
  // reach the disk at the next MakeDurable at the latest.
  void Save(uint64_t position, const uint8_t* bytes, uint32_t count);
  // Makes every range saved so far reach the disk; cheap when they have.
  void MakeDurable();
  // Removes the journal: the session's changes stay. Call once the file and
  // its cleared writer flag have reached the disk.
  void Finish();
  // Closes the journal and leaves it (after a failure: the next open rolls
  // the file back).
  void Abandon();

 private:
  void WriteOut();
  [[noreturn]] void Fail(const char* what);

  std::string path_;
  std::unique_ptr<platform::File> file_;
  uint32_t salt_ = 0;
  uint64_t end_ = 0;             // bytes the journal file holds
  std::vector<uint8_t> buffer_;  // records not yet written to it
  bool durable_ = true;
};

// Rolls the POI file at `path`, left with its writer flag set, back to what
// it held before the session that set the flag, using its journal, and
// removes the journal. Fails with kBusy when someone has the file open (a
// live writer, perhaps) or it has no journal (its writer knew none: it stays
// refused), kCorrupt when the journal's header is not one, and the file
// system's failure otherwise (the journal then stays for a later try).
platform::Status RollBack(const std::string& path);

}  // namespace poi
