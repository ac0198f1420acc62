/*
 * Collects patterns, compiles them into one Hyperscan database with a matching scratch, and can
 * time how long the single patterns take to compile. AddPattern fills three parallel lists, which
 * Compile hands to Hyperscan as arrays; the resulting database and scratch replace the former pair
 * only when both were made. Copies duplicate the compiled handles instead of compiling again. A
 * scanning thread needs a scratch of its own, which CloneScratch supplies.
 */
#include "asset/hyperscan_database.h"

#include <fmt/format.h>
#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <type_traits>
#include <utility>

#include "common/asset_exception.h"
#include "common/trace_levels.h"
#include "common/trace_message.h"

namespace asset_discovery {
namespace {

// Hyperscan takes flags and ids as unsigned int arrays; the lists are handed over as they are.
static_assert(std::is_same_v<uint32_t, unsigned int>);

struct CompileErrorDeleter {
  void operator()(hs_compile_error_t* error) const noexcept { hs_free_compile_error(error); }
};
using CompileErrorPtr = std::unique_ptr<hs_compile_error_t, CompileErrorDeleter>;

// hs_serialize_database allocates its buffer with Hyperscan's misc allocator, which is malloc
// unless replaced; free would no longer fit if a custom one were installed.
struct SerializedBytesDeleter {
  void operator()(char* bytes) const noexcept { std::free(bytes); }
};

// Errors that Hyperscan cannot tie to one expression carry its message alone.
std::string CompileErrorMessage(const hs_compile_error_t& error,
                                const std::vector<std::string>& patterns, size_t patternOffset) {
  if (error.expression < 0) {
    return error.message;
  }
  // Hyperscan numbers expressions within one call. Compile passes the whole list and offset 0; the
  // time report compiles one pattern per call, so for the sixth it passes offset 5 and the
  // reported 0 becomes index 5.
  const size_t index = patternOffset + static_cast<size_t>(error.expression);
  if (index >= patterns.size()) {
    return error.message;
  }
  return fmt::format(
      "Unable to compile hyperscan database. Pattern \"{}\" failed compilation with error: \"{}\"",
      patterns[index], error.message);
}

// Goes through the serialized form, as Hyperscan offers no direct copy of a database. Null is
// returned for a null source and for a failed step alike.
HsDatabasePtr CopyDatabase(const hs_database_t* source) {
  if (source == nullptr) {
    return nullptr;
  }
  char* rawBytes = nullptr;
  size_t length = 0;
  if (hs_serialize_database(source, &rawBytes, &length) != HS_SUCCESS) {
    return nullptr;
  }
  const std::unique_ptr<char, SerializedBytesDeleter> bytes(rawBytes);
  hs_database_t* copy = nullptr;
  if (hs_deserialize_database(bytes.get(), length, &copy) != HS_SUCCESS) {
    return nullptr;
  }
  return HsDatabasePtr(copy);
}

HsScratchPtr CopyScratch(const hs_scratch_t* source) {
  if (source == nullptr) {
    return nullptr;
  }
  hs_scratch_t* copy = nullptr;
  if (hs_clone_scratch(source, &copy) != HS_SUCCESS) {
    return nullptr;
  }
  return HsScratchPtr(copy);
}

// The view points into the pattern list of the database being timed, so a PatternTime must not
// outlive or survive a change to that list.
struct PatternTime {
  std::string_view pattern;
  std::chrono::milliseconds::rep milliseconds;
};

// Lists the slowest patterns first. The vector is taken by value because it is sorted here, and
// the stable sort keeps equal times in the order given.
void TracePatternTimes(component_framework::ITracer* tracer, std::vector<PatternTime> times) {
  std::stable_sort(times.begin(), times.end(), [](const PatternTime& a, const PatternTime& b) {
    return a.milliseconds > b.milliseconds;
  });
  TraceText(tracer, kTraceInfo, "HyperscanDatabase. Compilation Time Report:");
  for (const PatternTime& time : times) {
    TraceFormat(tracer, kTraceInfo, "", "Compilation Time: {} ms\tPattern: {}", time.milliseconds,
                time.pattern);
  }
}

}  // namespace

HyperscanDatabase::HyperscanDatabase(component_framework::ITracer* tracer) : tracer_(tracer) {}

HyperscanDatabase::HyperscanDatabase(const HyperscanDatabase& other)
    : tracer_(other.tracer_),
      database_(CopyDatabase(other.database_.get())),
      scratch_(CopyScratch(other.scratch_.get())),
      patterns_(other.patterns_),
      ids_(other.ids_),
      flags_(other.flags_) {}

HyperscanDatabase& HyperscanDatabase::operator=(const HyperscanDatabase& other) {
  // Copying first leaves this object untouched if the copy throws, and makes self-assignment
  // harmless. The next line depends on a move assignment operator: without one it would call this
  // function again without end.
  HyperscanDatabase copy(other);
  *this = std::move(copy);
  return *this;
}

// The same index must describe the same pattern in the three lists, so they are only to be
// extended together.
void HyperscanDatabase::AddPattern(std::string pattern, uint32_t id, uint32_t flags) {
  patterns_.push_back(std::move(pattern));
  ids_.push_back(id);
  flags_.push_back(flags);
}

// Only the source lists are emptied. The compiled database and scratch stay usable, since
// Hyperscan keeps no reference to the expression text.
void HyperscanDatabase::Clear() {
  patterns_.clear();
  ids_.clear();
  flags_.clear();
}

void HyperscanDatabase::Compile(unsigned int mode) {
  // With no patterns nothing is compiled and an earlier database, if there is one, stays in place.
  if (patterns_.empty()) {
    return;
  }
  std::vector<const char*> expressions;
  expressions.reserve(patterns_.size());
  for (const std::string& pattern : patterns_) {
    // These pointers are borrowed from the strings in `patterns_`, which must not change until
    // hs_compile_multi returns.
    expressions.push_back(pattern.c_str());
  }

  hs_database_t* rawDatabase = nullptr;
  hs_compile_error_t* rawError = nullptr;
  const hs_error_t status = hs_compile_multi(expressions.data(), flags_.data(), ids_.data(),
                                             static_cast<unsigned int>(patterns_.size()), mode,
                                             nullptr, &rawDatabase, &rawError);
  // Both results get their owners before the status is looked at, so the throw below frees them.
  HsDatabasePtr database(rawDatabase);
  const CompileErrorPtr error(rawError);
  if (status != HS_SUCCESS) {
    throw AssetException(CompileErrorMessage(*error, patterns_, 0));
  }

  // The pointer must start as null: hs_alloc_scratch would take another value for an existing
  // scratch to be resized.
  hs_scratch_t* rawScratch = nullptr;
  const hs_error_t scratchStatus = hs_alloc_scratch(database.get(), &rawScratch);
  HsScratchPtr scratch(rawScratch);
  if (scratchStatus != HS_SUCCESS) {
    throw AssetException(fmt::format(
        "Unable to compile hyperscan database: hs_alloc_scratch() error {})", scratchStatus));
  }
  // Reached only when both steps succeeded, so a failed compilation leaves the former database and
  // scratch as they were.
  scratch_ = std::move(scratch);
  database_ = std::move(database);
}

// Compiles the patterns one by one with their own flags and throws the results away, so it costs
// compile time but leaves the stored database alone. The first pattern that fails ends the report
// with an exception.
void HyperscanDatabase::CompileTimeReport(unsigned int mode) const {
  if (patterns_.empty()) {
    return;
  }
  // Slot of each distinct text in `times`, which keeps first-seen order for equal times.
  boost::unordered_flat_map<std::string_view, size_t> slots;
  std::vector<PatternTime> times;
  for (size_t i = 0; i < patterns_.size(); ++i) {
    const auto start = std::chrono::steady_clock::now();
    hs_database_t* rawSingle = nullptr;
    hs_compile_error_t* rawError = nullptr;
    const hs_error_t status =
        hs_compile(patterns_[i].c_str(), flags_[i], mode, nullptr, &rawSingle, &rawError);
    const HsDatabasePtr single(rawSingle);
    const CompileErrorPtr error(rawError);
    if (status != HS_SUCCESS) {
      throw AssetException(CompileErrorMessage(*error, patterns_, i));
    }
    // Times are cut to whole milliseconds, so quick patterns often tie at 0.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();

    // times.size() is the index the new element is about to get. A text that repeats, perhaps with
    // other flags, keeps its first slot and the longer time: 3 ms and then 7 ms are shown as one
    // line with 7.
    const auto [slot, inserted] = slots.try_emplace(patterns_[i], times.size());
    if (inserted) {
      times.push_back({patterns_[i], elapsed});
    } else {
      times[slot->second].milliseconds = std::max(times[slot->second].milliseconds, elapsed);
    }
  }
  TracePatternTimes(tracer_, std::move(times));
}

// The clone belongs to the caller, who must free it. Without a scratch, as before the first
// successful Compile, Hyperscan returns an error code.
hs_error_t HyperscanDatabase::CloneScratch(hs_scratch_t** out) const {
  return hs_clone_scratch(scratch_.get(), out);
}

}  // namespace asset_discovery
