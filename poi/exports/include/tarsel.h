/*
 * Tarsel: points-of-interest files for desktop tools.
 *
 * A plain C interface over POI files (".ppi" and ".dat"): types of POIs
 * with their names, labels and icons, the POIs of each type, and a few
 * conversions. Link with -ltarsel; pkg-config and CMake find it as "tarsel"
 * and Tarsel::tarsel.
 *
 * Conventions of this interface:
 *
 *  1. Handles. CPOIFile_Open and CPOIFile_Create hand out a CPOIFile handle;
 *     every other CPOIFile_ function takes one and CPOIFile_Close ends it.
 *     Between calls its file is open read-only, so any number of handles,
 *     in this process or others, may read one file. Calls that change it
 *     (adding or removing POIs, creating or modifying a type, the batch
 *     import) write it before they return, in one session that either
 *     completes or leaves the file as it was (a writer that dies half-way
 *     is rolled back at the next open), and fail while anyone else has the
 *     file open. A null handle, or one already closed, fails the call; a
 *     pointer that is not a handle of this library is refused the same way.
 *
 *  2. Threads. No call locks a handle: one handle is used by one thread at
 *     a time (the caller serialises calls on it). Handles on block-layout
 *     files may be used from different threads at the same time. Packed
 *     files share one page cache that is not locked, so calls on packed
 *     files, through any handle, are made from one thread at a time. The
 *     helpers for texts, task memory and bitmaps may be called from any
 *     thread. TarselLastError is kept per thread.
 *
 *  3. Who frees what. Whatever the caller passes in stays the caller's; the
 *     library keeps no pointer to it after the call. What the library hands
 *     back becomes the caller's:
 *       - texts (BSTR): free each with SysFreeString;
 *       - the array of CPOIFile_GetPOINamesAndComments and each text in it:
 *         task memory, free each with CoTaskMemFree;
 *       - bitmaps (HBITMAP): free with DeleteObject;
 *       - arrays for FreeBSTRArray come from TarselAllocBSTRArray.
 *     TarselLastError and TarselVersion give texts the library keeps: do not
 *     free them.
 *
 *  4. Failure. Functions returning a handle, a text or a bitmap return null;
 *     those returning 1 on success return 0; type numbers are -1. Every call
 *     that fails says why in TarselLastError(), a text for people (it names
 *     the file, and where a damaged file is damaged); a call that succeeds
 *     leaves it empty. No call ends the caller's process, throws into it or
 *     shows anything; a damaged file fails the call.
 *
 *  5. Texts are UTF-16 (char16_t), zero-terminated. A BSTR is a char16_t*
 *     with its byte length in the 32 bits before the first unit and a zero
 *     unit after the last; SysStringLen gives its length in units. Paths
 *     are host paths in UTF-16; "/" and "\" both separate folders.
 *
 *  6. Nulls. A null text counts as the empty text unless a function says
 *     otherwise; a null output pointer is not written.
 *
 *  7. Types are numbered 0 .. CPOIFile_GetTypeCount() - 1; a number outside
 *     fails the call. A type's internal name is its two name parts, each in
 *     UTF-8, joined by the four bytes !"%& (part1 !"%& part2). It is handed
 *     out byte for byte, each byte widened to one UTF-16 unit through code
 *     page 1252 (so ASCII parts read as they are, other letters as their
 *     UTF-8 bytes); DecodeInternalName takes that form back to the two parts
 *     in UTF-16.
 *
 *  8. Coordinates are doubles in degrees, latitude first; files keep them as
 *     integers of 1e-7 degree, truncated toward zero. A POI beyond 90
 *     degrees of latitude or 180 of longitude, or with a coordinate that
 *     is not a number, is refused.
 *
 *  9. HBITMAP is an opaque handle to 32-bit top-down pixels 0x00RRGGBB.
 *     Icons are kept as RGB565 (an icon kept in runs drops the lowest green
 *     bit as well), so a pixel read back has each channel's high bits
 *     repeated in its low ones.
 */
