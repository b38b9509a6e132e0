// The paper lists of the finisher families: the papers a finisher can staple
// or punch, the small papers (which take three- and four-hole punching only
// in some loadings) and the big papers (never fed landscape for finishing).
// Each list holds 16-bit paper codes, ends with 0 and is searched from the
// start.
#pragma once
#include <cstdint>

extern const std::uint16_t kFinListStandard[];
extern const std::uint16_t kFinListFin500[];
extern const std::uint16_t kFinListFinVesquin[];
extern const std::uint16_t kFinListFinTolvena[];
extern const std::uint16_t kFinListFinTolvenaBase[];
extern const std::uint16_t kFinListFinBF11Support[];
extern const std::uint16_t kFinListSmallStandard[];
extern const std::uint16_t kFinListSmallFinTolvena[];
extern const std::uint16_t kFinListSmallFinTolvenaBase[];
extern const std::uint16_t kFinListBig[];

// 1 when the zero-terminated list holds the code; a null list holds nothing.
int FinListHas(const std::uint16_t* list, std::uint16_t code);
// The codes before the terminating 0.
int FinListCount(const std::uint16_t* list);
