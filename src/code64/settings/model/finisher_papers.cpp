/*
 * Holds the finisher paper lists as plain arrays with a linear search and a count, both of which
 * run to the closing 0 and would read past a list that lacked it.
 */
#include "code64/settings/model/finisher_papers.h"

// Paper codes in the order the finisher tables list them (a code listed
// twice stays twice: the first occurrence answers).
const std::uint16_t kFinListStandard[] = {8, 9, 12, 13, 1, 5, 3, 514, 513, 14, 7, 517, 93, 0};
const std::uint16_t kFinListFin500[] = {8, 9, 12, 13, 1, 5, 3, 14, 517, 93, 7, 0};
const std::uint16_t kFinListFinVesquin[] = {8, 9, 12, 13, 1, 5, 3, 514, 513, 14, 517, 93, 7, 512, 0};
const std::uint16_t kFinListFinTolvena[] = {8, 9, 12, 13, 1, 5, 3, 0};
// Code 5 stands here twice, so FinListCount answers 13 for 12 different papers.
const std::uint16_t kFinListFinTolvenaBase[] = {8, 9, 12, 13, 1, 5, 3, 512, 5, 514, 513, 14, 7, 0};
const std::uint16_t kFinListFinBF11Support[] = {8, 9, 12, 1, 5, 3, 14, 0};
// Also holds 11 and 6, which kFinListStandard lacks.
const std::uint16_t kFinListSmallStandard[] = {9, 11, 13, 5, 1, 6, 514, 513, 14, 7, 93, 0};
const std::uint16_t kFinListSmallFinTolvena[] = {9, 12, 13, 1, 5, 514, 513, 14, 7, 517, 93, 0};
const std::uint16_t kFinListSmallFinTolvenaBase[] = {9, 11, 13, 5, 1, 6, 514, 513, 14, 7, 0};
const std::uint16_t kFinListBig[] = {8, 12, 5, 3, 514, 513, 14, 517, 512, 0};

// A code of 0 is never found, because the loop stops at the terminator before comparing it.
int FinListHas(const std::uint16_t* list, std::uint16_t code) {
  if (list == nullptr) return 0;
  for (; *list != 0; ++list) {
    if (*list == code) return 1;
  }
  return 0;
}

int FinListCount(const std::uint16_t* list) {
  int n = 0;
  while (list != nullptr && list[n] != 0) ++n;
  return n;
}