#ifndef TARSEL_H_
#define TARSEL_H_

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

/* TARSEL_VERSION ("1.0.0"), TARSEL_VERSION_MAJOR, _MINOR and _PATCH: the
   version of the header, which TarselVersion() gives for the library. */
#include "tarsel_version.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define TARSEL_EXPORT __attribute__((visibility("default")))
#else
#define TARSEL_EXPORT
#endif

typedef char16_t* BSTR;
typedef struct CPOIFile CPOIFile;
typedef struct TarselBitmap* HBITMAP;

/* One entry of the array CPOIFile_GetPOINamesAndComments hands back. */
typedef struct TarselNameAndComment {
  char16_t* name;
  char16_t* comment;
} TarselNameAndComment;

/* Told after each POI of a batch import with its index (from 0) and the
   count; a non-zero answer cancels the import. */
typedef unsigned char (*TarselImportProgress)(int index, int count);

/* ---- The library ---- */

/* Why the last call of this thread into the library failed, in UTF-8
   ("/data/f.ppi: cannot write it: No space left on device"); "" when it
   succeeded. Never null. The text stays valid until this thread's next call
   into the library. TarselLastError and TarselVersion leave it as it is. */
TARSEL_EXPORT const char* TarselLastError(void);
/* The library's version, "MAJOR.MINOR.PATCH"; equal to TARSEL_VERSION when
   the header and the library match. */
TARSEL_EXPORT const char* TarselVersion(void);

/* ---- Strings, task memory and bitmaps ---- */

/* A new BSTR holding a copy of `text`; null when text is null or memory
   runs out. */
TARSEL_EXPORT BSTR SysAllocString(const char16_t* text);
/* A new BSTR of `length` units copied from `text` (zeros when text is
   null); null when memory runs out. */
TARSEL_EXPORT BSTR SysAllocStringLen(const char16_t* text, unsigned int length);
/* The length in units; 0 for null. */
TARSEL_EXPORT unsigned int SysStringLen(BSTR text);
/* Frees a BSTR of this library; null is ignored. */
TARSEL_EXPORT void SysFreeString(BSTR text);
/* `size` bytes of task memory (free with CoTaskMemFree); null when memory
   runs out. */
TARSEL_EXPORT void* CoTaskMemAlloc(size_t size);
/* Frees task memory; null is ignored. */
TARSEL_EXPORT void CoTaskMemFree(void* block);

/* A new bitmap holding a copy of width x height pixels; null when pixels is
   null or a side is not 1..4096. */
TARSEL_EXPORT HBITMAP TarselCreateBitmap(int width, int height, const uint32_t* pixels);
/* 1 and the size, or 0 for a null (or unknown) handle. */
TARSEL_EXPORT int TarselGetBitmapSize(HBITMAP bitmap, int* width, int* height);
/* 1 and width x height pixels into `out`, or 0 for a null (or unknown)
   handle. */
TARSEL_EXPORT int TarselGetBitmapPixels(HBITMAP bitmap, uint32_t* out);
/* 1 when the bitmap was freed, 0 for a null (or unknown) handle. */
TARSEL_EXPORT int DeleteObject(HBITMAP bitmap);

/* A zero-filled array of `count` BSTRs for FreeBSTRArray; null when memory
   runs out. */
TARSEL_EXPORT BSTR* TarselAllocBSTRArray(size_t count);
/* Frees every entry with SysFreeString, then the array; 1, or 0 for null. */
TARSEL_EXPORT int FreeBSTRArray(BSTR* array);

/* ---- Opening and closing ---- */

/* A handle on the POI file at `path`, open read-only; null when the file is
   missing, not a version-3 POI file, left open by a writer that cannot be
   rolled back, damaged, or cannot be opened. */
TARSEL_EXPORT CPOIFile* CPOIFile_Open(const char16_t* path);
/* A new empty file at `path`, replacing one that no one holds open (in one
   rename: a failure leaves the old file), opened as CPOIFile_Open does;
   null when the file is held or cannot be written. */
