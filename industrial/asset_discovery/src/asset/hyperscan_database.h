#pragma once

#include <cf/core/tracer.h>
#include <hs.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace asset_discovery {

struct HsDatabaseDeleter {
  void operator()(hs_database_t* database) const noexcept { hs_free_database(database); }
};

struct HsScratchDeleter {
  void operator()(hs_scratch_t* scratch) const noexcept { hs_free_scratch(scratch); }
};

// Owned Hyperscan handles.
using HsDatabasePtr = std::unique_ptr<hs_database_t, HsDatabaseDeleter>;
using HsScratchPtr = std::unique_ptr<hs_scratch_t, HsScratchDeleter>;

// The patterns of one protocol class, compiled together into one block-mode database. The
// scratch allocated with it is only a model: every scanner scans with its own clone.
class HyperscanDatabase {
 public:
  explicit HyperscanDatabase(component_framework::ITracer* tracer);
  // Deep: the copy owns a rebuilt database and a cloned scratch. A failure to rebuild or clone
  // leaves the copy's handle null.
  HyperscanDatabase(const HyperscanDatabase& other);
  HyperscanDatabase& operator=(const HyperscanDatabase& other);
  HyperscanDatabase(HyperscanDatabase&& other) noexcept = default;
  HyperscanDatabase& operator=(HyperscanDatabase&& other) noexcept = default;
  ~HyperscanDatabase() = default;

  // `id` is the index of the pattern's rule; several patterns may share one.
  void AddPattern(std::string pattern, uint32_t id, uint32_t flags);
  // Drops the pattern lists; the compiled database and scratch stay.
  void Clear();

  // Compiles all patterns into one database and allocates its scratch. Without patterns nothing
  // is built and both handles stay null. Throws AssetException when Hyperscan refuses.
  void Compile(unsigned int mode);
  // Compiles every pattern alone and traces the times, slowest first. Throws like Compile.
  void CompileTimeReport(unsigned int mode) const;
  // Clones the model scratch into `out`; returns Hyperscan's status.
  hs_error_t CloneScratch(hs_scratch_t** out) const;

  const hs_database_t* Database() const noexcept { return database_.get(); }
  const hs_scratch_t* Scratch() const noexcept { return scratch_.get(); }
  const std::vector<std::string>& Patterns() const noexcept { return patterns_; }
  const std::vector<uint32_t>& Ids() const noexcept { return ids_; }
  const std::vector<uint32_t>& Flags() const noexcept { return flags_; }

 private:
  component_framework::ITracer* tracer_;
  // Declared before the scratch, so the scratch is released first.
  HsDatabasePtr database_;
  HsScratchPtr scratch_;
  std::vector<std::string> patterns_;
  std::vector<uint32_t> ids_;
  std::vector<uint32_t> flags_;
};

}  // namespace asset_discovery
