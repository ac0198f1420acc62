#pragma once

#include <array>
#include <boost/regex.hpp>
#include <locale>

namespace asset_discovery {

// Boost's traits of the C++ locale, folding case from a table that the locale's ctype facet fills
// once: a caseless search folds every payload character it looks at, and the facet would be
// asked through a virtual call each time. The table holds exactly what the facet answers.
class TableFoldingRegexTraits : public boost::regex_traits<char> {
 public:
  TableFoldingRegexTraits() { FillTable(); }

  char translate(char c) const { return c; }
  char translate_nocase(char c) const { return lower_[static_cast<unsigned char>(c)]; }
  char translate(char c, bool icase) const { return icase ? translate_nocase(c) : c; }
  char tolower(char c) const { return translate_nocase(c); }

  locale_type imbue(locale_type locale) {
    locale_type previous = boost::regex_traits<char>::imbue(locale);
    FillTable();
    return previous;
  }

 private:
  void FillTable() {
    const auto& ctype = std::use_facet<std::ctype<char>>(getloc());
    for (std::size_t c = 0; c < lower_.size(); ++c) {
      lower_[c] = ctype.tolower(static_cast<char>(c));
    }
  }

  std::array<char, 256> lower_{};
};

// The compiled form of the rule files' attribute patterns.
using AttributeRegex = boost::basic_regex<char, TableFoldingRegexTraits>;

}  // namespace asset_discovery
