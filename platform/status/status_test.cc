/*
 * Tests for Status and Result. A default Status is ok and one pointer wide, and ToString adds file
 * and offset only when an offset is set. Copies and WithContext keep the code, file and offset,
 * errno values map to codes, and a Result holds either a value or the Status that explains its
 * absence.
 */
#include "platform/status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

namespace platform {
namespace {

TEST(Status, DefaultIsOkAndCostsNoAllocation) {
  Status s;
  EXPECT_TRUE(s.ok());
  EXPECT_EQ(s.code(), StatusCode::kOk);
  EXPECT_EQ(s.message(), "");
  EXPECT_EQ(s.offset(), -1);
  EXPECT_EQ(s.ToString(), "ok");
  // This pins Status to the size of one pointer, so any message, file and offset it carries must
  // live behind that pointer.
  EXPECT_EQ(sizeof(Status), sizeof(void*));
}

// With an offset, the file and offset lead the message. With a file but no offset, only the
// message is printed, and here it already names the file. An empty message falls back to the
// code's name.
TEST(Status, ToStringNamesFileAndOffsetOnce) {
  struct Case {
    Status status;
    const char* text;
  } cases[] = {
      {Status(StatusCode::kCorrupt, "chunk length runs past its entry", "maps.zdb", 4096),
       "maps.zdb: at offset 4096: chunk length runs past its entry"},
      {Status(StatusCode::kNoSpace, "cannot write maps.zdb: disk full", "maps.zdb"),
       "cannot write maps.zdb: disk full"},
      {Status(StatusCode::kNotFound, ""), "not found"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.status.ToString(), c.text);
}

// A kOk code yields an ok status even when a message is given.
TEST(Status, OkCodeMakesAnOkStatus) { EXPECT_TRUE(Status(StatusCode::kOk, "x").ok()); }

TEST(Status, CopiesAndContextKeepEverything) {
  Status a(StatusCode::kIoError, "read failed", "f", 12);
  Status b = a;
  // WithContext prefixes the message with the context and ": ", leaving code, file and offset
  // alone. The source b is unchanged, since its ToString still equals a's.
  Status c = b.WithContext("extracting Common.zdb");
  EXPECT_EQ(b.ToString(), a.ToString());
  EXPECT_EQ(c.code(), StatusCode::kIoError);
  EXPECT_EQ(c.message(), "extracting Common.zdb: read failed");
  EXPECT_EQ(c.file(), "f");
  EXPECT_EQ(c.offset(), 12);
}

TEST(Status, FromErrnoMapsTheCodeAndKeepsTheSystemText) {
  Status s = Status::FromErrno(ENOSPC, "cannot write out.bin", "out.bin");
  EXPECT_EQ(s.code(), StatusCode::kNoSpace);
  // The message is the caller's text, then ": ", then the system's text for that errno.
  EXPECT_EQ(s.message(), "cannot write out.bin: No space left on device");
  // Callers that told these errors apart by number still can by code.
  const std::pair<int, StatusCode> kCases[] = {
      {ENOENT, StatusCode::kNotFound},      {ENOTDIR, StatusCode::kPathNotFound},
      {EEXIST, StatusCode::kAlreadyExists}, {ENOTEMPTY, StatusCode::kNotEmpty},
      {EISDIR, StatusCode::kAccessDenied},  {EACCES, StatusCode::kAccessDenied},
      {ETXTBSY, StatusCode::kBusy},         {EWOULDBLOCK, StatusCode::kBusy},
      {EXDEV, StatusCode::kUnsupported},
  };
  // Several errno values share a code: EISDIR and EACCES both give kAccessDenied, and ETXTBSY and
  // EWOULDBLOCK both give kBusy. The errno is streamed so that a failing case names it.
  for (const auto& [error, code] : kCases) EXPECT_EQ(StatusCodeFromErrno(error), code) << error;
}

TEST(Result, HoldsAValueOrTheReason) {
  Result<int> good = 7;
  Result<int> bad = Status(StatusCode::kNotFound, "no key");
  // ASSERT rather than EXPECT, so that *good is never read when no value is held.
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 7);
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.status().message(), "no key");
}

}  // namespace
}  // namespace platform
