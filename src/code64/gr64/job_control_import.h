// The job-owner and authentication fields of a job, imported at the
// document's start from the job-control library of the driver package; the
// login password reaches the job only through the library's transform.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/settings/context/job_control.h"
#include "code64/settings/context/settings_context.h"

// Interface 642 of the job-control library: the transform of the login
// password.
inline constexpr std::uint32_t kJcTransformInterface = 642;
struct JobTransformInterface {
  std::uint32_t (*open)(std::uint32_t mode, std::uint64_t* handle);
  std::uint32_t (*close)(std::uint64_t handle);
  std::uint32_t (*setParameter)(std::uint64_t handle, std::uint32_t id, const void* value, std::uint32_t size);
  // A null output asks for the length.
  std::uint32_t (*transform)(std::uint64_t handle, const void* input, std::uint32_t inputLength, void* output,
                             std::uint32_t* outputLength);
};

// The attributes the document's start imports: 1 to 5, 8, 9, 10 and 11.
inline constexpr std::uint32_t kJobImportMask = 0x389F;
// The transformed login password holds at most this many bytes.
inline constexpr std::size_t kJobLoginPasswordMax = 256;

// JobLoadJobControlItems with the document's mask. 1.
int JobImportJobControl(SettingsContext* ctx, HANDLE printer, DWORD jobId);
// The masked attributes the library holds for the calling user stored in
// their items; any failure leaves the items as they were. 1 when the
// library opened a session for the printer, else 0.
int JobLoadJobControlItems(SettingsContext* ctx, HANDLE printer, DWORD jobId, std::uint32_t mask);
// An attribute's UTF-16 text into a zeroed buffer of bufferBytes bytes, cut
// to it and terminated. False when the attribute is absent or unreadable.
bool JobGetJobControlText(JobControlInterface* iface, std::uint64_t session, std::uint32_t attribute, WCHAR* buffer,
                          std::size_t bufferBytes);
// The login password (attribute 10) through the transform into out
// (kJobLoginPasswordMax + 1 bytes, terminated). 0, or the failing answer.
std::uint32_t JobTransformLoginPassword(HANDLE printer, char* out, JobTransformInterface* transform,
                                        JobControlInterface* iface, std::uint64_t session);
// 1 when bit 0 of the printer-data DWORD "AuthenticationSecureMode" is set.
int JobReadSecureMode(HANDLE printer);
