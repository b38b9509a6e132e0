// Whether the disabled or hidden test of a model node evaluates a condition
// at all. A test that evaluates none (the node has no rule, the value no
// value rule, or the rule no such condition) answers 0 whatever the
// context holds, so its answer is fixed by the model image alone.
#pragma once
#include <cstdint>

#include "code64/settings/model/model_image.h"

// For RuleIsDisabled and RuleIsHidden of the same node and value id.
bool RuleDisabledTestEvaluates(const ItemNode* node, std::uint16_t valueId);
bool RuleHiddenTestEvaluates(const ItemNode* node, std::uint16_t valueId);
