// The version service's answer: the current version record with its game servers and notices.
// Plain records whose field names are the JSON keys of the answer. A text field that the
// answer leaves out stays absent (std::nullopt), which is not the same as an empty text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace GameCode {

// A game server offered to the game code (the launcher reads none of these fields).
struct Server {
    std::int32_t Id = 0;
    std::optional<std::string> Name;
    std::optional<std::string> Url;
    std::int32_t Status = 0;
    std::int32_t Recommend = 0;
    std::int32_t Internal = 0;

    template <class V>
    friend void JsonFields(Server& r, V&& field) {
        field("Id", r.Id);
        field("Name", r.Name);
        field("Url", r.Url);
        field("Status", r.Status);
        field("Recommend", r.Recommend);
        field("Internal", r.Internal);
    }
};

// A notice for the game code to show.
struct Notice {
    std::int32_t Id = 0;
    std::optional<std::string> Title;
    std::optional<std::string> Content;

    template <class V>
    friend void JsonFields(Notice& r, V&& field) {
        field("Id", r.Id);
        field("Title", r.Title);
        field("Content", r.Content);
    }
};

// The current version record. Both lists start present and empty; an answer without them
// keeps them so.
struct Version {
    std::optional<std::string> BuildTarget;  // named by the service; not read by the launcher
    std::int32_t BundleVersion = 0;          // newest application build number
    std::int32_t PatchVersion = 0;           // shown in the version label
    std::optional<std::string> ABUrl;        // base address of the remote asset-package files
    std::optional<std::string> ApkUrl;       // the application's update page
    std::vector<Server> Servers;
    std::vector<Notice> Notices;

    template <class V>
    friend void JsonFields(Version& r, V&& field) {
        field("BuildTarget", r.BuildTarget);
        field("BundleVersion", r.BundleVersion);
        field("PatchVersion", r.PatchVersion);
        field("ABUrl", r.ABUrl);
        field("ApkUrl", r.ApkUrl);
        field("Servers", r.Servers);
        field("Notices", r.Notices);
    }
};

}  // namespace GameCode
