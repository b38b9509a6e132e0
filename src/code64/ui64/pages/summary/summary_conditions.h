// The display conditions of the summary lines: a line is written only when
// every condition naming its label holds. A condition may hold for one
// occurrence of its label only (the lines with one label counted from 0 in
// list order, written or not), or for the lines whose value symbol it names.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

// One test: the item's stored value is one of the listed values.
struct SummaryTest {
  std::uint16_t item;  // 0: no test
  std::uint8_t valueCount;
  std::int32_t values[2];
};

inline constexpr std::int8_t kSummaryEveryOccurrence = -1;
inline constexpr int kSummaryTestsPerCondition = 3;

struct SummaryCondition {
  std::uint16_t label;
  std::int8_t occurrence;   // kSummaryEveryOccurrence: every line of the label
  const char* valueSymbol;  // null: any value symbol
  SummaryTest tests[kSummaryTestsPerCondition];  // all must hold
};

std::span<const SummaryCondition> SummaryConditions();
