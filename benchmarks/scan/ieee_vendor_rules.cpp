/*
 * Turns CSV lists of registered MAC prefixes into YAML rules, one per organisation.
 * IeeeVendorRules reads up to three lists in a fixed order, ParseCsv splits each into records, and
 * the records that pass IsAssignment have their name and prefix normalised. A map sorted by name
 * gathers the prefixes of all lists before a rule is written, so an organisation found in several
 * lists still gets one rule and one id.
 */
#include "ieee_vendor_rules.h"

#include <fmt/format.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string_view>

#include "rule_yaml.h"

namespace asset_discovery::bench {
namespace {

using Record = std::vector<std::string>;

// The records of a CSV text: fields split at commas, double-quoted fields may hold commas,
// doubled quotes and line breaks.
std::vector<Record> ParseCsv(std::string_view text) {
  std::vector<Record> records;
  Record record;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes only a quote is special: commas, line feeds and carriage returns go into the
      // field as they are.
      if (c != '"') {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      record.push_back(std::move(field));
      // A moved-from string has an unspecified value, so it is cleared before it is filled again.
      field.clear();
    } else if (c == '\n') {
      record.push_back(std::move(field));
      field.clear();
      records.push_back(std::move(record));
      record.clear();
    } else if (c != '\r') {
      field += c;
    }
  }
  // Keeps a last line that has no line feed; after a closing line feed both are empty and no extra
  // record appears.
  if (!field.empty() || !record.empty()) {
    record.push_back(std::move(field));
    records.push_back(std::move(record));
  }
  return records;
}

// The name with white space of any kind turned into blanks and trimmed.
std::string CleanName(const std::string& name) {
  std::string clean;
  for (const char c : name) {
    clean += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
  }
  // Only the ends are trimmed, so names that differ in their inner blanks stay two organisations.
  const auto first = clean.find_first_not_of(' ');
  if (first == std::string::npos) {
    return {};
  }
  return clean.substr(first, clean.find_last_not_of(' ') - first + 1);
}

// "0055DA1" as "00:55:DA:1".
std::string PrefixText(const std::string& assignment) {
  std::string text;
  for (std::size_t i = 0; i < assignment.size(); ++i) {
    if (i > 0 && i % 2 == 0) {
      text += ':';
    }
    text += assignment[i];
  }
  return text;
}

// Takes one to twelve hex digits, twelve being a full MAC address. This also drops the header
// record, since "Assignment" has letters beyond F.
bool IsAssignment(const std::string& text) {
  return !text.empty() && text.size() <= 12 &&
         text.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
}

// A file that cannot be opened reads as empty text, hence as no records.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string VendorRuleYaml(uint32_t id, const std::string& organisation,
                           const std::vector<std::string>& prefixes) {
  std::vector<std::string> quoted;
  quoted.reserve(prefixes.size());
  for (const std::string& prefix : prefixes) {
    quoted.push_back(YamlQuoted(prefix));
  }
  return fmt::format(
      "vendor_rule:\n  id: {}\n  confidence: 100\n  message: {}\n  host:\n    vendor: {}\n"
      "  vendor_mac_list: [{}]\n",
      id, YamlQuoted("IEEE registry assignment of " + organisation), YamlQuoted(organisation),
      fmt::join(quoted, ", "));
}

}  // namespace

VendorRuleTexts IeeeVendorRules(const std::filesystem::path& directory, uint32_t firstId) {
  VendorRuleTexts texts;
  std::map<std::string, std::vector<std::string>> prefixesByOrganisation;
  for (const char* name : {"oui.csv", "mam.csv", "oui36.csv"}) {
    const std::filesystem::path path = directory / name;
    if (!std::filesystem::is_regular_file(path)) {
      continue;
    }
    texts.filesRead.push_back(path);
    // Registry, Assignment, Organization Name, Organization Address; the first is the header.
    for (const Record& record : ParseCsv(ReadFile(path))) {
      if (record.size() < 3 || !IsAssignment(record[1])) {
        continue;
      }
      const std::string organisation = CleanName(record[2]);
      if (!organisation.empty()) {
        prefixesByOrganisation[organisation].push_back(PrefixText(record[1]));
        ++texts.prefixes;
      }
    }
  }
  // Ids follow the sorted names, so a new organisation in the lists shifts the ids of those sorted
  // after it.
  uint32_t id = firstId;
  for (const auto& [organisation, prefixes] : prefixesByOrganisation) {
    texts.rules.push_back(VendorRuleYaml(id++, organisation, prefixes));
  }
  return texts;
}

}  // namespace asset_discovery::bench
