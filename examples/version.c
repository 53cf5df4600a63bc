/* Prints the library's version record. */
#include <stdio.h>

#include "oxvcv.h"

int main(void) {
  const LibraryVersion* v = oxvcvGetLibVersion();
  printf("%s\n", v->name);
  printf("version   %s\n", v->version);
  printf("numbers   %d.%d.%d build 0x%08x\n", v->major, v->minor, v->majorBuild,
         (unsigned)v->build);
  /* The precision stops printing after at most four characters, so targetCpu needs no terminating
     null when it fills all four. */
  printf("target    %.4s\n", v->targetCpu);
  printf("built     %s\n", v->buildDate);
  return 0;
}