TARSEL_EXPORT CPOIFile* CPOIFile_Create(const char16_t* path);
/* Ends the handle (null and unknown handles are ignored). Every change was
   written when its call returned; nothing is lost by closing. */
TARSEL_EXPORT void CPOIFile_Close(CPOIFile* file);
/* The path given at open, as given; null for a dead handle. */
TARSEL_EXPORT BSTR CPOIFile_GetFilePath(CPOIFile* file);

/* ---- File description: the first layer of type 0 ---- */

/* The country code ("INT" for a new file); null when there is no such
   layer. */
TARSEL_EXPORT BSTR CPOIFile_GetCountry(CPOIFile* file);
/* 1 and the layer's date, or 0 (nothing written) when there is no such
   layer. */
TARSEL_EXPORT int CPOIFile_GetTimeStamp(CPOIFile* file, uint16_t* year, uint16_t* month,
                                        uint16_t* day);
/* The vintage and copyright texts; empty when the file keeps no layer texts
   (".ppi" files), null when there is no such layer. */
TARSEL_EXPORT BSTR CPOIFile_GetVintage(CPOIFile* file);
TARSEL_EXPORT BSTR CPOIFile_GetCopyright(CPOIFile* file);

/* ---- Types ---- */

/* The number of types; 0 for an empty file, and for a failure (then
   TarselLastError() is not empty). */
TARSEL_EXPORT int CPOIFile_GetTypeCount(CPOIFile* file);
/* The internal name in its widened form (see 7 above); null on failure. */
TARSEL_EXPORT BSTR CPOIFile_GetTypeInternalName(CPOIFile* file, int type);
/* The entity name ("USER", "APPLICATION_PRESETS", ...), widened alike. */
TARSEL_EXPORT BSTR CPOIFile_GetTypeEntityName(CPOIFile* file, int type);
/* The label for a three-letter language code ("ENG", "INT"); empty when
   there is none; null on failure. */
TARSEL_EXPORT BSTR CPOIFile_GetTypeName(CPOIFile* file, int type, const char16_t* language);
/* The 16x16 type icon / the folder icon; null when there is none. */
TARSEL_EXPORT HBITMAP CPOIFile_GetTypeIcon(CPOIFile* file, int type);
TARSEL_EXPORT HBITMAP CPOIFile_GetFolderIcon(CPOIFile* file, int type);
/* A save type (kind 0, entity APPLICATION_PRESETS) / user type (kind 1,
   entity USER) named part1 !"%& part2 with the label and the 16x16, 23x23
   and 16x16 folder icons (other sizes are resampled; a null bitmap stores
   no icon). Returns the new type's number, or -1. */
TARSEL_EXPORT int CPOIFile_CreateSaveType(CPOIFile* file, const char16_t* part1,
                                          const char16_t* part2, const char16_t* label,
                                          HBITMAP icon16, HBITMAP icon23, HBITMAP folder_icon16);
TARSEL_EXPORT int CPOIFile_CreateUserType(CPOIFile* file, const char16_t* part1,
                                          const char16_t* part2, const char16_t* label,
                                          HBITMAP icon16, HBITMAP icon23, HBITMAP folder_icon16);
/* Rebuilds the file with the type changed; a null text or bitmap keeps the
   current one. 1, or 0 with the file unchanged (also when another type's
   internal name has no separator, or anyone else holds the file). */
TARSEL_EXPORT int CPOIFile_ModifyType(CPOIFile* file, int type, const char16_t* part1,
                                      const char16_t* part2, const char16_t* label, HBITMAP icon16,
                                      HBITMAP icon23, HBITMAP folder_icon16);
/* 1 and the two parts (new BSTRs) of an internal name as
   CPOIFile_GetTypeInternalName gives it; 0 (nothing written) when it holds
   no separator. */
TARSEL_EXPORT int DecodeInternalName(const char16_t* internal_name, BSTR* part1, BSTR* part2);

/* ---- POIs ---- */

/* The number of POIs of the type; 0 for none, and for a failure (then
   TarselLastError() is not empty). */
