// The launcher's language texts: one text resource per language, parsed into one section per
// PatcherTextResEnum member, each a list of texts addressed by number.
//
// Resource format:
//   - Lines end at "\r\n", "\n" or "\r"; empty lines are dropped; lines are not trimmed.
//   - A line whose first character is '[' is a header: the name between it and the line's
//     first ']' (escape-decoded) selects the section of exactly that name; anything after the
//     ']' is ignored. Headers without ']', with an empty name or naming no section are dropped
//     and the current section stays.
//   - Every other line is escape-decoded and appended to the current section; before the first
//     matching header that is the last section.
//   - Escapes: \a \b \e \f \n \r \t \v; \xHH; \uHHHH (a surrogate pair of two \u escapes is
//     one character, a lone surrogate U+FFFD); a backslash and one to three octal digits (low
//     eight bits kept); \c and a letter or one of @ [ \ ] ^ _ (the code minus 64, letters
//     upper-cased first); a backslash and any other character that is not a letter, digit or
//     underscore is that character (non-ASCII characters count as such); a backslash at the
//     end of a line is dropped. Decoded characters are written as UTF-8.
//   - Any other escape is invalid: the line is logged at error level and kept as written
//     (undecoded); the parse goes on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tarnwick/platform/engine/Resources.h"
#include "tarnwick/launcher/ui/PatcherTextResEnum.h"

namespace GameCode {

class PatcherLangTextRes {
public:
    // One section of texts.
    struct Section {
        std::string name;                    // the PatcherTextResEnum member's name
        std::vector<std::string> textArray;  // texts in file order, numbered from 0

        // Text `index`; past the end the placeholder "{name}_{index}" ("Patcher_3"). A
        // negative index is an ArgumentError.
        std::string operator[](int index) const;
    };

    // No sections (an empty list).
    PatcherLangTextRes() = default;

    // Replaces the sections with the parse of `resource` (none when it is absent).
    void Init(const Platform::Engine::TextAsset* resource);

    // Parses one resource into its sections, indexed by section number. Absent for an absent
    // resource (logged at error level).
    static std::optional<std::vector<Section>> LoadText(
        const Platform::Engine::TextAsset* resource);

    // The section of that number, or null when the number is not below the section count (also
    // when no resource was parsed). A negative value is an IndexOutOfRangeError. The pointer
    // stays valid until the next Init.
    const Section* operator[](PatcherTextResEnum section) const;
    // As above; a number not below the section count also logs "Not implement: " + number.
    const Section* operator[](int section) const;

    // Whether 0 <= value < section count.
    bool IsValid(PatcherTextResEnum section) const;

protected:
    std::optional<std::vector<Section>> sectionList = std::vector<Section>{};
};

}  // namespace GameCode
