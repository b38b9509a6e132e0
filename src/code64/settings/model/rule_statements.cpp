// Statements of the rule and command-group compilers. Until those
// compilers are linked in, their statements are rejected like unknown
// keywords and there are no rule records or rule-name lists to keep.
#include "code64/settings/model/model_handlers.h"

int MdlHandleCommandGroup(ModelParseResult*, ModelStatement*) { return 0; }
int MdlHandleCommandString(ModelParseResult*, ModelStatement*) { return 0; }
int MdlHandleJudge(ModelParseResult*, ModelStatement*) { return 0; }
int MdlHandleItemRule(ModelParseResult*, ModelStatement*) { return 0; }
int MdlHandleAction(ModelParseResult*, ModelStatement*) { return 0; }
int MdlHandleTransact(ModelParseResult*, ModelStatement*) { return 0; }
int MdlHandleAlertAction(ModelParseResult*, ModelStatement*) { return 0; }
int MdlHandleAlert(ModelParseResult*, ModelStatement*) { return 0; }
int MdlHandleExclusive(ModelParseResult*, ModelStatement*) { return 0; }

void MdlClearRuleNameLists() {}
void MdlFreeRuleNameLists() {}
void MdlFreeRuleRecords(ModelParseResult*) {}
