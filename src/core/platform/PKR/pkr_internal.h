#pragma once
// Helpers the archive reader and writer share; not for other modules.
#include <string>
#include <vector>

#include "core/platform/PKR/pkr.h"

namespace pkr {

// Opens a disk file for positioned access: "r" read-only, "r+" update, "w+" create or truncate.
Stream* openDiskStream(const char* path, const char* mode);

// The first of the handle's directories whose name equals dir ignoring case; null if none.
PKR_DIRNODE* findDir(PKR_HANDLE* h, const char* dir);

// The looked-up file with the usual messages under prefix ("PKR_ReadFile: " ...); null on
// failure. The directory's run of files is found by the counts of the directories before it
// and every node of the run must belong to it, so a stored index can never lead elsewhere.
PKR_FILENODE* lookupFile(PKR_HANDLE* h, const char* prefix, const char* dir, const char* name);

// The first node of a directory's run, or null when the lists disagree with the counts.
PKR_FILENODE* firstFileOf(PKR_HANDLE* h, PKR_DIRNODE* d);

// Reads a node's stored bytes from the archive (checked against the data area) and decodes
// them, checking size and CRC. Messages under prefix. The result is malloc'd.
bool readContent(PKR_HANDLE* h, const PKR_FILENODE* f, const char* prefix, void** data);
// The stored bytes alone, checked against the data area and the size cap.
bool readStored(PKR_HANDLE* h, const PKR_FILENODE* f, const char* prefix, void** data);

PKR_DIRNODE* appendDir(PKR_HANDLE* h, const PKR_DIRINFO& info);
PKR_FILENODE* appendFile(PKR_HANDLE* h, const PKR_FILEINFO& info, PKR_DIRNODE* dir);
void freeNodes(PKR_HANDLE* h);
void releaseHandle(PKR_HANDLE* h);
// A new, empty handle named path (its name field cut to size); null, with the allocation
// message set, when there is no memory for it.
PKR_HANDLE* newHandle(const char* path);

// The footer and every record, serialised; first file indices recomputed as running sums.
std::vector<uint8_t> recordBytes(PKR_HANDLE* h);

// Decodes stored bytes (always released) and computes the CRC-32 of the result, on a second
// thread during the decode for large zlib entries. Null on failure.
void* decodeWithCrc(const PKR_FILEINFO* info, void* stored, uint32_t* crc);

bool nameFits(const char* name);
void copyName(char* field, const char* name, size_t size);

}  // namespace pkr
