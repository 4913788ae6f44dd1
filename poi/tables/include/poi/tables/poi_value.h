// Typed values of a POI database. The type code is kept beside each value in
// the attribute table and the value pool:
//
//   code kind                         serialized                           null
//   0    unsigned byte                1 byte                               255
//   1    signed byte                  1 byte                               127
//   2    16-bit integer               2 bytes                              0x7FFF
//   3    32-bit integer               4 bytes                              0x7FFFFFFF
//   4    pair of 32-bit integers      8 bytes                              -1, 0x7FFFFFFF
//   5    32-bit float                 4 bytes                              bits 0x7F7FFFFF
//   8    short text                   u8 length (255 null), bytes          length 255
//   9    8-bit text (code page 1252)  u32 length (-1 null), bytes          length -1
//   13   32-bit integer, null -1      4 bytes                              -1
//   16   byte block                   u32 length (-1 null), bytes          length -1
//   17   optional pair                u32 marker; marker 0: two i32        marker 0x7FFFFFFF
//   20   text with 6-byte entries     i16 length (-1 null), u16 entry      length -1
//                                     bytes n, text, (n / 4) * 6 bytes
//   21   byte block with text         a code-16 block, u32 length, text    either length -1
//   22   UTF-8 text                   u32 length (-1 null), UTF-8 bytes    length -1
//
// Texts of kind 22 come from UTF-16 with U+FFFD for a lone surrogate, and go
// back with U+FFFD for malformed UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ref_object.h"
#include "core/string.h"

namespace poi {

enum PoiValueType : uint32_t {
  kValueUByte = 0,
  kValueSByte = 1,
  kValueInt16 = 2,
  kValueInt32 = 3,
  kValuePair = 4,
  kValueFloat = 5,
  kValueShortText = 8,
  kValueNarrowText = 9,
  kValueInt32MinusOne = 13,
  kValueByteBlock = 16,
  kValueOptionalPair = 17,
  kValueEntryText = 20,
  kValueBlockText = 21,
  kValueUtf8Text = 22,
};

// Starts with count 0; hold it in a CRef.
class CPoiValue : public fw::CRefObject {
 public:
  virtual bool IsScalar() const = 0;
  virtual uint32_t TypeCode() const = 0;
  virtual fw::CRef<CPoiValue> Clone() const = 0;
  virtual uint32_t SerializedSize() const = 0;
  // Writes SerializedSize() bytes; returns that count.
  virtual uint32_t Serialize(uint8_t* out) const = 0;
  // Reads a serialized value from at most `available` bytes; returns the
  // bytes read, or -1 (value unchanged) when they do not hold one.
  virtual int64_t Deserialize(const uint8_t* in, size_t available) = 0;
  virtual bool IsNull() const = 0;
  virtual bool IsText() const { return false; }

  // Text kinds; other kinds give 0 and empty texts.
  virtual int CharCount() const { return AsWide().Length(); }
  virtual fw::CNarrowString AsNarrow() const { return fw::WideToNarrow(AsWide()); }
  virtual fw::CWideString AsWide() const { return {}; }
  // The stored text bytes.
  virtual std::string RawText() const { return {}; }

  std::vector<uint8_t> SerializeToBytes() const;

 protected:
  ~CPoiValue() override = default;
};

// A null value of the kind, or null for a code that names no kind.
fw::CRef<CPoiValue> NewPoiValue(uint32_t type_code);
// Deserializes exactly `bytes` as a value of the kind; null when they do not
// hold one (or hold more).
fw::CRef<CPoiValue> ParsePoiValue(uint32_t type_code, const uint8_t* bytes, size_t size);

// Integer kinds 0, 1, 2, 3 and 13.
class CIntegerValue final : public CPoiValue {
 public:
  explicit CIntegerValue(uint32_t type_code);
  CIntegerValue(uint32_t type_code, int64_t value) : CIntegerValue(type_code) { value_ = value; }
  bool IsScalar() const override { return true; }
  uint32_t TypeCode() const override { return code_; }
  fw::CRef<CPoiValue> Clone() const override { return new CIntegerValue(code_, value_); }
  uint32_t SerializedSize() const override { return width_; }
  uint32_t Serialize(uint8_t* out) const override;
  int64_t Deserialize(const uint8_t* in, size_t available) override;
  bool IsNull() const override { return value_ == null_; }
  int64_t value() const { return value_; }

