// The bank files, placed in the program's read-only data by the assembler.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
extern const uint8_t klb_image_bank[];
extern const uint8_t klb_image_bank_end[];
extern const uint8_t klb_font_bank[];
extern const uint8_t klb_font_bank_end[];
}
