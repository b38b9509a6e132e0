// The DLL's own resources that the picture and version exports read: its
// BITMAP resources and its version resource. Each is reached through one
// replaceable function, so tests and tools can supply in-memory data.
#pragma once

#include "status/sts_records.h"

// Returns the packed device-independent bitmap of a BITMAP resource name
// (header, colour table, bits) and its size, or null with the platform's
// error set. Null restores the DLL's own resources.
using StsBitmapFinder = const BYTE* (*)(const char* name, DWORD* size);
void StsSetBitmapFinder(StsBitmapFinder finder);
const BYTE* StsFindBitmapBytes(const char* name, DWORD* size);

// A bitmap handle of a BITMAP resource of the module, or null with the
// platform's error set.
HBITMAP StsLoadModuleBitmap(const char* name);

// Reads the file version of the DLL's version resource as four 16-bit parts
// (major, minor, build, revision). kStsOk, or the platform's error. Null
// restores the DLL's own version resource.
using StsFileVersionReader = DWORD (*)(WORD parts[4]);
void StsSetFileVersionReader(StsFileVersionReader reader);
DWORD StsReadFileVersion(WORD parts[4]);
