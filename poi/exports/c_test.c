/* Calls every function of tarsel.h from plain C, built against the header
   and the library through pkg-config as a tool outside the project would;
   every failure it provokes must say why in TarselLastError().
   Usage: c_test FOLDER (an empty folder to work in). */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <tarsel.h>

/* Counts failed checks, so the run continues past a failure and the exit code reports whether any
   check failed. */
static int failures = 0;

/* Prints the file, line and text of a failed condition, then goes on rather than stopping. */
#define CHECK(cond)                                                      \
  do {                                                                   \
    if (!(cond)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                        \
    }                                                                    \
  } while (0)

/* ASCII <-> UTF-16 for paths and checks. */
static char16_t* Wide(const char* text) {
  size_t n = strlen(text), i;
  char16_t* out = malloc((n + 1) * sizeof(char16_t));
  /* Each byte becomes one UTF-16 unit, and `i <= n` copies the terminator too; this is only right
     for ASCII. */
  for (i = 0; i <= n; ++i) out[i] = (unsigned char)text[i];
  return out;
}

static int Same(const char16_t* wide, const char* ascii) {
  size_t i = 0;
  if (!wide) return 0;
  /* Walks the ASCII text; on a mismatch, or when the wide text ends early, it stops there. */
  for (; ascii[i]; ++i) {
    if (wide[i] != (unsigned char)ascii[i]) return 0;
  }
  /* The wide text must end exactly where the ASCII text does, so "abc" does not match "ab". */
  return wide[i] == 0;
}

/* Compares a BSTR with an ASCII text and frees it. */
static int Is(BSTR text, const char* ascii) {
  /* The BSTR length is checked as well, so a BSTR whose stored length differs from its
     zero-terminated text fails. */
  int same = Same(text, ascii) && SysStringLen(text) == strlen(ascii);
  SysFreeString(text);
  return same;
}

static char16_t* PathIn(const char* folder, const char* name) {
  char buffer[4096];
  snprintf(buffer, sizeof buffer, "%s/%s", folder, name);
  return Wide(buffer);
}

static void WriteFile(const char* folder, const char* name, const unsigned char* bytes,
                      size_t size) {
  char path[4096];
  FILE* f;
  snprintf(path, sizeof path, "%s/%s", folder, name);
  f = fopen(path, "wb");
  /* There are no checks on fopen or fwrite; a write that fails shows up later as a failed check. */
  fwrite(bytes, 1, size, f);
  fclose(f);
}

/* Little-endian: for 0x1234 the low byte 0x34 goes first, then 0x12. */
static size_t Put16(unsigned char* p, unsigned v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
  return 2;
}

static size_t Put32(unsigned char* p, unsigned long v) {
  Put16(p, (unsigned)(v & 0xFFFF));
  Put16(p + 2, (unsigned)(v >> 16));
  return 4;
}

static size_t Put64(unsigned char* p, unsigned long v) {
  Put32(p, v);
  /* Writes the value as the low 32 bits and zero as the high 32 bits; returns 8. */
  return 4 + Put32(p + 4, 0);
}

/* A package archive with one entry stored raw in one chunk. */
static void WriteTour(const char* folder) {
  static const char xml[] =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<circuit typeOrvN=\"CIRCUIT\" id=\"1\" prodDate=\"2008-01-01\">\n"
      "<field name=\"CIRCUIT_NOM_TRADUIT\" label=\"n\" value=\"Vieux port{FRA}|Old harbour{ENG}\" "
      "translated=\"yes\"/>\n"
      "<field name=\"CIRCUIT_PAYS\" label=\"p\" value=\"France\" translated=\"no\"/>\n"
      "</circuit>\n";
  static const char name[] = "Marseille.xml";
  unsigned char bytes[2048];
  /* `data` drops the string's terminator; `header` counts the name length field, the name, the two
     64-bit fields and one 32-bit field, which is 2 + 13 + 8 + 8 + 4 = 35 here. */
  size_t n = 0, data = sizeof xml - 1, header = 2 + (sizeof name - 1) + 8 + 8 + 4;
  n += Put16(bytes + n, sizeof name - 1);
  memcpy(bytes + n, name, sizeof name - 1);
  n += sizeof name - 1;
  /* The entry size: the 35 counted above plus the second 32-bit field (4) plus the data, which is
     every byte after the name. */
  n += Put64(bytes + n, header + 4 + data);
  n += Put64(bytes + n, data);
  n += Put32(bytes + n, 32768);
  /* The last 32-bit field repeats the data length, followed directly by the XML. */
  n += Put32(bytes + n, data);
  memcpy(bytes + n, xml, data);
  WriteFile(folder, "Marseille.zdb", bytes, n + data);
}

