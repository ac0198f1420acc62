#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugin_fixture.h"
#include "shared/pdk_context/asset_discovery_entry_points.h"
#include "support/host_packet.h"

// The library as a host that loads it at run time sees it: the file's dynamic symbols, and the
// entry points reached through dlsym alone (this program is not linked against the library).
namespace asset_discovery::test {
namespace {

using industrial_pdk::api8::ProductArea;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

const char* const kMangledCreateFactory =
    "_ZN15asset_discovery13CreateFactoryEPKcN3gsl8not_nullIPN19component_framework7ITracerEEENS3_"
    "IPNS4_9IProfilerEEERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESI_SI_"
    "RSt10shared_ptrINS_4api18IFactoryEE";

// The standard output of `command`; fails the test when it cannot run or exits with an error.
std::string OutputOf(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (pipe == nullptr) {
    throw std::runtime_error("cannot run " + command);
  }
  std::string output;
  std::array<char, 4096> buffer;
  size_t read = 0;
  while ((read = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
    output.append(buffer.data(), read);
  }
  if (pclose(pipe.release()) != 0) {
    throw std::runtime_error(command + " failed");
  }
  return output;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

TEST(PluginLibraryFileTest, ExportsTheEntryPointsAndNothingElse) {
  // POSIX format: one "name type value size" line per symbol.
  std::set<std::string> names;
  for (const std::string& line : LinesOf(OutputOf(
           std::string(AD_NM) + " -D --defined-only --format=posix '" + AD_PLUGIN_LIBRARY + "'"))) {
    names.insert(line.substr(0, line.find(' ')));
  }
  EXPECT_EQ(names, (std::set<std::string>{
                       "CreateAssetDiscoveryFactoryImpl", "CreateAssetDiscoveryFactoryImpl2",
                       "CreateAssetDiscoveryFactoryImpl3", "DeleteAssetDiscoveryFactoryImpl",
                       "CreateFactory", kMangledCreateFactory}));
}

TEST(PluginLibraryFileTest, AliasIsAnObjectInTheBoostDllSection) {
  std::vector<std::string> aliasLines;
  for (const std::string& line :
       LinesOf(OutputOf(std::string(AD_OBJDUMP) + " -T '" + AD_PLUGIN_LIBRARY + "'"))) {
    if (line.ends_with(" CreateFactory")) {
      aliasLines.push_back(line);
    }
  }
  ASSERT_EQ(aliasLines.size(), 1u);
  // flags (O: object), section, size of a pointer
  EXPECT_THAT(aliasLines[0], HasSubstr("O boostdll\t0000000000000008"));
}

// The library, loaded once for all tests of this program.
class LoadedPlugin {
 public:
  LoadedPlugin() : handle_(dlopen(AD_PLUGIN_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) {
      throw std::runtime_error(dlerror());
    }
  }
  ~LoadedPlugin() { dlclose(handle_); }
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  template <typename Function>
  Function* Find(const char* name) const {
    void* symbol = dlsym(handle_, name);
    if (symbol == nullptr) {
      throw std::runtime_error(std::string("no symbol ") + name);
    }
    return reinterpret_cast<Function*>(symbol);
  }

 private:
  void* handle_;
};

class PluginLibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { plugin_ = new LoadedPlugin(); }
  static void TearDownTestSuite() {
    delete plugin_;
    plugin_ = nullptr;
  }

  static inline LoadedPlugin* plugin_ = nullptr;
  RecordingTracer tracer_;
  CountingProfiler profiler_;
  FactoryTexts texts_;
};

TEST_F(PluginLibraryTest, FactoryMadeThroughLookedUpEntryPointsScans) {
  auto* create =
      plugin_->Find<CreateAssetDiscoveryFactoryImpl3Function>("CreateAssetDiscoveryFactoryImpl3");
  auto* destroy =
      plugin_->Find<DeleteAssetDiscoveryFactoryImplFunction>("DeleteAssetDiscoveryFactoryImpl");

  void* created =
      create("8", &tracer_, &profiler_, texts_.protocolStackTable, texts_.productAttributes,
             texts_.rulesArchive, texts_.settings, ProductArea::kPlexa);
  ASSERT_NE(created, nullptr);
  auto* factory = static_cast<api8::IFactory*>(created);
  EXPECT_EQ(factory->GetProtocolStackKeys(),
            (std::vector<std::string>{"http", "modbus", "profinet", "s7comm", "snmp"}));

  RecordingCallback host;
  auto scanner = factory->CreateScanner(&host);
  ASSERT_NE(scanner, nullptr);
  const Bytes banner = BannerFrame();
  const Bytes login = LoginFrame();
  EXPECT_EQ(scanner->Scan(HostPacket(banner)).code, 0);
  EXPECT_EQ(scanner->Scan(HostPacket(login)).code, 0);
  EXPECT_EQ(host.Calls(), Api8CallsForBannerAndLogin(LocalizationIds(*factory)));
  uint64_t lastRule = 0;
  EXPECT_EQ(scanner->GetLastRuleId(&lastRule).code, 0);
  EXPECT_EQ(lastRule, 1101u);

  scanner.reset();
  destroy(created);
}

TEST_F(PluginLibraryTest, PreconditionFailureIsALogicErrorToTheHost) {
  auto* create =
      plugin_->Find<CreateAssetDiscoveryFactoryImpl2Function>("CreateAssetDiscoveryFactoryImpl2");
  try {
    create("3", &tracer_, nullptr, texts_.protocolStackTable, texts_.productAttributes,
           texts_.rulesArchive, texts_.settings);
    ADD_FAILURE() << "no exception";
  } catch (const std::logic_error& error) {
    // The source is named inside the source tree, never by the path of the build machine.
    EXPECT_THAT(error.what(), MatchesRegex("GSL: Precondition failure at "
                                           "asset_discovery/src/entry_points\\.cpp: [0-9]+"));
  }
}

TEST_F(PluginLibraryTest, NamespacedEntryAndAliasGiveApi1Factories) {
  struct Case {
    const char* name;
    CreateFactoryFunction* create;
    const char* traceLine;
  };
  // The pointer object is read-only; the function it points to is not const.
  const auto* alias = plugin_->Find<void* const>(kCreateFactoryAliasName);
  const std::vector<Case> cases = {
      {"mangled", plugin_->Find<CreateFactoryFunction>(kMangledCreateFactory),
       "\xD0\xA1reating AssetDiscoveryFactory via the mangled API, version 2"},
      {"alias", reinterpret_cast<CreateFactoryFunction*>(*alias),
       "\xD0\xA1reating AssetDiscoveryFactory via the Boost.DLL alias, version 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tracer_.Clear();
    std::shared_ptr<IFactory> out;
    EXPECT_EQ(c.create("2", &tracer_, &profiler_, texts_.protocolStackTable, texts_.rulesArchive,
                       texts_.settings, out)
                  .code,
              0);
    ASSERT_NE(out, nullptr);
    ASSERT_FALSE(tracer_.Lines().empty());
    EXPECT_EQ(tracer_.Lines().front(), (RecordingTracer::Line{kLevelInfo, c.traceLine}));
    EXPECT_EQ(tracer_.Lines().back(), (RecordingTracer::Line{kLevelInfo, AdapterLine(1)}));

    RecordingCallbackApi<1> host;
    auto scanner = out->CreateScanner(&host);
    ASSERT_NE(scanner, nullptr);
    const Bytes login = LoginFrame();
    EXPECT_EQ(scanner->Scan(InLayoutOf<1>(HostPacket(login))).code, 0);
    // API 1 does not know the key of the login rule's attribute: only the header arrives.
    EXPECT_EQ(host.Calls(), (std::vector<CallbackCall>{call::OnHost{50, 3, 0, 0}}));
  }
}

// The library file whose mapping holds the operation table of `object`: the copy that made it.
std::string LibraryOf(const void* object) {
  const void* table = nullptr;
  std::memcpy(&table, object, sizeof(table));
  Dl_info info{};
  if (dladdr(table, &info) == 0 || info.dli_fname == nullptr) {
    return "(not in a library)";
  }
  return info.dli_fname;
}

// Two copies of the library in one process, both loaded RTLD_GLOBAL: each entry point of the
// second copy must build its factory in the second copy, never through the first one's symbols.
TEST_F(PluginLibraryTest, EntryPointsOfASecondCopyStayInThatCopy) {
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / ("ad_two_copies_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path first = folder / "first_copy.so";
  const std::filesystem::path second = folder / "second_copy.so";
  std::filesystem::copy_file(AD_PLUGIN_LIBRARY, first);
  std::filesystem::copy_file(AD_PLUGIN_LIBRARY, second);
  void* firstHandle = dlopen(first.c_str(), RTLD_NOW | RTLD_GLOBAL);
  ASSERT_NE(firstHandle, nullptr) << dlerror();
  void* secondHandle = dlopen(second.c_str(), RTLD_NOW | RTLD_GLOBAL);
  ASSERT_NE(secondHandle, nullptr) << dlerror();
  const auto find = [secondHandle](const char* name) {
    void* symbol = dlsym(secondHandle, name);
    EXPECT_NE(symbol, nullptr) << name;
    return symbol;
  };
  auto* impl3 = reinterpret_cast<CreateAssetDiscoveryFactoryImpl3Function*>(
      find("CreateAssetDiscoveryFactoryImpl3"));
  auto* impl2 = reinterpret_cast<CreateAssetDiscoveryFactoryImpl2Function*>(
      find("CreateAssetDiscoveryFactoryImpl2"));
  auto* impl = reinterpret_cast<CreateAssetDiscoveryFactoryImplFunction*>(
      find("CreateAssetDiscoveryFactoryImpl"));
  auto* destroy = reinterpret_cast<DeleteAssetDiscoveryFactoryImplFunction*>(
      find("DeleteAssetDiscoveryFactoryImpl"));
  auto* mangled = reinterpret_cast<CreateFactoryFunction*>(find(kMangledCreateFactory));
  auto* alias = reinterpret_cast<CreateFactoryFunction*>(
      *static_cast<void* const*>(find(kCreateFactoryAliasName)));

  struct Case {
    const char* entry;
    std::function<void*()> create;
  };
  const std::vector<Case> cases = {
      {"Impl3",
       [&] {
         return impl3("8", &tracer_, &profiler_, texts_.protocolStackTable,
                      texts_.productAttributes, texts_.rulesArchive, texts_.settings,
                      ProductArea::kPlexa);
       }},
      {"Impl2",
       [&] {
         return impl2("2", &tracer_, &profiler_, texts_.protocolStackTable,
                      texts_.productAttributes, texts_.rulesArchive, texts_.settings);
       }},
      {"Impl", [&] {
         return impl("1", &tracer_, &profiler_, texts_.protocolStackTable, texts_.rulesArchive,
                     texts_.settings);
       }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    void* factory = c.create();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(LibraryOf(factory), second.string());
    destroy(factory);
  }
  for (auto* create : {mangled, alias}) {
    std::shared_ptr<IFactory> out;
    create("1", &tracer_, &profiler_, texts_.protocolStackTable, texts_.rulesArchive,
           texts_.settings, out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(LibraryOf(out.get()), second.string());
  }

  dlclose(secondHandle);
  dlclose(firstHandle);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace asset_discovery::test
