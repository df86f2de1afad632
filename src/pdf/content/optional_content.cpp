/*
 * Builds a table of group states, keyed by packed object reference, from the default configuration
 * and answers visibility queries against it. parse fills states_ in a fixed order: the base state
 * for every listed group, then ON, then OFF, then View usage, so a later step wins for a group
 * named more than once. isVisible takes a reference's known state directly. Otherwise it resolves
 * the entry through entryVisible, which sends membership dictionaries to membershipVisible and,
 * for visibility expressions, on to evaluate. Answers for referenced entries that are not
 * configured groups are remembered in answers_.
 */
#include "pdf/content/optional_content.h"

#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_object.h"
#include "util/limits.h"

namespace {

// Whether the name, or one of the names of the array, is `name`.
bool namesInclude(const PdfObject& names, const char* name) {
  // A single name is matched directly; any other value that is not an array, such as null, matches
  // nothing.
  if (names.isName()) return names.isName(name);
  if (!names.isArray()) return false;
  const PdfArray& array = *names.getArray();
  for (int32_t i = 0; i < array.size(); ++i)
    if (array.at(i).isName(name)) return true;
  return false;
}

}  // namespace

std::unique_ptr<OptionalContent> OptionalContent::parse(ObjectResolver* doc, const PdfObject& ocProperties) {
  if (!ocProperties.isDict()) return nullptr;
  std::unique_ptr<OptionalContent> config(new OptionalContent(doc));
  const PdfDict& props = *ocProperties.getDict();
  PdfObject defaults = props.find("D");
  const PdfDict* d = defaults.isDict() ? defaults.getDict() : nullptr;
  // "Unchanged" means nothing for the configuration a document opens with.
  const bool baseOn = !(d && d->find("BaseState").isName("OFF"));
  // Every listed group gets the base state first, so the ON and OFF lists below override it; a
  // group found in both lists ends off.
  config->setGroups(props.find("OCGs"), baseOn);
  if (d) {
    config->setGroups(d->find("ON"), true);
    config->setGroups(d->find("OFF"), false);
    PdfObject applications = d->find("AS");
    // View usage runs last, so a ViewState overrides the ON and OFF lists for its groups.
    if (applications.isArray()) config->applyViewUsage(*applications.getArray());
  }
  return config;
}

uint64_t OptionalContent::key(ObjectRef ref) {
  // Packs num into the high 32 bits and gen into the low 32, each taken as unsigned so its bits
  // are kept; e.g. num 5, gen 2 gives 0x0000000500000002.
  return (static_cast<uint64_t>(static_cast<uint32_t>(ref.num)) << 32) | static_cast<uint32_t>(ref.gen);
}

std::optional<bool> OptionalContent::groupState(ObjectRef ref) const {
  auto it = states_.find(key(ref));
  if (it == states_.end()) return std::nullopt;
  return it->second;
}

void OptionalContent::setGroups(const PdfObject& list, bool on) {
  if (!list.isArray()) return;
  const PdfArray& array = *list.getArray();
  for (int32_t i = 0; i < array.size(); ++i) {
    const PdfObject& group = array.atRaw(i);
    // Only references are recorded, since a direct object has no reference to key by; a reference
    // listed twice keeps the last state written.
    if (group.isRef()) states_[key(group.getRef())] = on;
  }
}

// Usage application dictionaries: for the "View" event, the groups listed
// take the "ViewState" of their own "Usage" dictionary when the "View"
// category is named.
void OptionalContent::applyViewUsage(const PdfArray& applications) {
  for (int32_t i = 0; i < applications.size(); ++i) {
    PdfObject app = applications.at(i);
    if (!app.isDict()) continue;
    const PdfDict& dict = *app.getDict();
    if (!dict.find("Event").isName("View") || !namesInclude(dict.find("Category"), "View")) continue;
    PdfObject groups = dict.find("OCGs");
    if (!groups.isArray()) continue;
    const PdfArray& list = *groups.getArray();
    for (int32_t j = 0; j < list.size(); ++j) {
      const PdfObject& raw = list.atRaw(j);
      if (!raw.isRef()) continue;
      // Only the group is resolved; its state is stored under the unresolved reference so that
      // later lookups by key find it.
      PdfObject group = raw.resolve(doc_);
      if (!group.isDict()) continue;
      PdfObject usage = group.getDict()->find("Usage");
      if (!usage.isDict()) continue;
      PdfObject view = usage.getDict()->find("View");
      if (!view.isDict()) continue;
      PdfObject state = view.getDict()->find("ViewState");
      // Any other ViewState leaves the state set by the earlier steps.
      if (state.isName("ON")) states_[key(raw.getRef())] = true;
      else if (state.isName("OFF")) states_[key(raw.getRef())] = false;
    }
  }
}

