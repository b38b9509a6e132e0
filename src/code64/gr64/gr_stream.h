// The job stream: outer records and their writer, the page buffer, the page
// records built in it and the graphics state last sent.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/gr64/gr_pdev.h"

// ---- Outer records ----
enum class GrTag : std::uint8_t {
  PageData = 0xF0,
  PageEnd = 0xF1,
  JobStart = 0xF3,
  PageStart = 0xF4,
  PageBlock = 0xF5,
  Devmode = 0xF7,
};
inline constexpr std::size_t kGrRecordHeaderBytes = 8;
inline constexpr std::size_t kGrWritePiece = 4096;
// A text record above this size is refused.
inline constexpr std::uint64_t kGrMaxTextRecord = 16u << 20;

// A text producer: with capacity 0 and no buffer it only measures; a
// negative result fails.
using GrTextProducer = int (*)(SettingsContext* context, std::uint32_t capacity, char* buffer, std::uint32_t* length);

int SplWriteBytes(GrOutputStream* stream, const void* bytes, std::size_t count);
int SplWriteTextRecord(GrOutputStream* stream, SettingsContext* context, GrTag tag, GrTextProducer producer);
int SplWriteJobStart(GrOutputStream* stream, SettingsContext* context, GrTextProducer jobStart);
int SplWritePageStart(GrOutputStream* stream, SettingsContext* context, GrTextProducer pageStart);
int SplWritePageEnd(GrOutputStream* stream, SettingsContext* context, GrTextProducer pageEnd);

// ---- The page buffer ----
// Spare blocks kept after a flush: a little more than the 1 MiB a flush
// leaves behind.
inline constexpr std::uint32_t kGrSpareBlocks = 104;
// Larger blocks kept after a flush, in all: two of the largest image row
// group (1 MiB rounded up to whole steps) or a few bands; a block larger
// than this alone is freed.
inline constexpr std::size_t kGrSpareLargeBytes = 2 * (0x100000 + 10240);
void CmdResetPageBuffer(GrOutputStream* stream);
std::uint8_t* CmdReserve(GrOutputStream* stream, std::size_t n);
void CmdTrimRecord(GrOutputStream* stream, std::uint8_t* recordEnd);
void CmdFreePageBlocks(GrOutputStream* stream);
int CmdWritePageBlocks(GrOutputStream* stream);
int CmdFlushPageBuffer(GrOutputStream* stream);

// Where the buffer stood before a record of several reservations began.
struct CmdMarkPoint {
  PageBlock* block;
  std::uint8_t* cur;
  std::uint32_t pendingBytes;
  std::int32_t recordCount;
  std::uint32_t flushCount;
};
CmdMarkPoint CmdMark(const GrOutputStream* stream);
// Takes the buffer back to the mark. When a flush has sent part of the
// record since, it cannot be taken back: the rest is dropped and flag 0x8
// fails the job rather than print a corrupt page. 1 when rolled back.
int CmdRollback(GrOutputStream* stream, const CmdMarkPoint& mark);
