// The job's settings brought up to date at the document's start, the
// automatic output paper and its save slots, and the job-level settings a
// ResetDC within a document carries over into the new DEVMODE.
#pragma once
#include <cstdint>

#include "code64/gr64/gr_pdev.h"
#include "code64/gr64/job_control_import.h"

// Merge flags of the document's start: the image-form paper rule, merge.
inline constexpr std::uint32_t kGrDocMergeFlags = 0x20008;

// Saves the texts escapes may have set, synchronises the stored items,
// loads the bidirectional ini section when its flag is on, merges the
// DEVMODE copy (null: the context's own) again, adjusts the output paper,
// refreshes the bidirectional state, puts the saved texts back, imports the
// job-control fields and sets the preview flag. 1.
int JobPrepareDocSettings(SettingsContext* ctx, const DEVMODEW* devmode, std::uint32_t mergeFlags, HANDLE printer,
                          DWORD jobId, GrOutPaperSlot* slots);
// Sorting from the DEVMODE's collation, then the automatic output paper of
// each fit extension kdmFrontFunc turns on, then the feature modules hear
// the job was refreshed.
void JobAdjustOutPaper(SettingsContext* ctx, GrOutPaperSlot* slots);
// An automatic output paper (1024 to 1028) resolved for fit-to-A4 and for
// fit-to-paper, the replaced items kept in the extension's slot.
void JobResolveAutoOutPaper(SettingsContext* ctx, GrOutPaperSlot* slots);
void JobResolveAutoOutPaperFit(SettingsContext* ctx, GrOutPaperSlot* slots);
// The slot's items put back when it is in use.
void JobRestoreOutPaper(SettingsContext* ctx, GrOutPaperSlot* slots);
void JobRestoreOutPaperFit(SettingsContext* ctx, GrOutPaperSlot* slots);
// kdmBiDirect from printer data for a remote printer or when the
// bidirectional ini has no flag for the printer, else from the ini flag.
void GrRefreshBidiState(SettingsContext* ctx);

// The job-owner and authentication items of the old context copied into the
// new one.
void JobCopyJobControlItems(SettingsContext* to, SettingsContext* from);
// Same resolution, colour and duplex: the two DEVMODEs print alike.
int JobIsDevmodeCompatible(const DEVMODEW* a, const DEVMODEW* b);
// The page-level and rendering fields of source copied into target.
void JobCopyJobLevelFields(DEVMODEW* target, const DEVMODEW* source);
// When both are whole current DEVMODEs of this driver (1236 bytes each) and
// compatible, newDm becomes oldDm with newDm's page-level fields; 1 then,
// else 0 and newDm unchanged.
int JobCarryOverDevmode(const DEVMODEW* oldDm, DEVMODEW* newDm);
