/*
 * Writes config.dtp from a device kind and reads the kind back. KindText gives the bytes that are
 * written. DeviceKindOfText turns up to four read bytes back into a kind, so each of the three
 * known kinds survives the round trip. Every failure to read gives kKindUnknown rather than an
 * error.
 */
#include "core/ref_object.h"
#include "pelquin/config_files.h"
#include "storage/file_operations.h"
#include "storage/file_stream.h"

namespace pelquin {

namespace {

// Any kind outside the three known ones gives an empty text, so WriteDeviceKind leaves an empty
// file.
const char* KindText(int32_t kind) {
  switch (kind) {
    case kKindPalm:
      return "PALM";
    case kKindPocketPc:
      return "PPC";
    case kKindNavigationDevice:
      return "PND";
    default:
      return "";
  }
}

}  // namespace

// The old file is deleted first, so a longer earlier text leaves no tail. The error names the path
// and the stream's last status. It is returned when Create fails or when the write fails; an empty
// text creates the file but writes nothing.
platform::Status WriteDeviceKind(const fw::CNarrowString& folder, int32_t kind) {
  const fw::CNarrowString path = folder + kDeviceKindFile;
  fw::DeleteFileIfPresent(path);
  fw::CRef<fw::CFileStream> file(new fw::CFileStream(false));
  const fw::CNarrowString text(KindText(kind));
  if (file->Create(path, true) && !text.IsEmpty()) file->Write(text.Text(), text.Length());
  if (!file->IsOpen() || file->Failed()) {
    return platform::Status(platform::StatusCode::kIoError,
                            std::string("cannot write ") + kDeviceKindFile + ": " +
                                platform::FsStatusText(file->LastStatus()),
                            std::string(path.View()));
  }
  file->Close();
  return {};
}

int32_t DeviceKindOfText(std::string_view bytes) {
  // At most four bytes are copied into a four-letter string, which is then upper-cased. PALM is
  // tested first because it needs all four letters; PPC and PND need only the first three.
  fw::CNarrowString text = fw::CNarrowString::OfLength(4, true);
  char* letters = text.MutableText();
  for (size_t i = 0; i < bytes.size() && i < 4; ++i) letters[i] = bytes[i];
  text.ToUpper();
  const std::string_view upper = text.View();
  if (upper.substr(0, 4) == "PALM") return kKindPalm;
  if (upper.substr(0, 3) == "PPC") return kKindPocketPc;
  if (upper.substr(0, 3) == "PND") return kKindNavigationDevice;
  return kKindUnknown;
}

int32_t ReadDeviceKind(const fw::CNarrowString& folder) {
  const fw::CNarrowString path = folder + kDeviceKindFile;
  if (!fw::IsFile(path)) return kKindUnknown;
  fw::CRef<fw::CFileStream> file(new fw::CFileStream(false));
  file->Open(path, true, true);
  char bytes[4];
  // -1 stands for a file that would not open. A file shorter than four bytes yields a smaller
  // count, and only that many bytes are passed on.
  const int32_t count = file->IsOpen() ? file->Read(bytes, sizeof bytes) : -1;
  if (file->Failed() || count < 0) return kKindUnknown;
  return DeviceKindOfText(std::string_view(bytes, static_cast<size_t>(count)));
}

}  // namespace pelquin
