/*
 * Builds, serializes and parses the POI value kinds chosen by a numeric type code. NewPoiValue
 * maps each code to a class and returns a null value of that kind, or nullptr for codes it does
 * not know. ParsePoiValue then deserializes and accepts the result only when every given byte was
 * consumed. Each kind writes fixed-width fields low byte first and keeps a marker for null: a
 * sentinel integer, a float bit pattern, an optional-pair marker or an all-ones length prefix.
 * Deserialize returns the bytes used, or -1 when the input is too short, and on -1 leaves the
 * value unchanged.
 */
#include "poi/tables/poi_value.h"

#include <cassert>
#include <cstring>

#include "poi/container/bytes.h"

namespace poi {
namespace {

// Length of a null text in a four-byte prefix; a one-byte prefix uses 255 instead.
constexpr uint32_t kNullLength = 0xFFFFFFFF;
// Bit pattern of a null float, compared bitwise, so every other pattern, NaNs included, is a
// value.
constexpr uint32_t kFloatNullBits = 0x7F7FFFFF;
// Marker a new optional pair starts with; any nonzero marker means absent.
constexpr uint32_t kPairAbsent = 0x7FFFFFFF;

}  // namespace

// The buffer is sized by SerializedSize, so each kind's Serialize must write exactly that many
// bytes.
std::vector<uint8_t> CPoiValue::SerializeToBytes() const {
  std::vector<uint8_t> bytes(SerializedSize());
  Serialize(bytes.data());
  return bytes;
}

fw::CRef<CPoiValue> NewPoiValue(uint32_t type_code) {
  switch (type_code) {
    case kValueUByte:
    case kValueSByte:
    case kValueInt16:
    case kValueInt32:
    case kValueInt32MinusOne:
      return new CIntegerValue(type_code);
    case kValuePair:
    case kValueOptionalPair:
      return new CPairValue(type_code);
    case kValueFloat:
      return new CFloatValue();
    case kValueShortText:
    case kValueNarrowText:
    case kValueByteBlock:
    case kValueUtf8Text:
      return new CTextValue(type_code);
    case kValueEntryText:
      return new CEntryTextValue();
    case kValueBlockText:
      return new CBlockTextValue();
    default:
      return nullptr;
  }
}

fw::CRef<CPoiValue> ParsePoiValue(uint32_t type_code, const uint8_t* bytes, size_t size) {
  fw::CRef<CPoiValue> value = NewPoiValue(type_code);
  // Trailing bytes are a failure too: an Int16 parsed from three bytes consumes two, so the result
  // is rejected.
  if (!value || value->Deserialize(bytes, size) != static_cast<int64_t>(size)) return nullptr;
  return value;
}

// Integers.

CIntegerValue::CIntegerValue(uint32_t type_code) : code_(type_code) {
  // Sets the width and the in-range value that stands for null in each kind; value_ starts as that
  // null.
  switch (type_code) {
    case kValueUByte:
      width_ = 1, null_ = 255;
      break;
    case kValueSByte:
      width_ = 1, null_ = 127;
      break;
    case kValueInt16:
      width_ = 2, null_ = 0x7FFF;
      break;
    case kValueInt32:
      width_ = 4, null_ = 0x7FFFFFFF;
      break;
    default:
      assert(type_code == kValueInt32MinusOne && "not an integer kind");
      width_ = 4, null_ = -1;
      break;
  }
  value_ = null_;
}

// Casting to the width keeps the low bytes, so the SByte null 127 writes 7F and the Int32MinusOne
// null -1 writes FF FF FF FF.
uint32_t CIntegerValue::Serialize(uint8_t* out) const {
  switch (width_) {
    case 1:
      out[0] = static_cast<uint8_t>(value_);
      break;
    case 2:
      StoreU16(out, static_cast<uint16_t>(value_));
      break;
    default:
      StoreU32(out, static_cast<uint32_t>(value_));
      break;
  }
  return width_;
}

int64_t CIntegerValue::Deserialize(const uint8_t* in, size_t available) {
  if (available < width_) return -1;
  // UByte zero-extends; SByte and Int16 sign-extend, so FF read as SByte gives -1, not its null
  // 127.
  switch (code_) {
    case kValueUByte:
      value_ = in[0];
      break;
    case kValueSByte:
      value_ = static_cast<int8_t>(in[0]);
      break;
    case kValueInt16:
      value_ = static_cast<int16_t>(LoadU16(in));
      break;
    // Both four-byte kinds read signed.
    default:
      value_ = LoadI32(in);
      break;
  }
  return width_;
}

// Pairs.

CPairValue::CPairValue(uint32_t type_code) : code_(type_code) {
  // A plain pair is null as the pair (-1, 0x7FFFFFFF); an optional pair is null through its marker
  // alone.
  if (code_ == kValuePair) {
    first_ = -1;
    second_ = 0x7FFFFFFF;
  } else {
    marker_ = kPairAbsent;
  }
}

CPairValue::CPairValue(uint32_t type_code, int32_t first, int32_t second)
    : code_(type_code), first_(first), second_(second) {}

// Copies marker_ too, so an absent optional pair stays absent with the exact marker it had.
fw::CRef<CPoiValue> CPairValue::Clone() const {
  auto* copy = new CPairValue(code_, first_, second_);
  copy->marker_ = marker_;
  return copy;
}

// An optional pair is a 4-byte marker plus the 8-byte pair when the marker is 0, else the marker
// alone: 12 bytes present, 4 absent.
uint32_t CPairValue::SerializedSize() const {
  if (code_ == kValuePair) return 8;
  return marker_ == 0 ? 12 : 4;
}

uint32_t CPairValue::Serialize(uint8_t* out) const {
  // An optional pair writes its marker first and stops there unless the marker is 0.
  if (code_ == kValueOptionalPair) {
    StoreU32(out, marker_);
    if (marker_ != 0) return 4;
    out += 4;
  }
  StoreI32(out, first_);
  StoreI32(out + 4, second_);
  return SerializedSize();
}

int64_t CPairValue::Deserialize(const uint8_t* in, size_t available) {
  size_t at = 0;
  if (code_ == kValueOptionalPair) {
    if (available < 4) return -1;
    const uint32_t marker = LoadU32(in);
    // Any nonzero marker is kept as read so it is written back unchanged; the pair fields are left
    // as they were.
    if (marker != 0) {
      marker_ = marker;
      return 4;
    }
    at = 4;
  }
  if (available < at + 8) return -1;
  // Reaching here means the pair is present, so the marker is cleared, for plain pairs as well.
  marker_ = 0;
  first_ = LoadI32(in + at);
  second_ = LoadI32(in + at + 4);
  return static_cast<int64_t>(at + 8);
}

bool CPairValue::IsNull() const {
  if (code_ == kValueOptionalPair) return marker_ != 0;
  return first_ == -1 && second_ == 0x7FFFFFFF;
}

// Float.

CFloatValue::CFloatValue() { std::memcpy(&value_, &kFloatNullBits, 4); }

// memcpy moves the float's bits as they are, with no numeric conversion.
uint32_t CFloatValue::Serialize(uint8_t* out) const {
  uint32_t bits;
  std::memcpy(&bits, &value_, 4);
  StoreU32(out, bits);
  return 4;
}

int64_t CFloatValue::Deserialize(const uint8_t* in, size_t available) {
  if (available < 4) return -1;
  const uint32_t bits = LoadU32(in);
  std::memcpy(&value_, &bits, 4);
  return 4;
}

bool CFloatValue::IsNull() const {
  uint32_t bits;
  std::memcpy(&bits, &value_, 4);
  return bits == kFloatNullBits;
}

// Length-prefixed texts and blocks.

CTextValue::CTextValue(uint32_t type_code, std::string bytes)
    : code_(type_code), null_(false), bytes_(std::move(bytes)) {
  // 255 in the one-byte prefix is the null marker, so a short text holds at most 254 bytes.
  assert((code_ != kValueShortText || bytes_.size() < 255) && "short text too long");
}

fw::CRef<CTextValue> CTextValue::FromWide(const fw::CWideString& text) {
  return new CTextValue(kValueUtf8Text, fw::WideToUtf8(text));
}

fw::CRef<CTextValue> CTextValue::Narrow(const fw::CWideString& text) {
  const fw::CNarrowString narrow = fw::WideToNarrow(text);
  return new CTextValue(kValueNarrowText, std::string(narrow.View()));
}

fw::CRef<CPoiValue> CTextValue::Clone() const {
  auto* copy = new CTextValue(code_);
  copy->null_ = null_;
  copy->bytes_ = bytes_;
  return copy;
}

uint32_t CTextValue::SerializedSize() const {
  return PrefixSize() + static_cast<uint32_t>(null_ ? 0 : bytes_.size());
}

uint32_t CTextValue::Serialize(uint8_t* out) const {
  // A null value writes only its marker prefix and no bytes.
  const uint32_t length = null_ ? kNullLength : static_cast<uint32_t>(bytes_.size());
  if (PrefixSize() == 1) {
    out[0] = static_cast<uint8_t>(null_ ? 255 : length);
  } else {
    StoreU32(out, length);
  }
  if (!null_) std::memcpy(out + PrefixSize(), bytes_.data(), bytes_.size());
  return SerializedSize();
}

int64_t CTextValue::Deserialize(const uint8_t* in, size_t available) {
  const uint32_t prefix = PrefixSize();
  if (available < prefix) return -1;
  uint32_t length = prefix == 1 ? in[0] : LoadU32(in);
  // A one-byte prefix can never read as kNullLength, so it has its own null value, 255.
  if ((prefix == 1 && length == 255) || length == kNullLength) {
    null_ = true;
    bytes_.clear();
    return prefix;
  }
  // available is at least prefix here, so this subtraction cannot wrap, whereas prefix + length
  // could; a 4-byte prefix claiming 10 bytes with 1 byte after it fails.
  if (length > available - prefix) return -1;
  null_ = false;
  bytes_.assign(reinterpret_cast<const char*>(in + prefix), length);
  return prefix + length;
}

fw::CWideString CTextValue::AsWide() const {
  // Only the UTF-8 kind decodes UTF-8; every other kind converts from fw's narrow encoding.
  if (code_ == kValueUtf8Text) return fw::Utf8ToWide(bytes_);
  return fw::NarrowToWide(fw::CNarrowString(bytes_.data(), static_cast<int>(bytes_.size())));
}

// Kind 20.

fw::CRef<CPoiValue> CEntryTextValue::Clone() const {
  auto* copy = new CEntryTextValue();
  copy->null_ = null_;
  copy->entry_bytes_ = entry_bytes_;
  copy->text_ = text_;
  copy->entries_ = entries_;
  return copy;
}

uint32_t CEntryTextValue::SerializedSize() const {
  // Four header bytes, then the text, then the entries.
  return 4 + static_cast<uint32_t>(text_.size() + entries_.size());
}

uint32_t CEntryTextValue::Serialize(uint8_t* out) const {
  // Null is written as length 0xFFFF; entry_bytes_ is written as stored, not recomputed from
  // entries_.
  StoreU16(out, null_ ? 0xFFFF : static_cast<uint16_t>(text_.size()));
  StoreU16(out + 2, entry_bytes_);
  std::memcpy(out + 4, text_.data(), text_.size());
  std::memcpy(out + 4 + text_.size(), entries_.data(), entries_.size());
  return SerializedSize();
}

int64_t CEntryTextValue::Deserialize(const uint8_t* in, size_t available) {
  if (available < 4) return -1;
  // Read as signed, so any length from 0x8000 up means null and takes no text bytes.
  const int16_t length = static_cast<int16_t>(LoadU16(in));
  const uint16_t entry_bytes = LoadU16(in + 2);
  const size_t text = length < 0 ? 0 : static_cast<size_t>(length);
  // Each 4 counted in entry_bytes stands for one 6-byte stored entry, rounding down: entry_bytes
  // 10 gives 2 entries, 12 bytes.
  const size_t entries = size_t{entry_bytes} / 4 * 6;
  // available is at least 4 here, so the subtraction cannot wrap.
  if (available - 4 < text + entries) return -1;
  null_ = length < 0;
  entry_bytes_ = entry_bytes;
  text_.assign(reinterpret_cast<const char*>(in + 4), text);
  entries_.assign(reinterpret_cast<const char*>(in + 4 + text), entries);
  return static_cast<int64_t>(4 + text + entries);
}

fw::CWideString CEntryTextValue::AsWide() const {
  return fw::NarrowToWide(fw::CNarrowString(text_.data(), static_cast<int>(text_.size())));
}

// Kind 21.

fw::CRef<CPoiValue> CBlockTextValue::Clone() const {
  auto* copy = new CBlockTextValue();
  // Clones by a byte round trip of both parts.
  const std::vector<uint8_t> bytes = SerializeToBytes();
  copy->Deserialize(bytes.data(), bytes.size());
  return copy;
}

uint32_t CBlockTextValue::SerializedSize() const {
  return block_.SerializedSize() + text_.SerializedSize();
}

uint32_t CBlockTextValue::Serialize(uint8_t* out) const {
  const uint32_t n = block_.Serialize(out);
  return n + text_.Serialize(out + n);
}

int64_t CBlockTextValue::Deserialize(const uint8_t* in, size_t available) {
  // Both parts are parsed into temporaries first, so on short input block_ and text_ stay
  // untouched; only then are the members parsed from the same bytes.
  CTextValue block(kValueByteBlock), text(kValueNarrowText);
  // The block's own length fixes where the narrow text starts.
  const int64_t a = block.Deserialize(in, available);
  if (a < 0) return -1;
  const int64_t b = text.Deserialize(in + a, available - static_cast<size_t>(a));
  if (b < 0) return -1;
  block_.Deserialize(in, available);
  text_.Deserialize(in + a, available - static_cast<size_t>(a));
  return a + b;
}

}  // namespace poi