TARSEL_EXPORT int CPOIFile_CountPOIs(CPOIFile* file, int type);
/* The number n of POIs of the type; when n > 0, *names receives an array of
   n entries in walk order (empty texts where a POI has no such value),
   task memory like each text in it. 0 for none or a failure, *names then
   untouched. */
TARSEL_EXPORT int CPOIFile_GetPOINamesAndComments(CPOIFile* file, int type,
                                                  TarselNameAndComment** names);
/* The first POI of the type named exactly `name`: 1, its coordinates and
   four texts (new BSTRs); 0, coordinates 0 and four empty texts (new BSTRs
   too) when there is none. */
TARSEL_EXPORT int CPOIFile_GetPOIData(CPOIFile* file, int type, const char16_t* name,
                                      double* latitude, double* longitude, BSTR* comment,
                                      BSTR* street, BSTR* city, BSTR* date);
/* 1, or 0 when the type cannot take the POI or the file cannot be written
   (nothing is added then). A POI at the coordinates of another is moved
   east by 1e-7 degree until its place is free. */
TARSEL_EXPORT int CPOIFile_AddPOI(CPOIFile* file, int type, const char16_t* name, double latitude,
                                  double longitude, const char16_t* comment, const char16_t* street,
                                  const char16_t* city, const char16_t* date);
/* Removes the first POI of the type named exactly `name`; 1, or 0 when there
   is none or the file cannot be written. */
TARSEL_EXPORT int CPOIFile_RemovePOI(CPOIFile* file, int type, const char16_t* name);
/* Adds `count` POIs (names[i], latitudes[i], longitudes[i]) with empty
   comment, street, city and date, in one writing session; 1 when all were
   added (count 0 adds nothing and succeeds), 0 when one was refused or
   `progress` (may be null) cancelled: the POIs added before stay. When the
   file cannot be written, none is added. */
TARSEL_EXPORT int CPOIFile_AddPOIsFromASC(CPOIFile* file, int type, int count,
                                          const char16_t* const* names, const double* latitudes,
                                          const double* longitudes, TarselImportProgress progress);

/* ---- Guided tours, downloads and conversions ---- */

/* 1 with the tour's name for the language code and its country (new
   BSTRs); 0 when the archive or its description cannot be read. *name is
   written once the name field is found, even when the call then fails for
   the country. */
TARSEL_EXPORT int GetGuidedTourTranslatedNameAndCountry(const char16_t* tour_path,
                                                        const char16_t* language, BSTR* name,
                                                        BSTR* country);
/* Unpacks folder + file_name into folder + *output_name; an empty (or null)
   *output_name is taken from the gzip header, reduced to a plain file name.
   *output_name is freed and replaced by the name used. Returns 1 when every
   member checked out, 0 when a file without the gzip magic was copied
   under a given name, -2 when the input is missing, -3 when it is not gzip
   (no name given) or its data or CRC-32 is damaged, -1 when it or the
   output cannot be opened, another negative zlib code otherwise. Every
   result but 1 sets TarselLastError(). After damage the output keeps every
   byte unpacked before it. */
TARSEL_EXPORT int UnCompressFileWithCRCControl(const char16_t* folder, const char16_t* file_name,
                                               BSTR* output_name);
/* Adds every POI of `source` to type 0 of `destination`, then deletes
   `source`; 1, or 0 with the source kept. */
TARSEL_EXPORT int ConvertSaves(const char16_t* source, const char16_t* destination);
/* Moves a user-POI file (one type, entity USER) into `folder`: the file of
   the same name there gets the type, renamed after the folder, with
   `folder_icon16` (null: the type's own icon) as folder icon, and every POI;
   `source` is deleted. The new file's path (a new BSTR), or null when it
   exists already, the source is not such a file, or the rebuild fails
   (nothing changes). */
TARSEL_EXPORT BSTR ConvertUserPOIs(const char16_t* source, const char16_t* folder,
                                   HBITMAP folder_icon16);

#ifdef __cplusplus
}
#endif

#endif /* TARSEL_H_ */
