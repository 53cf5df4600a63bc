// The largest cache size: the order of its sources, each faked, and what
// each source reads.
#include "cache_sources.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A cache topology directory in a temporary folder: index0, index1, ... with
// the given type and size texts.
using Entries = std::vector<std::pair<std::string, std::string>>;

// Holds a real directory tree for as long as the object lives. The constructor writes one indexN
// directory per entry, in list order, and the destructor uses the recorded paths to take the tree
// down again.
class FakeSysfs {
 public:
  explicit FakeSysfs(const Entries& entries) {
    char tmpl[] = "/tmp/oxv_cache_XXXXXX";
    // mkdtemp overwrites the X characters in place, so the template has to be a writable array and
    // not a string literal.
    root_ = mkdtemp(tmpl);
    for (size_t i = 0; i < entries.size(); ++i) {
      const std::string dir = root_ + "/index" + std::to_string(i);
      mkdir(dir.c_str(), 0700);
      write(dir + "/type", entries[i].first + "\n");
      // An empty size text leaves the file out altogether, so such an entry stands for a cache
      // whose size is missing, not for one with a blank size.
      if (!entries[i].second.empty()) write(dir + "/size", entries[i].second + "\n");
      paths_.push_back(dir);
    }
  }
  // The destructor deletes the directory, so a copy would remove it while the other object still
  // uses it.
  FakeSysfs(const FakeSysfs&) = delete;
  FakeSysfs& operator=(const FakeSysfs&) = delete;
  // rmdir removes only empty directories, hence files first, then each index directory, then the
  // root. Unlinking a size file that was not written just fails, and the result is ignored.
  ~FakeSysfs() {
    for (const std::string& d : paths_) {
      unlink((d + "/type").c_str());
      unlink((d + "/size").c_str());
      rmdir(d.c_str());
    }
    rmdir(root_.c_str());
  }
  // The pointer is valid only while this object lives.
  const char* dir() const { return root_.c_str(); }

 private:
  // ASSERT_NE returns from the enclosing function and needs a void one, so it cannot stand in the
  // constructor itself. A failure ends this write only.
  static void write(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(text.c_str(), f);
    fclose(f);
  }
  std::string root_;
  std::vector<std::string> paths_;
};

// A scripted processor: (leaf, subleaf) -> registers; anything unlisted reads 0.
std::map<std::pair<unsigned, unsigned>, std::vector<unsigned>> gCpuid;
int gCpuidCalls = 0;
// Each scripted entry must hold four registers, since all four are read without a bounds check.
void fakeCpuid(unsigned leaf, unsigned sub, unsigned regs[4]) {
  ++gCpuidCalls;
  auto it = gCpuid.find({leaf, sub});
  for (int i = 0; i < 4; ++i) regs[i] = it == gCpuid.end() ? 0 : it->second[i];
}

// A deterministic-parameters entry: type 1 data, 2 instruction, 3 unified.
std::vector<unsigned> cacheLeaf(unsigned type, unsigned level, unsigned ways, unsigned line,
                                unsigned sets) {
  // Ways, line size and sets are stored minus one, and the partitions field stays 0, meaning one.
  // For cacheLeaf(3, 3, 12, 64, 49152) the registers hold 0x63, (11 << 22) | 63 and 49151, and the
  // size is 12 * 64 * 49152 = 37748736 bytes, 36 MiB.
  return {type | (level << 5), ((ways - 1) << 22) | (line - 1), sets - 1, 0};
}

// Subleaf 4 is unlisted and reads type 0, which ends the list of caches.
void scriptIntel() {
  gCpuid.clear();
  gCpuid[{0, 0}] = {0x16, 0x756e6547, 0x6c65746e, 0x49656e69};  // GenuineIntel
  gCpuid[{4, 0}] = cacheLeaf(1, 1, 12, 64, 64);                  // 48 KiB data
  gCpuid[{4, 1}] = cacheLeaf(2, 1, 8, 64, 64);                   // 32 KiB instruction
  gCpuid[{4, 2}] = cacheLeaf(3, 2, 16, 64, 2048);                // 2 MiB
  gCpuid[{4, 3}] = cacheLeaf(3, 3, 12, 64, 49152);               // 36 MiB
}

void scriptAmd(bool topologyExtensions) {
  gCpuid.clear();
  gCpuid[{0, 0}] = {0x10, 0x68747541, 0x444d4163, 0x69746e65};  // AuthenticAMD
  gCpuid[{0x80000000u, 0}] = {0x80000028u, 0, 0, 0};
  // The cache leaves below are scripted whether or not this bit is set, so with it clear only the
  // bit can turn the reader away from them.
  gCpuid[{0x80000001u, 0}] = {0, 0, topologyExtensions ? (1u << 22) : 0u, 0};
  gCpuid[{0x8000001Du, 0}] = cacheLeaf(1, 1, 8, 64, 64);        // 32 KiB data
  gCpuid[{0x8000001Du, 1}] = cacheLeaf(2, 1, 8, 64, 64);        // 32 KiB instruction
  gCpuid[{0x8000001Du, 2}] = cacheLeaf(3, 2, 8, 64, 1024);      // 512 KiB
  gCpuid[{0x8000001Du, 3}] = cacheLeaf(3, 3, 16, 64, 32768);    // 32 MiB per complex
  // Leaf 4 is reserved on these parts and reads zeros.
}

