#pragma once

#include <pcap/pcap.h>

#include <span>
#include <string>

namespace asset_discovery {

// Sole owner of one compiled BPF program; frees it with pcap_freecode. Movable, not copyable:
// a program is never shared, and a copy of a rule compiles its filter text again.
class BpfProgram {
 public:
  BpfProgram() noexcept = default;  // empty: no instructions
  ~BpfProgram();
  BpfProgram(BpfProgram&& other) noexcept;
  BpfProgram& operator=(BpfProgram&& other) noexcept;
  BpfProgram(const BpfProgram&) = delete;
  BpfProgram& operator=(const BpfProgram&) = delete;

  // True without instructions (count 0 or no array).
  bool empty() const noexcept { return program_.bf_len == 0 || program_.bf_insns == nullptr; }
  // The instructions, for comparing two programs; empty when empty().
  std::span<const bpf_insn> instructions() const noexcept;
  // The program as libpcap takes it, for pcap_offline_filter.
  const bpf_program* get() const noexcept { return &program_; }

  // Frees the program held so far and takes ownership of `compiled`, which is left empty.
  void Reset(bpf_program& compiled) noexcept;
  // Frees the program; empty afterwards.
  void Reset() noexcept;

 private:
  bpf_program program_{};
};

// FingerprintRules is a namespace rather than a class: its operations are declared in the
// headers of the parts they belong to (this one, fingerprint/bpf_filter_builder.h and the rule
// reader's) and hold no state.
namespace FingerprintRules {

// Compiles `text` for Ethernet frames (optimised, netmask 0) with a compile-only libpcap handle
// opened and closed around the one compilation. True on success, with the new program in
// `program`; false when the handle does not open or the text does not compile, with `program`
// left empty. A text holding a NUL character is refused, since libpcap would compile only the
// part before it. Safe to call from several threads at once.
bool CompileBpf(const std::string& text, BpfProgram& program);

}  // namespace FingerprintRules

}  // namespace asset_discovery
