/* A small program against the Tarsel library: makes a POI file with one
   type and one POI, reads it back, and shows what a failure says.
   Usage: tarsel_example FILE.ppi */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tarsel.h>

/* ASCII (or any single-byte text) to UTF-16, for paths. */
static char16_t* Wide(const char* text) {
  size_t n = strlen(text), i;
  char16_t* out = malloc((n + 1) * sizeof(char16_t));
  if (!out) return NULL;
  for (i = 0; i <= n; ++i) out[i] = (unsigned char)text[i];
  return out;
}

int main(int argc, char** argv) {
  char16_t* path;
  CPOIFile* file;
  int type;

  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE.ppi\n", argv[0]);
    return 2;
  }
  printf("library %s, header %s\n", TarselVersion(), TARSEL_VERSION);
  path = Wide(argv[1]);
  file = CPOIFile_Create(path);
  free(path);
  if (!file) {
    fprintf(stderr, "cannot make %s: %s\n", argv[1], TarselLastError());
    return 1;
  }
  type = CPOIFile_CreateUserType(file, u"Places", u"Mine", u"My places", NULL, NULL, NULL);
  if (type < 0 ||
      !CPOIFile_AddPOI(file, type, u"Harbour", 43.2965, 5.3698, u"boats", NULL, NULL, NULL)) {
    fprintf(stderr, "cannot add: %s\n", TarselLastError());
    CPOIFile_Close(file);
    return 1;
  }
  printf("%d type(s), %d POI(s)\n", CPOIFile_GetTypeCount(file), CPOIFile_CountPOIs(file, type));
  if (!CPOIFile_RemovePOI(file, type, u"Lighthouse"))
    printf("as expected: %s\n", TarselLastError());
  CPOIFile_Close(file);
  return 0;
}
