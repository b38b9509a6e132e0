// Batch installation: the administrator's batch-install file KVDL.ini in the
// system directory (one section per printer name) and the driver package's
// default settings file named by the driver-directory ini. Installation reads
// them once: the settings file goes into the new printer's settings with its
// presets, quality sets, custom sizes and stamps; the user code, user id,
// owner name and authentication fields are preset; the settings and spool
// directories are redirected. Every key applied is deleted with the file's
// last-write time kept, so it acts once; markers record what was done.
//
// A key is present when its read gives a non-empty text; where "*" is the
// default, "*" counts as not given.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "code64/settings/jobsettings/installer_presets.h"

// The authentication keys the batch file gave (UiRecord::batchAuthKeys).
inline constexpr BYTE kBatchAuthMode = 0x01;
inline constexpr BYTE kBatchAuthSecureMode = 0x02;
inline constexpr BYTE kBatchAuthKeySet = 0x04;
inline constexpr BYTE kBatchAuthKeyCleared = 0x08;
inline constexpr BYTE kBatchAuthUserSet = 0x10;
inline constexpr BYTE kBatchAuthUserCleared = 0x20;

// The attributes a batch installation hands to job control.
inline constexpr std::uint32_t kBatchAttributeMask = 14494;

// Flag bits of InstImportDefaultQualities (those of QstImportDefaultPresets).
inline constexpr std::uint32_t kQualityImportAdd = 0x001;
inline constexpr std::uint32_t kQualityImportPlace = 0x002;
inline constexpr std::uint32_t kQualityImportCopy = 0x010;
inline constexpr std::uint32_t kQualityImportDeleteCopy = 0x020;
inline constexpr std::uint32_t kQualityImportInstalling = 0x100;
inline constexpr std::uint32_t kQualityImportKeepCopy = 0x1000;
inline constexpr std::uint32_t kQualityImportAdminList = kQstImportAdminList;

// ---- Paths and key tests ----
// "KVDL.ini".
const WCHAR* InstGetBatchFileName();
// The system directory, "\" and the batch file's name into buffer, which
// holds size characters; a buffer under 260 characters is left as it is.
// 1 when written.
int InstMakeSystemIniPath(WCHAR* buffer, int size);
// The same into a 260-character buffer; the buffer.
WCHAR* InstGetSystemIniPath(WCHAR* buffer);
// 1 when none of the batch keys is given in the section; 0 when one is, or
// for a missing path or section.
int InstSectionHasNoBatchKeys(const WCHAR* file, const WCHAR* section);
// 1 when KVDL.ini exists and its printer's section gives a batch key.
int InstHasBatchKeys(const WCHAR* printerName);
// The same for the driver-directory ini of the printer.
int InstHasDriverIniBatchKeys(const WCHAR* printerName, HANDLE printer);
int InstHasBatchSection(SettingsContext* ctx);
// KVDL.ini exists, the printer's section is not empty and gives a batch key.
int InstPrinterHasBatchSection(HANDLE printer);
// "DefaultQst" of the printer's section of KVDL.ini (its path must begin with
// a drive letter) into a 260-character buffer; 1 when present. The driver
// ini's twin is InstReadDefaultQst.
int InstReadBatchDefaultQst(WCHAR* buffer, SettingsContext* ctx);

// ---- Markers ----
// 1 when printer data "BatchInstallDone" (4 bytes) reads and is nonzero.
int InstIsBatchInstallDone(HANDLE printer);
// "BatchInstallDone" = value (decimal) in the section of the ini, the file's
// time kept. The write's answer.
int InstWriteBatchInstallDone(const WCHAR* iniPath, const WCHAR* section, int value);
// "BatchInstallDone" of the settings ini's printer section and of printer
// data; printer data only when writeData is nonzero.
void InstMarkBatchInstallDone(SettingsContext* ctx, int value, int writeData = 1);
// "DrvInstSet" = 1 in the printer's section of KVDL.ini after its read-only
// attribute is cleared.
int InstWriteDrvInstSet(const WCHAR* printerName, int value = 1);
// 1 when KVDL.ini's "DrvInstSet" of the printer is present and nonzero.
int InstHasDrvInstSet(const WCHAR* printerName);

// ---- The keys of a printer's section ----
// SetUserCode. *changed := 1 when the code was set, cleared or refused. 1.
int InstApplyBatchUserCode(const WCHAR* file, const WCHAR* section, int* changed, SettingsContext* ctx);
// SetUserID, SetOwnerID and the four authentication keys; 1 when any was
// given.
int InstApplyBatchOwnerKeys(const WCHAR* file, const WCHAR* section, SettingsContext* ctx);
// KVDLDirectory into HKLM, KVDLDirectoryClient into printer data (a local
// printer only); only an existing absolute local folder is written.
void InstApplyDirectoryKeys(HANDLE printer, const WCHAR* section, const WCHAR* file);
// SpoolDirectory into printer data, or HKLM with SpoolDirectoryAll "ON".
void InstApplySpoolDirectory(HANDLE printer, const WCHAR* section, const WCHAR* file);

// ---- Settings files ----
// 1 for an extension of 1 to 3 characters and an existing file.
int InstIsUsableQstFile(const WCHAR* path);
// 1 for the extension "qsb" (any case) and an existing file.
int InstIsScenarioFile(const WCHAR* path);
void InstLoadSettingsFile(const WCHAR* file, const WCHAR* section, SettingsContext* ctx);
int InstTransferDeviceItems(const WCHAR* file, const WCHAR* section, SettingsContext* ctx);
// Device items, presets and quality files; 1 when both imports succeed.
int InstImportPresetAndQualityFiles(const WCHAR* file, const WCHAR* section, std::uint32_t flags,
                                    SettingsContext* ctx);
void InstLoadFreeSizes(const WCHAR* file, const WCHAR* section, SettingsContext* ctx);
void InstLoadStamps(const WCHAR* file, const WCHAR* section, SettingsContext* ctx);
int InstImportDefaultQualities(const WCHAR* file, const WCHAR* section, std::uint32_t flags, SettingsContext* ctx);

// ---- The steps of installation ----
int InstPrepareBatchInstall(SettingsContext* ctx);
int InstApplyBatchInstall(std::uint32_t flags, SettingsContext* ctx, int userUpgrade);
int InstApplyDefaultSettingsFile(std::uint32_t flags, int kind, SettingsContext* ctx);
// The files listed by NumInstallfiles/Installfiles%u, each copied only to a
// plain leaf inside the Windows directory or the machine settings directory.
void InstCopyInstallFiles(const WCHAR* driverIni, const WCHAR* section, SettingsContext* ctx);
int InstImportDriverFiles(SettingsContext* ctx, std::uint32_t flags);

// ---- The full context's finishing step ----
// When KVDL.ini holds a nonzero "DrvInstSet" for the printer: the batch
// items of printer data go to job control (the user code too when stored),
// then "DrvInstSet" := 0. Where the file cannot be written (a user's
// process) the file's last-write time acted on is kept in the user's hive
// and the step is skipped while it is unchanged.
void InstFinishBatchInstall(SettingsContext* ctx);
