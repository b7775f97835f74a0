#pragma once
// The file layer over the two archives, and the registry language.
//
// Paths name files inside "data.pkr" or "wavs.pkr" (those under "sfx\wavs"): the part before
// the last backslash is the archive directory, the rest the file name, both matched without
// regard to case. A file that neither archive holds is looked for on disk under the working
// directory (through the host's path mapping), so loose files can stand beside the archives.
// Whole-file handles are read on the main thread, lazy handles on the asynchronous reader's
// worker; both read through the archive handles, whose reads are safe from both at once.
#include <cstdint>

#include "core/platform/PKR/pkr.h"

// A whole file, read completely when it is opened.
struct PCFILE {
  char path[256];
  uint32_t position;
  uint32_t size;
  uint8_t* data;
};

// A file whose record is looked up at the open and whose content is loaded at the first read.
struct PCFILE_LAZY {
  PKR_HANDLE* archive;  // null for a loose file on disk
  char directory[256];
  char name[256];
  uint32_t position;
  uint32_t size;
  uint8_t* data;
  char diskPath[512];  // the mapped disk path of a loose file
};

void pcfile_open_archives();
void pcfile_close_archives();
// The two archive handles (null while not open).
PKR_HANDLE* pcfile_data_archive();
PKR_HANDLE* pcfile_wavs_archive();

PCFILE* pcfile_open(const char* path);
uint32_t pcfile_size(PCFILE* file);
// Copies n bytes from the position on and advances it; never past the end of the content
// (what lies beyond is not copied and the position stops at the size).
void pcfile_read(void* dest, uint32_t n, PCFILE* file);
// One line with its line feed, cut to n characters; buffer holds n + 1. "" at the end.
char* pcfile_gets(char* buffer, uint32_t n, PCFILE* file);
void pcfile_close(PCFILE* file);

PCFILE_LAZY* pcfile_open_lazy(const char* path);
uint32_t pcfile_lazy_size(PCFILE_LAZY* file);
uint32_t pcfile_lazy_seek(PCFILE_LAZY* file, uint32_t offset, uint32_t whence);
uint32_t pcfile_lazy_read(PCFILE_LAZY* file, void* dest, uint32_t n);
void pcfile_lazy_close(PCFILE_LAZY* file);

// The player's language code from the registry; sets gRegionUS.
int32_t pc_get_registry_language();
extern int32_t gRegionUS;  // 1 while the US variant of English is in use (defined with the timing defaults)
