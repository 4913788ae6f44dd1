/*
 * Tarsel: points-of-interest files for desktop tools.
 *
 * Conventions of this interface:
 *
 *  1. Handles. CPOIFile_Open and CPOIFile_Create hand out a CPOIFile handle;
 *     every other CPOIFile_ function takes one and CPOIFile_Close ends it.
 *     A handle is used by one thread at a time. Between calls its file is
 *     open read-only; calls that change it (add, remove, create or modify a
 *     type, the batch import) write it before they return and fail while
 *     anyone else has the file open. A null handle, or one already closed,
 *     makes a call fail.
 *  2. Who frees what. Texts handed back are BSTRs (SysAllocString); free each
 *     with SysFreeString. The array of CPOIFile_GetPOINamesAndComments and
 *     each text in it are task memory: free them with CoTaskMemFree. Bitmaps
 *     handed back belong to the caller: DeleteObject. Arrays for
 *     FreeBSTRArray come from TarselAllocBSTRArray. Whatever the caller passes
 *     in stays the caller's.
 *  3. Failure. Functions returning a handle, a BSTR or a bitmap return null;
 *     those returning 0/1 return 0; counts are 0. No error text is produced
 *     and nothing is shown. No call ends or throws through the caller; a
 *     damaged file fails the call.
 *  4. Texts are UTF-16 (char16_t), zero-terminated. A BSTR is a char16_t*
 *     with its byte length in the 32 bits before the first unit and a zero
 *     unit after the last. Paths are host paths; "/" and "\" both separate
 *     folders.
 *  5. Nulls. A null text counts as the empty text unless a function says
 *     otherwise; a null output pointer is not written.
 *  6. Types are numbered 0 .. CPOIFile_GetTypeCount() - 1; a number outside
 *     fails the call. Coordinates are doubles in degrees, latitude first;
 *     files keep them as integers of 1e-7 degree, truncated toward zero.
 *  7. HBITMAP is an opaque handle to 32-bit top-down pixels 0x00RRGGBB.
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

/* ---- Strings, task memory and bitmaps ---- */

TARSEL_EXPORT BSTR SysAllocString(const char16_t* text);
/* `length` units from `text` (zeros when text is null). */
TARSEL_EXPORT BSTR SysAllocStringLen(const char16_t* text, unsigned int length);
TARSEL_EXPORT unsigned int SysStringLen(BSTR text);
TARSEL_EXPORT void SysFreeString(BSTR text);
TARSEL_EXPORT void* CoTaskMemAlloc(size_t size);
TARSEL_EXPORT void CoTaskMemFree(void* block);

/* A bitmap holding a copy of width x height pixels; null for a bad size. */
TARSEL_EXPORT HBITMAP TarselCreateBitmap(int width, int height, const uint32_t* pixels);
/* 1 and the size, or 0 for a null (or unknown) handle. */
TARSEL_EXPORT int TarselGetBitmapSize(HBITMAP bitmap, int* width, int* height);
/* 1 and width x height pixels into `out`, or 0 for a null (or unknown) handle. */
TARSEL_EXPORT int TarselGetBitmapPixels(HBITMAP bitmap, uint32_t* out);
/* 1 when the bitmap was freed, 0 for a null (or unknown) handle. */
TARSEL_EXPORT int DeleteObject(HBITMAP bitmap);

/* A zero-filled array of `count` BSTRs for FreeBSTRArray. */
TARSEL_EXPORT BSTR* TarselAllocBSTRArray(size_t count);
/* Frees every entry with SysFreeString, then the array; 1, or 0 for null. */
TARSEL_EXPORT int FreeBSTRArray(BSTR* array);

/* ---- Opening and closing ---- */

/* Read-only; null when the file is missing, not a version-3 POI file, was
   left open by a writer, or cannot be opened. */
TARSEL_EXPORT CPOIFile* CPOIFile_Open(const char16_t* path);
/* A new empty file (replacing one that no one holds open), opened as
   CPOIFile_Open does. */
TARSEL_EXPORT CPOIFile* CPOIFile_Create(const char16_t* path);
TARSEL_EXPORT void CPOIFile_Close(CPOIFile* file);
/* The path given at open. */
TARSEL_EXPORT BSTR CPOIFile_GetFilePath(CPOIFile* file);

/* ---- File description: the first layer of type 0 ---- */

/* Null when there is no such layer. */
TARSEL_EXPORT BSTR CPOIFile_GetCountry(CPOIFile* file);
/* 1 and the date, or 0 (nothing written) when there is no such layer. */
TARSEL_EXPORT int CPOIFile_GetTimeStamp(CPOIFile* file, uint16_t* year, uint16_t* month, uint16_t* day);
/* Empty when the file keeps no layer texts; null when there is no such layer. */
TARSEL_EXPORT BSTR CPOIFile_GetVintage(CPOIFile* file);
TARSEL_EXPORT BSTR CPOIFile_GetCopyright(CPOIFile* file);

/* ---- Types ---- */