void scriptNoLeaf4() {
  gCpuid.clear();
  gCpuid[{0, 0}] = {0x2, 0x756e6547, 0x6c65746e, 0x49656e69};
  // If it were read, the answer would be 36 MiB instead of the 256 MiB from sysconf.
  gCpuid[{4, 0}] = cacheLeaf(3, 3, 12, 64, 49152);  // beyond the maximum leaf: never read
}

long gSysconfValue = 0;
long fakeSysconf(int name) {
  return name == _SC_LEVEL3_CACHE_SIZE ? gSysconfValue : name == _SC_LEVEL1_DCACHE_SIZE ? 49152 : 0;
}

constexpr int64_t kMiB = int64_t{1} << 20;

TEST(CacheSources, FirstSourceWithAnAnswerWins) {
  const FakeSysfs topology(Entries{{"Data", "32K"}, {"Instruction", "32K"}, {"Unified", "512K"},
                            {"Unified", "32768K"}});
  const FakeSysfs instructionOnly(Entries{{"Instruction", "64K"}});
  const FakeSysfs empty(Entries{});
  // Differs from the 32 and 36 MiB of the other sources, so the result shows when sysconf
  // answered.
  gSysconfValue = 256 * kMiB;  // the whole package's last level

  struct Case {
    const char* name;
    const char* dir;
    void (*script)();
    bool withCpuid, withSysconf;
    int64_t want;
  };
  const Case cases[] = {
      {"sysfs before CPUID and sysconf", topology.dir(), scriptIntel, true, true, 32 * kMiB},
      {"sysfs alone", topology.dir(), scriptIntel, false, false, 32 * kMiB},
      {"no sysfs: Intel leaf 4", "/nonexistent/oxv/cache", scriptIntel, true, true, 36 * kMiB},
      {"empty sysfs: Intel leaf 4", empty.dir(), scriptIntel, true, true, 36 * kMiB},
      {"sysfs without data caches: CPUID", instructionOnly.dir(), scriptIntel, true, true, 36 * kMiB},
      {"no sysfs: AMD leaf 0x8000001D", nullptr, [] { scriptAmd(true); }, true, true, 32 * kMiB},
      {"AMD without topology extensions: sysconf", nullptr, [] { scriptAmd(false); }, true, true,
       256 * kMiB},
      {"leaf 4 beyond the maximum: sysconf", nullptr, scriptNoLeaf4, true, true, 256 * kMiB},
      {"no sysfs, no CPUID: sysconf", nullptr, scriptIntel, false, true, 256 * kMiB},
      {"no source", nullptr, scriptIntel, false, false, 0},
  };
  for (const Case& c : cases) {
    c.script();
    gCpuidCalls = 0;
    // A null function pointer switches that source off.
    const oxvcore::CacheSources sources{c.dir, c.withCpuid ? &fakeCpuid : nullptr,
                                        c.withSysconf ? &fakeSysconf : nullptr};
    EXPECT_EQ(oxvcore::largestCacheBytes(sources), c.want) << c.name;
    if (c.dir == topology.dir()) EXPECT_EQ(gCpuidCalls, 0) << c.name << ": CPUID asked after sysfs answered";
  }
}

TEST(CacheSources, SysfsSizeTexts) {
  // The last text is about 1.02e17 bytes, which still fits int64_t, so its expected 0 does not
  // depend on 64-bit overflow.
  const std::tuple<const char*, int64_t> cases[] = {
      {"48K", 48 << 10}, {"2048K", 2 * kMiB}, {"2M", 2 * kMiB}, {"1G", 1024 * kMiB},
      {"65536", 65536},  {"", 0},             {"K", 0},         {"12Q", 0},
      {"-4K", 0},        {"99999999999999K", 0},
  };
  for (const auto& [text, want] : cases) {
    const FakeSysfs one(Entries{{"Unified", text}});
    EXPECT_EQ(oxvcore::cacheFromSysfs(one.dir()), want) << '"' << text << '"';
  }
  // A size missing from one entry leaves the others.
  const FakeSysfs partial(Entries{{"Data", "48K"}, {"Unified", ""}});
  EXPECT_EQ(oxvcore::cacheFromSysfs(partial.dir()), 48 << 10);
  EXPECT_EQ(oxvcore::cacheFromSysfs(nullptr), 0);
}

// Runs on the machine's real sources, so at least one of them must answer there.
TEST(CacheSources, SystemSourcesAnswerOnLinux) {
  const oxvcore::CacheSources real = oxvcore::systemCacheSources();
  const int64_t size = oxvcore::largestCacheBytes(real);
  EXPECT_GT(size, 0);
  const int64_t sysfs = oxvcore::cacheFromSysfs(real.sysfsCacheDir);
  // Sysfs may be absent here, but when it answers it must decide the result.
  if (sysfs > 0) EXPECT_EQ(size, sysfs);
}

}  // namespace
