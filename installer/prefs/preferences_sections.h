// The field lists of the ten sections, in file order, walked by the reader
// and by the writer alike so that the two cannot disagree.
//
// An Io offers Byte, Int, Double, Raw (fixed bytes), Text (counted text),
// Code (4 bytes padded with zeros), Pairs and Items (counted arrays); the
// reader fills the fields, the writer stores them.
#pragma once

#include "prefs/preferences.h"

namespace fw::prefs_sections {

template <typename Io, typename S>
void Walk0(Io& io, S& s) {
  io.Byte(s.flag);
  io.Int(s.value_a);
  io.Int(s.value_b);
}

template <typename Io, typename S>
void Walk1(Io& io, S& s) {
  io.Text(s.text);
  io.Byte(s.flag);
}

template <typename Io, typename S>
void Walk2(Io& io, S& s) {
  io.Byte(s.flag1);
  io.Byte(s.flag2);
}

template <typename Io, typename S>
void Walk3(Io& io, S& s) {
  io.Text(s.text1);
  io.Text(s.text2);
  io.Int(s.value);
  io.Raw(s.block, sizeof s.block);
  io.Byte(s.flag);
  for (auto& factor : s.factors) io.Double(factor);
}

template <typename Io, typename S>
void Walk4(Io& io, S& s) {
  io.Byte(s.mode_flag);
  io.Byte(s.flag2);
  io.Byte(s.flag3);
  io.Byte(s.flag4);
  io.Int(s.value1);
  io.Int(s.value2);
  io.Int(s.value3);
  io.Code(s.code);
  io.Int(s.value4);
  io.Int(s.distance_unit);
  io.Byte(s.flag5);
  io.Int(s.value5);
  io.Int(s.value6);
}

template <typename Io, typename S>
void Walk5(Io& io, S& s) {
  io.Int(s.value);
  for (auto& v : s.values) io.Int(v);
}

template <typename Io, typename S>
void Walk6(Io& io, S& s) {
  io.Byte(s.voice_guidance);
  io.Byte(s.flag2);
  io.Byte(s.flag3);
  io.Byte(s.flag4);
  for (auto& level : s.levels) io.Int(level);
  io.Int(s.voice_language);
}

template <typename Io, typename S>
void Walk7(Io& io, S& s) {
  io.Pairs(s.pairs);
}

template <typename Io, typename S>
void Walk8(Io& io, S& s) {
  io.Byte(s.flag1);
  io.Int(s.value);
  for (auto& flag : s.flags) io.Byte(flag);
}

template <typename Io, typename S>
void Walk9(Io& io, S& s) {
  io.Byte(s.flag1);
  io.Int(s.value1);
  io.Byte(s.flag2);
  io.Int(s.value2);
  io.Int(s.value3);
  io.Byte(s.flag3);
  io.Int(s.interface_language);
  io.Int(s.keyboard_layout);
  io.Items(s.items);
  for (auto& v : s.values) io.Int(v);
  io.Byte(s.flag4);
  io.Int(s.value4);
  io.Int(s.value5);
  io.Int(s.value6);
  io.Int(s.time_format);
}

// Walks the ten sections of `fields` (anything with members section0 ...
// general, each an object of the section's fields) in file order.
template <typename Io, typename All>
void WalkAll(Io& io, All& all) {
  Walk0(io, all.s0);
  Walk1(io, all.s1);
  Walk2(io, all.s2);
  Walk3(io, all.s3);
  Walk4(io, all.s4);
  Walk5(io, all.s5);
  Walk6(io, all.s6);
  Walk7(io, all.s7);
  Walk8(io, all.s8);
  Walk9(io, all.s9);
}

// The fields of all ten sections side by side.
struct AllFields {
  PrefsSection0 s0;
  PrefsSection1 s1;
  PrefsSection2 s2;
  PrefsSection3 s3;
  PrefsSection4 s4;
  PrefsSection5 s5;
  PrefsVoiceSection s6;
  PrefsTextPairsSection s7;
  PrefsSection8 s8;
  PrefsGeneralSection s9;
};

}  // namespace fw::prefs_sections