 private:
  uint32_t code_;
  uint32_t width_;
  int64_t null_;
  int64_t value_;
};

// Kind 4 and kind 17 (optional pair; absent when the marker is not 0).
class CPairValue final : public CPoiValue {
 public:
  explicit CPairValue(uint32_t type_code);
  CPairValue(uint32_t type_code, int32_t first, int32_t second);
  bool IsScalar() const override { return true; }
  uint32_t TypeCode() const override { return code_; }
  fw::CRef<CPoiValue> Clone() const override;
  uint32_t SerializedSize() const override;
  uint32_t Serialize(uint8_t* out) const override;
  int64_t Deserialize(const uint8_t* in, size_t available) override;
  bool IsNull() const override;
  int32_t first() const { return first_; }
  int32_t second() const { return second_; }
  uint32_t marker() const { return marker_; }

 private:
  uint32_t code_;
  uint32_t marker_ = 0;
  int32_t first_ = 0;
  int32_t second_ = 0;
};

class CFloatValue final : public CPoiValue {
 public:
  CFloatValue();
  explicit CFloatValue(float value) : value_(value) {}
  bool IsScalar() const override { return true; }
  uint32_t TypeCode() const override { return kValueFloat; }
  fw::CRef<CPoiValue> Clone() const override { return new CFloatValue(value_); }
  uint32_t SerializedSize() const override { return 4; }
  uint32_t Serialize(uint8_t* out) const override;
  int64_t Deserialize(const uint8_t* in, size_t available) override;
  bool IsNull() const override;
  float value() const { return value_; }

 private:
  float value_;
};

// Length-prefixed bytes: kinds 8, 9, 16 and 22.
class CTextValue final : public CPoiValue {
 public:
  explicit CTextValue(uint32_t type_code) : code_(type_code) {}
  CTextValue(uint32_t type_code, std::string bytes);
  // Kind 22 from UTF-16.
  static fw::CRef<CTextValue> FromWide(const fw::CWideString& text);
  // Kind 9 from UTF-16 through code page 1252.
  static fw::CRef<CTextValue> Narrow(const fw::CWideString& text);
  bool IsScalar() const override { return false; }
  uint32_t TypeCode() const override { return code_; }
  fw::CRef<CPoiValue> Clone() const override;
  uint32_t SerializedSize() const override;
  uint32_t Serialize(uint8_t* out) const override;
  int64_t Deserialize(const uint8_t* in, size_t available) override;
  bool IsNull() const override { return null_; }
  bool IsText() const override { return code_ != kValueByteBlock; }
  fw::CWideString AsWide() const override;
  std::string RawText() const override { return bytes_; }
  const std::string& bytes() const { return bytes_; }

 private:
  uint32_t PrefixSize() const { return code_ == kValueShortText ? 1 : 4; }
  uint32_t code_;
  bool null_ = true;
  std::string bytes_;
};

// Kind 20: a text followed by 6-byte entries.
class CEntryTextValue final : public CPoiValue {
 public:
  CEntryTextValue() = default;
  bool IsScalar() const override { return false; }
  uint32_t TypeCode() const override { return kValueEntryText; }
  fw::CRef<CPoiValue> Clone() const override;
  uint32_t SerializedSize() const override;
  uint32_t Serialize(uint8_t* out) const override;
  int64_t Deserialize(const uint8_t* in, size_t available) override;
  bool IsNull() const override { return null_; }
  bool IsText() const override { return true; }
  fw::CWideString AsWide() const override;
  std::string RawText() const override { return text_; }

 private:
  bool null_ = true;
  uint16_t entry_bytes_ = 0;
  std::string text_;
  std::string entries_;
};

// Kind 21: a byte block, then a text.
class CBlockTextValue final : public CPoiValue {
 public:
  CBlockTextValue() : block_(kValueByteBlock), text_(kValueNarrowText) {}
  bool IsScalar() const override { return false; }
  uint32_t TypeCode() const override { return kValueBlockText; }
  fw::CRef<CPoiValue> Clone() const override;
  uint32_t SerializedSize() const override;
  uint32_t Serialize(uint8_t* out) const override;
  int64_t Deserialize(const uint8_t* in, size_t available) override;
  bool IsNull() const override { return block_.IsNull() || text_.IsNull(); }
  bool IsText() const override { return true; }
  fw::CWideString AsWide() const override { return text_.AsWide(); }
  std::string RawText() const override { return text_.bytes(); }

 private:
  CTextValue block_;
  CTextValue text_;
};

}  // namespace poi