TARSEL_EXPORT int CPOIFile_GetTypeCount(CPOIFile* file);
/* The stored bytes, each widened through code page 1252. */
TARSEL_EXPORT BSTR CPOIFile_GetTypeInternalName(CPOIFile* file, int type);
TARSEL_EXPORT BSTR CPOIFile_GetTypeEntityName(CPOIFile* file, int type);
/* The label for a three-letter language code; empty when there is none. */
TARSEL_EXPORT BSTR CPOIFile_GetTypeName(CPOIFile* file, int type, const char16_t* language);
/* The 16x16 type icon / the folder icon; null when there is none. */
TARSEL_EXPORT HBITMAP CPOIFile_GetTypeIcon(CPOIFile* file, int type);
TARSEL_EXPORT HBITMAP CPOIFile_GetFolderIcon(CPOIFile* file, int type);
/* A save type (kind 0, entity APPLICATION_PRESETS) / user type (kind 1,
   entity USER) named part1 !"%& part2 with the label and the 16x16, 23x23
   and 16x16 folder icons (other sizes are resampled; a null bitmap stores
   no icon). Returns the new type's number, or -1. */
TARSEL_EXPORT int CPOIFile_CreateSaveType(CPOIFile* file, const char16_t* part1, const char16_t* part2,
                                          const char16_t* label, HBITMAP icon16, HBITMAP icon23,
                                          HBITMAP folder_icon16);
TARSEL_EXPORT int CPOIFile_CreateUserType(CPOIFile* file, const char16_t* part1, const char16_t* part2,
                                          const char16_t* label, HBITMAP icon16, HBITMAP icon23,
                                          HBITMAP folder_icon16);
/* Rebuilds the file with the type changed; a null text or bitmap keeps the
   current one. 1, or 0 with the file unchanged. */
TARSEL_EXPORT int CPOIFile_ModifyType(CPOIFile* file, int type, const char16_t* part1, const char16_t* part2,
                                      const char16_t* label, HBITMAP icon16, HBITMAP icon23,
                                      HBITMAP folder_icon16);
/* 1 and the two parts of an internal name as CPOIFile_GetTypeInternalName
   gives it; 0 (nothing written) when it holds no separator. */
TARSEL_EXPORT int DecodeInternalName(const char16_t* internal_name, BSTR* part1, BSTR* part2);

/* ---- POIs ---- */

TARSEL_EXPORT int CPOIFile_CountPOIs(CPOIFile* file, int type);
/* The number n of POIs of the type; when n > 0, *names receives an array of
   n entries in walk order (empty texts where a POI has no such value). */
TARSEL_EXPORT int CPOIFile_GetPOINamesAndComments(CPOIFile* file, int type, TarselNameAndComment** names);
/* The first POI of the type named exactly `name`: 1, its coordinates and
   four texts; 0, coordinates 0 and four empty texts when there is none. */
TARSEL_EXPORT int CPOIFile_GetPOIData(CPOIFile* file, int type, const char16_t* name, double* latitude,
                                      double* longitude, BSTR* comment, BSTR* street, BSTR* city, BSTR* date);
/* 1, or 0 when the type cannot take the POI. A POI at the coordinates of
   another is moved east by 1e-7 degree until its place is free. */
TARSEL_EXPORT int CPOIFile_AddPOI(CPOIFile* file, int type, const char16_t* name, double latitude,
                                  double longitude, const char16_t* comment, const char16_t* street,
                                  const char16_t* city, const char16_t* date);
/* Removes the first POI of the type named exactly `name`; 1, or 0 when none. */
TARSEL_EXPORT int CPOIFile_RemovePOI(CPOIFile* file, int type, const char16_t* name);
/* Adds `count` POIs with empty comment, street, city and date, in one
   writing session; 1 when all were added, 0 when one failed or `progress`
   (may be null) cancelled. The POIs added before stay. */
TARSEL_EXPORT int CPOIFile_AddPOIsFromASC(CPOIFile* file, int type, int count, const char16_t* const* names,
                                          const double* latitudes, const double* longitudes,
                                          TarselImportProgress progress);

/* ---- Guided tours, downloads and conversions ---- */

/* 1 with the tour's name for the language code and its country; 0 when the
   archive or its description cannot be read. *name is written once the
   name field is found, even when the call then fails for the country. */
TARSEL_EXPORT int GetGuidedTourTranslatedNameAndCountry(const char16_t* tour_path, const char16_t* language,
                                                        BSTR* name, BSTR* country);
/* Unpacks folder + file_name into folder + *output_name; an empty (or null)
   *output_name is taken from the gzip header, reduced to a plain file name.
   *output_name is freed and replaced by the name used. Returns 1 when every
   member checked out, 0 when a file without the gzip magic was copied
   under a given name, -2 when the input is missing, -3 when it is not gzip
   (no name given) or its data or CRC-32 is damaged, -1 when it or the
   output cannot be opened, another negative zlib code otherwise. */
TARSEL_EXPORT int UnCompressFileWithCRCControl(const char16_t* folder, const char16_t* file_name, BSTR* output_name);
/* Adds every POI of `source` to type 0 of `destination`, then deletes
   `source`; 1, or 0 with the source kept. */
TARSEL_EXPORT int ConvertSaves(const char16_t* source, const char16_t* destination);
/* Moves a user-POI file (one type, entity USER) into `folder`: the file of
   the same name there gets the type, renamed after the folder, with
   `folder_icon16` (null: the type's own icon) as folder icon, and every POI;
   `source` is deleted. The new file's path, or null when it exists already,
   the source is not such a file, or the rebuild fails (nothing changes). */
TARSEL_EXPORT BSTR ConvertUserPOIs(const char16_t* source, const char16_t* folder, HBITMAP folder_icon16);

#ifdef __cplusplus
}
#endif

#endif /* TARSEL_H_ */
