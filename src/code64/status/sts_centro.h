// Parallel-port status data: the reply tree the status monitor hands back
// (the query it sent, the PJL reply and the IEEE 1284 device ID) and the
// device-ID parser.
#pragma once

#include "status/sts_records.h"

// Copies source up to the first delimiter, the end, or capacity - 1
// characters into destination (always terminated), and returns the position
// after the delimiter, or the end. A field longer than the room is cut and
// the rest of it passed over, so it is never read as the next field.
const char* StsSplitField(const char* source, char* destination, std::size_t capacity, const char* delimiters);

// Reads the fields of a device ID into the record.
DWORD StsParseDeviceId(const char* text, StsPrnInfoEx* record);

// The reply answers the query: kStsOk, kStsReplyIncomplete, the tokenizer's
// error on the query text, or kStsNoMemory.
DWORD StsCheckReplyComplete(const char* query, const char* reply);
DWORD StsValidateReplyTree(const StsNode* root);
DWORD StsApplyReplyTree(const StsNode* root, StsPrnInfoEx* record);

KVDL_EXPORT BOOL WINAPI PatSetCentroDataTo(StsNode* root, DWORD ignored, StsPrnInfoEx* record, DWORD callTag);
