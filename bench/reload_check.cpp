// What R's check of new data costs: every member of the show's vyr.dat decoded
// once with its CRC-32 (linear in the data), and members found by name among
// many (a binary search each, so opening every member of an archive grows
// with n log n, not with the square of the count).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/archive_file.h"

namespace {

void CheckShowData(benchmark::State& state) {
  Archive* archive = OpenArchive(VYR_BUILD_DIR "/vyr.dat");
  if (!archive) {
    state.SkipWithError("no vyr.dat in the build folder");
    return;
  }
  std::int64_t bytes = 0;
  for (auto _ : state) {
    for (const MemberEntry* m = archive->members; m; m = m->next) {
      if (CheckMember(*archive, *m) != 0) state.SkipWithError(m->name);
      bytes += m->uncompressedSize;
    }
  }
  state.SetBytesProcessed(bytes);
  CloseArchive(archive);
}
BENCHMARK(CheckShowData)->Unit(benchmark::kMillisecond);

// An archive of count stored members of a few bytes each, written once.
std::string ManyMembers(std::uint32_t count) {
  const std::string path = "/tmp/vyr-bench-many-" + std::to_string(getpid()) + "-" + std::to_string(count) + ".zip";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  auto u16 = [f](std::uint32_t v) {
    std::fputc(int(v & 0xFF), f);
    std::fputc(int(v >> 8 & 0xFF), f);
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string name = "m" + std::to_string(i);
    u32(0x04034B50);
    u16(20);
    u16(0);
    u16(0);
    u32(0);
    u32(0);
    u32(0);
    u32(0);
    u16(std::uint32_t(name.size()));
    u16(0);
    std::fputs(name.c_str(), f);
  }
  std::fclose(f);
  return path;
}

void FindEveryMember(benchmark::State& state) {
  const auto count = static_cast<std::uint32_t>(state.range(0));
  const std::string path = ManyMembers(count);
  for (auto _ : state) {
    Archive* archive = OpenArchive(path.c_str());
    for (std::uint32_t i = 0; i < count; ++i)
      benchmark::DoNotOptimize(FindMember(*archive, ("M" + std::to_string(i)).c_str()));
    CloseArchive(archive);
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * count);
  std::remove(path.c_str());
}
BENCHMARK(FindEveryMember)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

}  // namespace
