// The job-owner step at the start of every document: when the printer data
// "AuthenticationMode" asks for it, the job-control library is told that a
// document starts, through an instance of the library of its own (not a
// context's), so the step may run on any thread.
#pragma once
#include <cstdint>

#include "platform/win32.h"

// The printer data "AuthenticationMode" (4 bytes) into *mode; 1 when read.
int JobOwnerReadAuthMode(HANDLE printer, std::uint32_t* mode);

// Behind the job-control switch and build feature 0: the library of the
// printer's driver directory (interface 517), a connection for the printer,
// attribute 9's property word read between brackets (2, 0) and (0, 2); when
// the library takes the authentication user name itself (bit 0x100), a size
// request of attribute 9 between brackets (3, 0) and (0, 3); then the
// connection closed. Everything obtained is released on every path.
void JobOwnerStartDoc(HANDLE printer);
