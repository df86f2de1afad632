// OptionalContent: the document's optional-content configuration (the
// catalog's "OCProperties"), answering whether content that belongs to an
// optional-content group or membership dictionary is visible.
//
// Built once per document from the default configuration "D" (ISO 32000-1
// 8.11.4.3): every group listed in "OCGs" starts at "BaseState" (ON unless
// the name is OFF), the "ON" and "OFF" lists then switch groups on and off
// (OFF last), and the usage-application dictionaries of "AS" for the "View"
// event apply each listed group's "Usage"/"View"/"ViewState". Membership
// dictionaries (OCMD) are evaluated on demand: a visibility expression "VE"
// (And, Or, Not) when present, else the "OCGs" with the policy "P" (AllOn,
// AnyOn, AnyOff, AllOff; AnyOn by default).
//
// Bad input never hides content: an entry that is neither a known group nor
// a membership dictionary, a membership dictionary with no usable groups,
// an unknown policy and a malformed or too deeply nested expression all
// count as visible; unknown groups inside a membership dictionary count as
// on.
//
// Ownership: the resolver is borrowed and must outlive the configuration.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "pdf/object/object_ref.h"

class ObjectResolver;
class PdfArray;
class PdfDict;
class PdfObject;

class OptionalContent {
public:
  // ocProperties is the catalog's "OCProperties", resolved. Null when it is
  // not a dictionary: the document then has no optional content and all of
  // it is visible.
  static std::unique_ptr<OptionalContent> parse(ObjectResolver* doc, const PdfObject& ocProperties);

  // Whether content marked with this group or membership dictionary (as
  // stored: a reference, or a direct dictionary) is visible.
  bool isVisible(const PdfObject& ocEntry) const;
  // The state of the group at ref; nullopt when the configuration does not
  // know it.
  std::optional<bool> groupState(ObjectRef ref) const;

private:
  explicit OptionalContent(ObjectResolver* doc) : doc_(doc) {}

  static uint64_t key(ObjectRef ref);
  void setGroups(const PdfObject& list, bool on);
  void applyViewUsage(const PdfArray& applications);
  // A group reference's state; unknown groups count as on.
  bool groupOn(const PdfObject& raw) const;
  bool membershipVisible(const PdfDict& ocmd) const;
  bool entryVisible(const PdfObject& ocEntry) const;
  // nullopt when the expression is malformed, nested too deeply or needs
  // more terms than the budget left.
  std::optional<bool> evaluate(const PdfObject& expression, int32_t depth, int32_t* budget) const;

  ObjectResolver* doc_;
  std::unordered_map<uint64_t, bool> states_;  // the groups, by reference
  // Answers for other referenced entries (membership dictionaries, unknown
  // groups), so a page that marks many sections with one of them fetches it
  // once.
  mutable std::unordered_map<uint64_t, bool> answers_;
};
