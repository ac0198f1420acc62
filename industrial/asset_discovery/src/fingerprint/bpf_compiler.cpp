#include "fingerprint/bpf_compiler.h"

#include <memory>
#include <utility>

namespace asset_discovery {

namespace {

constexpr int kSnapshotLength = 65535;
constexpr int kOptimise = 1;
constexpr bpf_u_int32 kNetmask = 0;

struct PcapCloser {
  void operator()(pcap_t* handle) const noexcept { pcap_close(handle); }
};

}  // namespace

BpfProgram::~BpfProgram() {
  pcap_freecode(&program_);
}

BpfProgram::BpfProgram(BpfProgram&& other) noexcept
    : program_(std::exchange(other.program_, bpf_program{})) {}

BpfProgram& BpfProgram::operator=(BpfProgram&& other) noexcept {
  if (this != &other) {
    Reset(other.program_);
  }
  return *this;
}

std::span<const bpf_insn> BpfProgram::instructions() const noexcept {
  if (empty()) {
    return {};
  }
  return {program_.bf_insns, program_.bf_len};
}

void BpfProgram::Reset(bpf_program& compiled) noexcept {
  pcap_freecode(&program_);
  program_ = std::exchange(compiled, bpf_program{});
}

void BpfProgram::Reset() noexcept {
  pcap_freecode(&program_);
}

namespace FingerprintRules {

// libpcap's compiler keeps its state per call since 1.8, so no lock is taken here.
bool CompileBpf(const std::string& text, BpfProgram& program) {
  program.Reset();
  if (text.find('\0') != std::string::npos) {
    return false;
  }
  const std::unique_ptr<pcap_t, PcapCloser> handle(pcap_open_dead(DLT_EN10MB, kSnapshotLength));
  if (handle == nullptr) {
    return false;
  }
  bpf_program compiled{};
  if (pcap_compile(handle.get(), &compiled, text.c_str(), kOptimise, kNetmask) != 0) {
    return false;
  }
  program.Reset(compiled);
  return true;
}

}  // namespace FingerprintRules

}  // namespace asset_discovery
