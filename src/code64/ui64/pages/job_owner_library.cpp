// The job-owner steps that reach the job-control library: the flag reset and
// erase through the settings library's dispatcher, the direct interface
// calls (notify, request, bracket, query) and the connection set-up.
#include "code64/settings/context/job_control.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/languages.h"
#include "code64/settings/context/static_tables.h"
#include "code64/ui64/pages/job_owner_data.h"
#include "code64/ui64/pages/job_owner_session.h"
#include "code64/ui64/pages/user_code.h"

namespace {

// The user code holds at most 8 characters and its terminator.
constexpr std::size_t kUserCodeChars = 9;
// Interface versions above this one know the bracket and the query.
constexpr std::uint16_t kBracketVersion = 516;
// Attribute 9's property word: the library takes the authentication user
// name itself when a document starts.
constexpr std::uint32_t kAttrUserName = 9;
constexpr std::uint32_t kTakesUserName = 0x100;
constexpr std::uint32_t kRequestCode = 1;

JobControlState* StateOf(SettingsContext* ctx) {
  return ctx != nullptr && ctx->work != nullptr ? &ctx->work->jobControl : nullptr;
}

// The interface of an open connection, or null.
JobControlInterface* OpenInterface(SettingsContext* ctx) {
  JobControlState* s = StateOf(ctx);
  return s != nullptr && s->session != 0 ? static_cast<JobControlInterface*>(s->table) : nullptr;
}

// The same, when the interface knows the bracket and the query.
JobControlInterface* BracketInterface(SettingsContext* ctx) {
  JobControlInterface* t = OpenInterface(ctx);
  return t != nullptr && StateOf(ctx)->version > kBracketVersion ? t : nullptr;
}

}  // namespace

void JobOwnerResetFlags(SettingsContext* ctx) {
  if (ctx != nullptr && EnvJobControlOn() != 0) JcDispatch(ctx, JcOpClearFlags, 0);
}

void JobOwnerEraseAttributes(SettingsContext* ctx, std::uint32_t mask) {
  if (ctx != nullptr && EnvJobControlOn() != 0) JcDispatch(ctx, JcOpReset, mask);
}

JobOwnerLanguageRecord JobOwnerMakeLanguageRecord(SettingsContext* ctx) {
  JobOwnerLanguageRecord r{sizeof(JobOwnerLanguageRecord), 0, 0};
  if (ctx != nullptr)
    r.primary =
        ResGetPrimaryLangId(static_cast<std::uint16_t>(CtxGetItemValue(ctx, item::kdmLanguageID)), &r.subLanguage);
  return r;
}

int JobOwnerNotify(SettingsContext* ctx, std::uint32_t fieldId) {
  JobControlInterface* t = OpenInterface(ctx);
  return t != nullptr ? static_cast<int>(t->notify(StateOf(ctx)->session, fieldId)) : 0;
}

int JobOwnerRequest(SettingsContext* ctx, std::uint32_t code) {
  JobControlInterface* t = OpenInterface(ctx);
  if (t == nullptr) return 0;
  JobOwnerLanguageRecord record = JobOwnerMakeLanguageRecord(ctx);
  return static_cast<int>(t->request(StateOf(ctx)->session, code, &record));
}

int JobOwnerRequestIfOn(SettingsContext* ctx) {
  return EnvJobControlOn() != 0 ? JobOwnerRequest(ctx, kRequestCode) : 0;
}

int JobOwnerBracket(SettingsContext* ctx, std::uint32_t first, std::uint32_t second) {
  JobControlInterface* t = BracketInterface(ctx);
  return t != nullptr ? static_cast<int>(t->bracket(StateOf(ctx)->session, first, second)) : 0;
}

int JobOwnerQuery(SettingsContext* ctx, std::uint32_t attribute, std::uint32_t* word) {
  JobControlInterface* t = BracketInterface(ctx);
  if (t == nullptr || word == nullptr) return 0;
  std::uint32_t needed = 0;
  return static_cast<int>(t->queryProperty(StateOf(ctx)->session, attribute, 1, 4, word, sizeof *word, &needed));
}

int JobOwnerProbe(SettingsContext* ctx) {
  if (EnvJobControlOn() == 0) return 1;
  JobControlState* s = StateOf(ctx);
  if (s == nullptr) return 0;
  // A library the context holds already stays loaded.
  const bool wasLoaded = s->module != nullptr;
  if (JcConnect(s, ctx) != 0) return 0;
  int usable = 1;
  if (s->session == 0) {
    usable = JcOpenPrinter(ctx) == 0 ? 1 : 0;
    JcClosePrinter(ctx);
  }
  if (!wasLoaded) JcDisconnect(s, ctx);
  return usable;
}

int JobOwnerSeedUserCode(SettingsContext* ctx) {
  if (UserCodeLoadServerData(ctx) == 0 || (CtxGetItemValue(ctx, item::kdmLogCodeUse) & 0xFF) == 0) return 1;
  WCHAR code[kUserCodeChars] = {};
  CtxGetItemText(ctx, CtxFindItem(ctx, item::kdmLogCode), code, kUserCodeChars);
  if (code[0] != 0) {
    CtxSetItemText(ctx, CtxFindItem(ctx, item::kdmUserCode), code);
    JcWriteAttributesIfEnabled(ctx, kJobOwnerMaskUserCode);
  }
  return 1;
}

void JobOwnerInitSession(SettingsContext* ctx) {
  if (ctx == nullptr) return;
  if (JobOwnerProbe(ctx) == 0) {
    JobOwnerResetFlags(ctx);
    JobOwnerSeedUserCode(ctx);
  }
  JcWriteAttributesIfEnabled(ctx, kJobOwnerMaskDriverInfo);
}

int JobOwnerNeedsAttr9(SettingsContext* ctx) {
  if (ctx == nullptr || EnvJobControlOn() == 0 || EnvIsFeatureOn(ctx, 0) == 0) return 0;
  JobOwnerOpenSession(ctx);
  std::uint32_t word = 0;
  if (BracketInterface(ctx) != nullptr) {
    JobOwnerBracket(ctx, 2, 0);
    // A failed query counts as an empty property word.
    if (JobOwnerQuery(ctx, kAttrUserName, &word) != 0) word = 0;
    JobOwnerBracket(ctx, 0, 2);
  }
  JobOwnerCloseSession(ctx);
  return (word & kTakesUserName) != 0 ? 1 : 0;
}