/* True when the last call failed and its message holds `part`. */
static int Says(const char* part) {
  const char* said = TarselLastError();
  /* A null message or one without `part` counts as a failed check and prints what was said. */
  if (said && strstr(said, part)) return 1;
  fprintf(stderr, "TarselLastError() is \"%s\", not about \"%s\"\n", said ? said : "(null)", part);
  return 0;
}

static unsigned char CancelAtOne(int index, int count) {
  /* Asks to stop only at index 1 of a 3-item batch; every other call goes on. */
  return (unsigned char)(index == 1 && count == 3);
}

int main(int argc, char** argv) {
  static const unsigned char kGzip[] = {
      0x1F, 0x8B, 0x08, 0x08, 0x00, 0x00, 0x00, 0x00, 0x02, 0xFF, 0x68, 0x65, 0x6C, 0x6C, 0x6F,
      0x2E, 0x74, 0x78, 0x74, 0x00, 0xCB, 0x48, 0xCD, 0xC9, 0xC9, 0xD7, 0x51, 0x28, 0xCF, 0x2F,
      0xCA, 0x49, 0xE1, 0x02, 0x00, 0x53, 0x74, 0x24, 0xF4, 0x0D, 0x00, 0x00, 0x00};
  const char* folder;
  char16_t *path, *dest, *wfolder, *sub, *tour, *user;
  /* Sized for the 23 x 23 icon; it is also reused as the output buffer for the 16 x 16 icon, which
     needs only 256 entries. */
  uint32_t pixels[23 * 23];
  HBITMAP icon16, icon23, read;
  CPOIFile *file, *saves;
  BSTR part1, part2, comment, street, city, date, name, country, out, *array;
  TarselNameAndComment* names = NULL;
  const char16_t* batch[3];
  double lat[3] = {1, 2, 3}, lon[3] = {4, 5, 6}, la, lo;
  uint16_t year = 0, month = 0, day = 0;
  int width = 0, height = 0, i;
  void* block;

  if (argc != 2) return 2;
  folder = argv[1];
  CHECK(strcmp(TarselVersion(), TARSEL_VERSION) == 0);
  /* One colour everywhere, so a read-back can be checked on its first pixel alone. */
  for (i = 0; i < 23 * 23; ++i) pixels[i] = 0x336699;

  /* Strings, task memory, bitmaps, arrays. */
  part1 = SysAllocString(u"abc");
  CHECK(SysStringLen(part1) == 3);
  SysFreeString(part1);
  part1 = SysAllocStringLen(NULL, 4);
  /* A null text gives four zero units, and the unit at index 4 is the terminator AllocBstr always
     writes. */
  CHECK(SysStringLen(part1) == 4 && part1[4] == 0);
  SysFreeString(part1);
  block = CoTaskMemAlloc(16);
  CHECK(block != NULL);
  CoTaskMemFree(block);
  icon16 = TarselCreateBitmap(16, 16, pixels);
  icon23 = TarselCreateBitmap(23, 23, pixels);
  CHECK(TarselGetBitmapSize(icon23, &width, &height) == 1 && width == 23 && height == 23);
  /* Reads the 16 x 16 pixels back over the start of the same buffer, which already holds that
     colour. */
  CHECK(TarselGetBitmapPixels(icon16, pixels) == 1 && pixels[0] == 0x336699);
  array = TarselAllocBSTRArray(2);
  /* Only entry 1 is filled; entry 0 stays null from the zeroed allocation, and freeing the array
     must skip it. */
  array[1] = SysAllocString(u"x");
  CHECK(FreeBSTRArray(array) == 1);

  /* A file, its description and types. */
  path = PathIn(folder, "f.ppi");
  file = CPOIFile_Create(path);
  CHECK(file != NULL);
  /* A call that succeeds leaves the message empty, since each export clears it on entry. */
  CHECK(strcmp(TarselLastError(), "") == 0);
  dest = PathIn(folder, "missing.ppi");
  CHECK(CPOIFile_Open(dest) == NULL);
  CHECK(Says("missing.ppi"));
  free(dest);
  out = CPOIFile_GetFilePath(file);
  /* The path comes back as given and ends in "f.ppi", so its last unit is 'i'. */
  CHECK(out && SysStringLen(out) > 5 && out[SysStringLen(out) - 1] == u'i');
  SysFreeString(out);
  /* The first type created gets number 0 and the second gets number 1. */
  CHECK(CPOIFile_CreateUserType(file, u"Home", u"Paris", u"Maison", icon16, icon23, icon16) == 0);
  CHECK(CPOIFile_CreateSaveType(file, u"Saved", u"Places", u"Saves", icon16, icon23, icon16) == 1);
  CHECK(CPOIFile_GetTypeCount(file) == 2);
  CHECK(Is(CPOIFile_GetCountry(file), "INT"));
  CHECK(CPOIFile_GetTimeStamp(file, &year, &month, &day) == 1 && year >= 2024 && month >= 1 &&
        day >= 1);
  CHECK(Is(CPOIFile_GetVintage(file), ""));
  CHECK(Is(CPOIFile_GetCopyright(file), ""));
  /* Type 1 is the save type, whose entity name is the one checked. */
  CHECK(Is(CPOIFile_GetTypeEntityName(file, 1), "APPLICATION_PRESETS"));
  CHECK(Is(CPOIFile_GetTypeName(file, 0, u"INT"), "Maison"));
  out = CPOIFile_GetTypeInternalName(file, 0);
  /* The internal name built from "Home" and "Paris" must split back into those two parts. */
  CHECK(DecodeInternalName(out, &part1, &part2) == 1);
  SysFreeString(out);
  CHECK(Is(part1, "Home") && Is(part2, "Paris"));
  read = CPOIFile_GetTypeIcon(file, 0);
  /* Type 0 was given a 16 x 16 icon, which is read back as a new bitmap the test must delete. */
  CHECK(TarselGetBitmapSize(read, &width, &height) == 1 && width == 16);
  CHECK(DeleteObject(read) == 1);
  read = CPOIFile_GetFolderIcon(file, 0);
  CHECK(read != NULL);
  DeleteObject(read);

  /* POIs. */
  CHECK(CPOIFile_AddPOI(file, 0, u"Harbour", 43.2965, 5.3698, u"boats", u"Quai", u"Marseille",
                        u"2024") == 1);
  CHECK(CPOIFile_CountPOIs(file, 0) == 1);
  CHECK(CPOIFile_GetPOINamesAndComments(file, 0, &names) == 1);
  CHECK(names && Same(names[0].name, "Harbour") && Same(names[0].comment, "boats"));
  /* Each name and comment, and the array itself, are task memory and are freed with CoTaskMemFree. */
  if (names) {
    CoTaskMemFree(names[0].name);
    CoTaskMemFree(names[0].comment);
    CoTaskMemFree(names);
  }
  CHECK(CPOIFile_GetPOIData(file, 0, u"Harbour", &la, &lo, &comment, &street, &city, &date) == 1);
  /* A narrow range instead of equality, since the position passes through the library's own units
     and back. */
  CHECK(la > 43.29649 && la < 43.29651 && lo > 5.36979 && lo < 5.36981);
  CHECK(Is(comment, "boats") && Is(street, "Quai") && Is(city, "Marseille") && Is(date, "2024"));
  batch[0] = u"a";
  batch[1] = u"b";
  batch[2] = u"c";
  /* The callback stops the batch, so the call returns 0 and the message must mention the cancel. */
  CHECK(CPOIFile_AddPOIsFromASC(file, 0, 3, batch, lat, lon, CancelAtOne) == 0);
  CHECK(Says("cancelled"));
  CHECK(CPOIFile_CountPOIs(file, 0) == 3);
  CHECK(CPOIFile_RemovePOI(file, 0, u"a") == 1);
  /* Null arguments leave those parts unchanged; only the second part of the internal name becomes
     "Lyon". */
  CHECK(CPOIFile_ModifyType(file, 0, NULL, u"Lyon", NULL, NULL, NULL, NULL) == 1);
  /* Three POIs before the removal of "a" leave two. */
  CHECK(CPOIFile_CountPOIs(file, 0) == 2);
  CPOIFile_Close(file);

  /* Conversions. */
  saves = CPOIFile_Open(path);
  CHECK(saves != NULL);
  CPOIFile_Close(saves);
  dest = PathIn(folder, "dest.ppi");
  file = CPOIFile_Create(dest);
  CHECK(CPOIFile_CreateSaveType(file, u"a", u"b", u"c", icon16, icon23, icon16) == 0);
  CPOIFile_Close(file);
  /* The source has two types, so the conversion is refused and the message must say why. */
  CHECK(ConvertUserPOIs(path, dest, NULL) == NULL); /* two types: refused */
  CHECK(Says("not a user-POI file"));
  CHECK(ConvertSaves(path, dest) == 1);
  user = PathIn(folder, "user.ppi");
  file = CPOIFile_Create(user);
  CHECK(CPOIFile_CreateUserType(file, u"Old", u"Name", u"Shops", icon16, icon23, icon16) == 0);
  CHECK(CPOIFile_AddPOI(file, 0, u"Baker", 1, 1, NULL, NULL, NULL, NULL) == 1);
  CPOIFile_Close(file);
  {
    char buffer[4096];
    snprintf(buffer, sizeof buffer, "%s/Favourites", folder);
    /* The conversion below writes into this folder, so it must exist first. */
    CHECK(mkdir(buffer, 0700) == 0);
  }
  sub = PathIn(folder, "Favourites");
  out = ConvertUserPOIs(user, sub, icon23);
  CHECK(out != NULL);
  file = CPOIFile_Open(out);
  SysFreeString(out);
  /* The converted type's internal name joins the folder name and the old label with the separator. */
  CHECK(Is(CPOIFile_GetTypeInternalName(file, 0), "Favourites!\"%&Shops"));
  CHECK(CPOIFile_CountPOIs(file, 0) == 1);
  CPOIFile_Close(file);
  file = CPOIFile_Open(dest);
  CHECK(CPOIFile_CountPOIs(file, 0) == 2);
  CPOIFile_Close(file);

  /* Downloads and tours. */
  WriteFile(folder, "d.gz", kGzip, sizeof kGzip);
  {
    char buffer[4096];
    /* The folder is passed with a trailing slash, and the compressed file's name is given
       separately. */
    snprintf(buffer, sizeof buffer, "%s/", folder);
    wfolder = Wide(buffer);
  }
  out = NULL;
  CHECK(UnCompressFileWithCRCControl(wfolder, u"d.gz", &out) == 1);
  /* The name read from the archive must be "hello.txt"; Is also frees it. */
  CHECK(Is(out, "hello.txt"));
  WriteTour(folder);
  tour = PathIn(folder, "Marseille.zdb");
  name = country = NULL;
  /* The "eng" language picks the part tagged {ENG} in the translated name field, and the country
     comes from CIRCUIT_PAYS. */
  CHECK(GetGuidedTourTranslatedNameAndCountry(tour, u"eng", &name, &country) == 1);
  CHECK(Is(name, "Old harbour") && Is(country, "France"));

  /* Both icons are still live here, since only copies were read back and deleted above. */
  CHECK(DeleteObject(icon16) == 1 && DeleteObject(icon23) == 1);
  free(path);
  free(dest);
  free(sub);
  free(user);
  free(wfolder);
  free(tour);
  if (failures == 0) printf("all checks passed\n");
  return failures == 0 ? 0 : 1;
}
