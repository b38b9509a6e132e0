// The settings items the graphics DLL reads into its device record.
#pragma once
#include <cstdint>

enum GrItem : std::uint16_t {
  GrItemOrientation = 7,          // dmOrientation
  GrItemPaperSize = 8,            // dmPaperSize
  GrItemCopies = 12,              // dmCopies
  GrItemPrintQuality = 14,        // dmPrintQuality, dots per inch
  GrItemColor = 15,               // dmColor
  GrItemSrcPaperLengthDot = 40,   // kdmSrcPaperLengthDot
  GrItemSrcPaperWidthDot = 41,    // kdmSrcPaperWidthDot
  GrItemSrcPrnLengthDot = 42,     // kdmSrcPaperPrnLengthDot
  GrItemSrcPrnWidthDot = 43,      // kdmSrcPaperPrnWidthDot
  GrItemSrcXOffset = 44,          // kdmSrcXOffset
  GrItemSrcYOffset = 45,          // kdmSrcYOffset
  GrItemDstPrnLengthDot = 49,     // kdmDstPaperPrnLengthDot
  GrItemDstPrnWidthDot = 50,      // kdmDstPaperPrnWidthDot
  GrItemFuncSelectNup = 56,       // kdmFuncSelectNup
  GrItemScaleH = 89,              // kdmScaleH
  GrItemScaleV = 90,              // kdmScaleV
  GrItemNupPostKind = 91,         // kdmNUPPOSTKind
  GrItemColorMatching = 130,      // kdmColorMatching
  GrItemIcmType = 131,            // kdmICMType
  GrItemTextBitmapSupport = 166,  // kdmQualityFuncTextBitmapSupport
  GrItemTextBitmap = 167,         // kdmQualityFuncTextBitmap
  GrItemLanguageId = 169,         // kdmLanguageID
  GrItemExtPrintArea = 173,       // kdmExtPrintArea
  GrItemImagePrint = 174,         // kdmImagePrint: raster mode
  GrItemColorProcess = 175,       // kdmColorProcess
  GrItemEmfSpool = 193,           // kdmExtOutputEMFSpool
  GrItemPrnMethod = 209,          // kdmPrnMethod
  GrItemMachineTypeColor = 234,   // kdmMachineTypeColor
  GrItemApiUseFlag = 243,         // kdmAPIUseFlag
  GrItemFrontFunc = 348,          // kdmFrontFunc
  GrItemHiddenFunc4 = 353,        // default font on
  GrItemHiddenFunc5 = 354,        // no stretch with ROP
  GrItemHiddenFunc15 = 364,       // EUDC mode
  GrItemHiddenFunc18 = 367,       // drop every vector drawing
  GrItemHiddenFunc26 = 375,       // text as bitmap without the quality item
  GrItemHiddenFunc30 = 379,       // one-bit vector surface
  GrItemHidden2Func9 = 456,       // colour mode 2 in vector mode
  GrItemHidden2Func11 = 458,      // complex clip limit
  GrItemRidIzedir = 704,          // kdmRidIzedir: bit 0 pass-through
  GrItemJudgeHookCore00 = 1420,   // wdmJudgeHookCore00: the DEVMODE goes into the job
  GrItemPrnFuncTakeOver = 10356,  // kdmPrnFuncTakeOver
};

// kdmFrontFunc bit that turns the EUDC mode on.
inline constexpr std::uint64_t kGrFrontFuncEudc = 0x80;
// kdmNUPPOSTKind value that keeps images from being reduced.
inline constexpr std::uint64_t kGrNupPostKindNoReduce = 9;
