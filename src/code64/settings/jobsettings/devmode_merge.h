// Taking a DEVMODE from an application, the spooler or a file over into a
// context under a word of merge flags: version check and conversion of its
// private part, the flag bytes the context keeps, the administrator locks,
// the public fields and the items derived from them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "platform/spooler/devmode.h"

// Merge flags.
enum DmMergeFlag : std::uint32_t {
  DmMergeWithPrompt = 0x4,         // the caller shows the settings; also reloads the locks
  DmMergeTake = 0x8,               // merge at all (as does DmMergeTakeQuality)
  DmMergeNoLockPrnMethod = 0x10000,
  DmMergeImageForm = 0x20000,      // an image-form job prints on its input paper
  DmMergeSupportBits = 0x400000,   // the context keeps the support-function word
  DmMergeTakeQuality = 0x2000000,
  DmMergeQuiet = 0x10000000,       // no prompt item, no reload, no page-fit check
  DmMergeExchanged = 0x40000000,   // an application's exchange request was applied
};
// Masks of the merge steps.
inline constexpr std::uint32_t kDmMergeAny = DmMergeTake | DmMergeTakeQuality;
inline constexpr std::uint32_t kDmMergeLockSteps = 0xc220004;
inline constexpr std::uint32_t kDmMergeRuleSteps = 0x1d220004;
inline constexpr std::uint32_t kDmMergePluginSteps = 0x1023000c;
inline constexpr std::uint32_t kDmMergeUiFlagSteps = 0x10220004;

// Merges incoming (null: the context's own DEVMODE) into the context. 1 on
// success, also when the flags ask for nothing; std::bad_alloc when a work
// buffer cannot be had (the export around answers failure). The incoming DEVMODE is read only within its dmSize +
// dmDriverExtra bytes; nothing outside the context's block is written.
int DmMergePrivate(SettingsContext* ctx, const DEVMODEW* incoming, std::uint32_t flags);
// The same for an incoming DEVMODE of a known buffer size: 0 and nothing
// changed when its header does not fit the buffer or its sizes run past it.
int DmMergePrivateSized(SettingsContext* ctx, const void* incoming, std::size_t size, std::uint32_t flags);
// Whether an incoming DEVMODE of a known buffer size can be merged by its
// sizes: the buffer holds its header and dmFields, its dmSize covers them,
// and dmSize + dmDriverExtra lie within the buffer.
enum class DmSizeCheck : std::uint8_t { Fits, BufferTooShort, PublicPartTooShort, PastTheBuffer };
// The header and dmFields: what dmSize and the buffer must at least hold.
std::size_t DmMinimumPublicSize();
DmSizeCheck DmCheckIncomingSize(const void* incoming, std::size_t size);
