// Reading a patch and installing its replacements.
#include "tarnwick/platform/codepatch/PatchLoader.h"

#include <iterator>

#include "tarnwick/platform/codepatch/PatchErrors.h"
#include "tarnwick/platform/codepatch/internal/LuaVm.h"
#include "tarnwick/platform/codepatch/internal/PatchTable.h"

namespace Platform::CodePatch {

namespace {

struct Settings {
    std::map<std::string, int> keys;
    std::uint64_t instructionLimit = PatchLoader::DefaultInstructionLimit;
    std::uint64_t callInstructionLimit = PatchLoader::DefaultCallInstructionLimit;
    std::uint64_t timeLimit = PatchLoader::DefaultTimeLimit;
    std::size_t memoryLimit = PatchLoader::DefaultMemoryLimit;
};

Settings& S() {
    static Settings settings;
    return settings;
}

bool IsBlank(std::string_view text) {
    // An empty text counts as blank too, because the search then finds nothing.
    return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

}  // namespace

namespace internal {

Budget CallBudget() {
    return Budget{S().callInstructionLimit, S().timeLimit, S().memoryLimit};
}

}  // namespace internal

void PatchLoader::Load(std::istream& stream, bool strict, std::string_view name) {
    std::string source{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    // Checked before parsing, so a stream marked bad ends in an error and its partial text is not
    // taken for a shorter patch.
    if (stream.bad()) throw PatchLoadError("cannot read the patch stream");
    Load(std::string_view(source), strict, name);
}

void PatchLoader::Load(std::string_view source, bool strict, std::string_view name) {
    if (source.substr(0, 3) == "\xEF\xBB\xBF") source.remove_prefix(3);
    if (IsBlank(source)) return;  // an empty patch replaces nothing
    if (source.front() == '\x1b') throw PatchLoadError("binary chunks are not accepted");

    internal::LoadOptions options;
    options.strict = strict;
    options.keys = &S().keys;
    options.budget = internal::Budget{S().instructionLimit, S().timeLimit, S().memoryLimit};
    auto vm = internal::SharedVm();
    internal::LoadedPatch loaded = vm->Load(source, name, options);
    internal::InstallTable(
        std::make_shared<const internal::PatchTable>(vm, loaded.ref, std::move(loaded.present)));
}

void PatchLoader::SetOperationKeys(std::map<std::string, int> keys) {
    S().keys = std::move(keys);
}
void PatchLoader::ClearOperationKeys() {
    S().keys.clear();
}
void PatchLoader::SetInstructionLimit(std::uint64_t instructions) {
    S().instructionLimit = instructions;
}
void PatchLoader::SetCallInstructionLimit(std::uint64_t instructions) {
    S().callInstructionLimit = instructions;
}
void PatchLoader::SetTimeLimit(std::uint64_t milliseconds) {
    S().timeLimit = milliseconds;
}
void PatchLoader::SetMemoryLimit(std::size_t bytes) {
    S().memoryLimit = bytes;
}
void PatchLoader::ResetSettings() {
    S() = Settings();
}

}  // namespace Platform::CodePatch
