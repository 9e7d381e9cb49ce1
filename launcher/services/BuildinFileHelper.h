// The index of the files the application ships, read once from the "BuildinFileManifest"
// resource, and the test whether a file of a package is among them.
//
// The index is built at the first FileExists (or an explicit Init) and never rebuilt: a
// missing manifest leaves it empty for the process and is not asked for again. Names are
// compared as exact text (case-sensitive). Main thread only; nothing is locked.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace GameCode {

// The "BuildinFileManifest" resource: every file shipped inside the application. Stored as
// JSON: {"BuildinFiles": [{"PackageName": .., "FileName": .., "FileCRC32": ..}, ..]}; the
// package tool writes it. Absent keys keep their defaults.
struct BuildinFileManifest {
    struct Element {
        std::string PackageName;
        std::string FileName;   // as the asset-package manager names it in its queries
        std::string FileCRC32;  // in the manager's form: 8 lower-case hex digits

        template <class V>
        friend void JsonFields(Element& e, V&& field) {
            field("PackageName", e.PackageName);
            field("FileName", e.FileName);
            field("FileCRC32", e.FileCRC32);
        }
    };
    std::vector<Element> BuildinFiles;

    template <class V>
    friend void JsonFields(BuildinFileManifest& m, V&& field) {
        field("BuildinFiles", m.BuildinFiles);
    }

    // Loads the resource of that name; none when the application has none (an unreadable
    // one is an error).
    static std::optional<BuildinFileManifest> Load(const std::string& name);
};

class BuildinFileHelper {
public:
    BuildinFileHelper() = delete;

    // Builds the index from the manifest, once per process; marked built before the
    // manifest is read, so neither a missing manifest nor an error leads to a second try.
    // A file name listed twice within one package is an ArgumentError at the second
    // occurrence; what was indexed before it stays.
    static void Init();
    // Whether the file of the package ships inside the application. With the global
    // GameQueryServices::CompareFileCRC on, the CRC texts must also be equal (exact text).
    static bool FileExists(const std::string& packageName, const std::string& fileName,
                           const std::string& fileCRC32);

    // TESTS ONLY: forgets the index so that the next query builds it again.
    static void ResetForTests();

private:
    struct PackageQuery {
        PackageQuery() { Elements.reserve(1000); }
        std::unordered_map<std::string, BuildinFileManifest::Element> Elements;
    };

    static bool _isInit;
    static std::unordered_map<std::string, PackageQuery>& Packages();
};

}  // namespace GameCode
