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
// Whether a reservation of n bytes takes a new block, and how many data
// bytes that block has.
bool CmdTakesNewBlock(const GrOutputStream* stream, std::size_t n);
std::size_t CmdNewBlockBytes(std::size_t n);
// Adds n bytes the caller keeps (and leaves unchanged) as a lent block: in
// the buffer's layout, a reservation of n bytes that takes a new block which
// nothing joins afterwards. The caller sees to both: a reservation that would
// fit in the current block, or a next one that would fit in what the new
// block leaves free, is not lent. The bytes are written from where they are
// by a flush; CmdKeepLent copies the ones still in the buffer before they go
// away. 0 when no block could be had.
int CmdLend(GrOutputStream* stream, const std::uint8_t* bytes, std::size_t n);
// Copies every lent block still in the buffer into a block of its own, the
// one a reservation would have taken. 0 when no block could be had (the
// buffer is then unchanged).
int CmdKeepLent(GrOutputStream* stream);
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