bool OptionalContent::isVisible(const PdfObject& ocEntry) const {
  // Direct entries have no reference to cache under, so they are evaluated on every call.
  if (!ocEntry.isRef()) return entryVisible(ocEntry);
  // Configured groups are answered from states_ before the cache is consulted, so answers_ never
  // holds one of them.
  if (std::optional<bool> state = groupState(ocEntry.getRef())) return *state;
  const uint64_t k = key(ocEntry.getRef());
  auto it = answers_.find(k);
  if (it != answers_.end()) return it->second;
  const bool visible = entryVisible(ocEntry);
  // answers_ is mutable so that a const query can fill it; nothing here clears it.
  answers_[k] = visible;
  return visible;
}

bool OptionalContent::entryVisible(const PdfObject& ocEntry) const {
  PdfObject obj = ocEntry.resolve(doc_);
  if (!obj.isDict()) return true;
  const PdfDict& dict = *obj.getDict();
  // A dictionary typed OCMD is a membership dictionary; an untyped one counts as one when it has
  // OCGs or VE, and one typed OCG never does.
  if (dict.hasType("OCMD") || (!dict.hasType("OCG") && (dict.has("OCGs") || dict.has("VE"))))
    return membershipVisible(dict);
  return true;  // a group the configuration does not list
}

bool OptionalContent::groupOn(const PdfObject& raw) const {
  if (!raw.isRef()) return true;
  return groupState(raw.getRef()).value_or(true);
}

bool OptionalContent::membershipVisible(const PdfDict& ocmd) const {
  PdfObject expression = ocmd.find("VE");
  if (!expression.isNull()) {
    int32_t budget = limits::kMaxVisibilityExpressionTerms;
    // The budget is shared across all nesting levels, so it caps the total operand count of the
    // whole expression; a failed evaluation counts as visible.
    return evaluate(expression, 0, &budget).value_or(true);
  }
  int32_t on = 0, off = 0;
  const PdfObject& groups = ocmd.findRaw("OCGs");
  PdfObject list = groups.resolve(doc_);
  if (list.isArray()) {
    const PdfArray& array = *list.getArray();
    for (int32_t i = 0; i < array.size(); ++i) {
      const PdfObject& raw = array.atRaw(i);
      if (!raw.isRef()) continue;  // nulls and direct objects name no group
      if (groupOn(raw)) ++on;
      else ++off;
    }
  } else if (list.isDict() && groups.isRef()) {
    if (groupOn(groups)) ++on;
    else ++off;
  }
  // Covers an absent or empty OCGs list and one holding only nulls or direct objects.
  if (on + off == 0) return true;
  PdfObject policy = ocmd.find("P");
  // Example: two groups on and one off give on 2, off 1, so AnyOn is true, AllOn false, AnyOff
  // true and AllOff false.
  if (policy.isNull() || policy.isName("AnyOn")) return on > 0;
  if (policy.isName("AllOn")) return off == 0;
  if (policy.isName("AnyOff")) return off > 0;
  if (policy.isName("AllOff")) return on == 0;
  return true;
}

// expression is resolved; its operands are groups (references) or nested
// expressions.
std::optional<bool> OptionalContent::evaluate(const PdfObject& expression, int32_t depth, int32_t* budget) const {
  if (depth >= limits::kMaxVisibilityExpressionDepth || !expression.isArray()) return std::nullopt;
  const PdfArray& array = *expression.getArray();
  PdfObject op = array.at(0);
  const bool isAnd = op.isName("And"), isOr = op.isName("Or"), isNot = op.isName("Not");
  if (!isAnd && !isOr && !isNot) return std::nullopt;
  int32_t count = 0;
  bool all = true, any = false;
  for (int32_t i = 1; i < array.size(); ++i) {
    // Every operand, skipped nulls included, costs one term of the shared budget before it is
    // read.
    if (--*budget < 0) return std::nullopt;
    const PdfObject& raw = array.atRaw(i);
    bool value;
    if (raw.isRef() && groupState(raw.getRef())) {
      value = *groupState(raw.getRef());
    } else {
      PdfObject operand = raw.resolve(doc_);
      // Null operands are skipped and do not add to count.
      if (operand.isNull()) continue;
      if (operand.isArray()) {
        std::optional<bool> inner = evaluate(operand, depth + 1, budget);
        if (!inner) return std::nullopt;
        value = *inner;
      } else if (operand.isDict() && raw.isRef()) {
        value = true;  // a group the configuration does not list
      } else {
        return std::nullopt;
      }
    }
    ++count;
    all = all && value;
    any = any || value;
  }
  // Not needs exactly one counted operand. Example: [And, A on, [Not, B off]] evaluates the inner
  // Not to true (all is false), so the And gives true.
  if (count == 0 || (isNot && count != 1)) return std::nullopt;
  if (isNot) return !all;
  return isAnd ? all : any;
}
