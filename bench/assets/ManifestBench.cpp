// The local side of a manifest update at scale, and the built-in file query:
//  - a signed manifest of 100,000 entries read and verified, then compared against a cache
//    that holds every file (journal read, each file's record checked against the disk);
//    goal: under 200 ms together;
//  - BuildinFileHelper::FileExists, time per query.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tarnwick/platform/assets/CacheStore.h"
#include "tarnwick/platform/assets/PackageManifest.h"
#include "tarnwick/platform/assets/Signature.h"
#include "tarnwick/platform/engine/Resources.h"
#include "tarnwick/launcher/services/BuildinFileHelper.h"

namespace fs = std::filesystem;
using namespace Platform::Assets;

namespace {

// Builds one signed manifest and a matching full cache on disk, then times the whole check and its
// parts separately: parsing, opening and verifying the cache, and the signature alone. The
// manifest cases share that fixture and only read it, so their order does not matter. The file
// query case stands apart and writes its own small resource folder.
constexpr int kEntries = 100000;

// The constructor writes every file and its cache record, then signs the manifest, all outside the
// timed loops. It aborts if the folder or the cache cannot be opened, as no figure would mean
// anything then.
struct Fixture {
    fs::path dir;
    KeyPair keys = Signature::GenerateKeyPair();
    std::string text;

    Fixture() {
        // mkdtemp replaces the X's in place, so it needs a writable string, and dir takes the
        // result afterwards.
        std::string pattern = (fs::temp_directory_path() / "tw-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        PackageManifest m;
        m.PackageName = "DefaultPackage";
        m.Version = "1";
        CacheStore cache(dir / "cache");
        if (!cache.Open().empty()) std::abort();
        for (int i = 0; i < kEntries; ++i) {
            std::string content = "content of file " + std::to_string(i);
            // The name carries the first 16 hex digits of the content's hash.
            std::string name = "Asset_" + std::to_string(i) + "_" +
                               ToHex(Sha256::Of(content)).substr(0, 16) + ".bytes";
            ManifestFile f{name, static_cast<std::int64_t>(content.size()), Sha256::Of(content),
                           Crc32(content)};
            // Spreads the assets over 100 folders of 1,000 each; AddFile registers the file and
            // its result links the asset to it.
            m.AddAsset("Assets/Data/Folder" + std::to_string(i % 100) + "/Asset" +
                           std::to_string(i) + ".bytes",
                       m.AddFile(f));
            // The temporary stream closes at the end of this statement, so the file is complete on
            // disk before it is recorded.
            std::ofstream(cache.FilePath(name), std::ios::binary) << content;
            cache.Record(f);
        }
        text = m.Serialize(keys.PrivatePem);
        std::ofstream(dir / "m.manifest", std::ios::binary) << text;
    }
    ~Fixture() { fs::remove_all(dir); }
};

// Built on the first call and kept until the program exits, when its destructor removes the
// folder.
Fixture& F() {
    static Fixture f;
    return f;
}

void BM_ManifestReadVerifyCompare(benchmark::State& state) {
    Fixture& f = F();
    std::size_t missing = 0;
    for (auto _ : state) {
        // Read again in each round, so the file read is part of the measured time.
        std::string bytes = *CacheStore::ReadFile(f.dir / "m.manifest");
        PackageManifest m = PackageManifest::Parse(bytes, f.keys.PublicPem);
        // A new store each round, so that Open has to read the journal again instead of reusing
        // loaded state.
        CacheStore cache(f.dir / "cache");
        if (!cache.Open().empty()) state.SkipWithError("cache");
        cache.Verify(m);
        // The cache holds every entry, so the "missing" counter should show 0; another value means
        // the round measured something else.
        missing = cache.Missing(m, {}).size();
        benchmark::DoNotOptimize(missing);
    }
    state.counters["entries"] = kEntries;
    state.counters["missing"] = static_cast<double>(missing);
    state.counters["manifest_MB"] = static_cast<double>(f.text.size()) / 1e6;
}
// A fixed count of 5 keeps the library from choosing its own number of rounds for so slow a case.
BENCHMARK(BM_ManifestReadVerifyCompare)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ManifestParseOnly(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state) benchmark::DoNotOptimize(PackageManifest::Parse(f.text, f.keys.PublicPem));
}
BENCHMARK(BM_ManifestParseOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CacheOpenAndVerify(benchmark::State& state) {
    Fixture& f = F();
    // Parsed once outside the loop, so only the cache work is timed.
    PackageManifest m = PackageManifest::Parse(f.text, f.keys.PublicPem);
    for (auto _ : state) {
        CacheStore cache(f.dir / "cache");
        if (!cache.Open().empty()) state.SkipWithError("cache");
        cache.Verify(m);
    }
}
BENCHMARK(BM_CacheOpenAndVerify)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SignatureOnly(benchmark::State& state) {
    Fixture& f = F();
    // The signed text is everything before the last "signature" line, hence rfind.
    std::string body = f.text.substr(0, f.text.rfind("signature\t"));
    std::string sig;
    // Skips the 10 characters of "signature" and its tab, then takes 128 hex digits, which make 64
    // bytes.
    ParseHex(f.text.substr(f.text.rfind("signature\t") + 10, 128), sig);
    for (auto _ : state) benchmark::DoNotOptimize(Signature::Verify(body, sig, f.keys.PublicPem));
}
BENCHMARK(BM_SignatureOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FileExists(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count; the
    // static writes the 10,000 entries only once. The stream closes when the lambda returns,
    // before Init.
    static fs::path root = [] {
        fs::path r = fs::temp_directory_path() / "tw-bench-buildin";
        fs::create_directories(r);
        std::ofstream out(r / "BuildinFileManifest.json");
        out << R"({"BuildinFiles":[)";
        for (int i = 0; i < 10000; ++i)
            out << (i ? "," : "") << R"({"PackageName":"DefaultPackage","FileName":"File_)" << i
                << R"(.bytes","FileCRC32":"0000abcd"})";
        out << "]}";
        return r;
    }();
    Platform::Engine::Resources::SetRoot(root);
    GameCode::BuildinFileHelper::Init();
    // Three of these names are in the list and one is not, so both outcomes are timed.
    const std::string names[4] = {"File_17.bytes", "File_9999.bytes", "Missing.bytes",
                                  "File_5000.bytes"};
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        // The mask cycles through indexes 0 to 3 without a division.
        hits +=
            GameCode::BuildinFileHelper::FileExists("DefaultPackage", names[i++ & 3], "0000abcd");
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_FileExists);

}  // namespace

BENCHMARK_MAIN();
