/*
 * Where a module carries its registration resource.
 *
 * A module file keeps its resources in the ELF section FX_RESOURCE_SECTION:
 * a sequence of entries, each an FX_ResourceEntryHeader followed by `size`
 * bytes of data and zero bytes up to the next multiple of four. The host
 * reads the section from the file before it loads the module, finds the
 * entry of type "FXRG", name 16000, and validates it before any command.
 *
 * Inside the registration resource all numbers are little-endian and
 * four-character codes are stored as 32-bit little-endian numbers.
 */
#ifndef FX_REGISTRATION_H
#define FX_REGISTRATION_H

#include <stdint.h>

#define FX_RESOURCE_SECTION ".fxrsrc"

#define FX_REGISTRATION_TYPE "FXRG"
#define FX_REGISTRATION_NAME 16000u
#define FX_REGISTRATION_LANGUAGE 1033u

typedef struct FX_ResourceEntryHeader {
  char type[4];   /* e.g. "FXRG", as written */
  uint32_t name;  /* numeric resource name */
  uint32_t language;
  uint32_t size;  /* bytes of data that follow */
} FX_ResourceEntryHeader;

#endif /* FX_REGISTRATION_H */
